// The loop's estimate of the clock's error from all its markers: referred across the loop's own
// writes and the line's delay as it stands, restarted by a change that no spread explains,
// following a clock's own rate only where the markers show it beyond doubt; and its bound,
// from the spread, never below the floor, raised by a service's advance that moves.
#include "clock/estimate.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace {

// One marker: its time, the error it found, the line's delay then, the service's advance, and
// what the loop wrote off the clock right after it (seconds).
struct marker {
  double t_s, error_s, delay_s, advance_s, written_s;
};

passestimate estimateof(const std::vector<marker>& v) {
  passestimate e;
  for (const marker& m : v) {
    estimateadd(e, static_cast<int64_t>(m.t_s * 1e9), m.error_s, m.delay_s, m.advance_s);
    if (m.written_s != 0) estimatemoved(e, m.written_s);
  }
  return e;
}

// Markers k seconds apart from 0 that find error0 + rate * t, and a jitter of +-jitter by turns.
std::vector<marker> steady(int n, double error0, double rate, double jitter) {
  std::vector<marker> v;
  for (int k = 0; k < n; ++k) {
    const double d_j = k % 2 == 0 ? jitter : -jitter;
    v.push_back({1.0 * k, error0 + rate * k + d_j, 0.05, 0.0, 0.0});
  }
  return v;
}

struct valuecase {
  const char* name;
  std::vector<marker> markers;
  double delay_now_s;  // the line's delay as it stands when the estimate is read
  double want_s;       // the clock's error now
  int want_n;          // markers in the estimate
  double want_tonext_s;
};

TEST(Estimate, TheErrorFromAllTheMarkersSoFar) {
  const valuecase cases[] = {
      {"one marker is its own estimate", {{0, 0.0123, 0.05, 0, 0}}, 0.05, 0.0123, 1, 0},
      {"the mean of markers on one clock",
       {{0, 0.0010, 0.05, 0, 0}, {1, 0.0014, 0.05, 0, 0}, {2, 0.0012, 0.05, 0, 0}},
       0.05,
       0.0012,
       3,
       0},
      // the write took 0.3 s off: the later markers see the clock it left, and all count alike
      {"referred across the loop's writes",
       {{0, 0.3000, 0.05, 0, 0.3}, {1, 0.0002, 0.05, 0, 0}, {2, -0.0002, 0.05, 0, 0}},
       0.05,
       0.0,
       3,
       0},
      {"a write of part of the error leaves the rest",
       {{0, 0.0100, 0.05, 0, 0.004}, {1, 0.0060, 0.05, 0, 0}},
       0.05,
       0.0060,
       2,
       0},
      // a new figure of the line's delay: every marker arrived 10 ms later than thought
      {"the line's delay as it stands",
       {{0, 0.0010, 0.05, 0, 0}, {1, 0.0010, 0.05, 0, 0}},
       0.06,
       -0.0090,
       2,
       0},
      {"someone stepped the clock: the estimate starts afresh",
       {{0, 0.0010, 0.05, 0, 0},
        {1, 0.0012, 0.05, 0, 0},
        {2, 0.0008, 0.05, 0, 0},
        {3, 90.0010, 0.05, 0, 0}},
       0.05,
       90.0010,
       1,
       0},
      // the line's delay grew by 40 ms after the second marker: the markers after it start
      // the estimate, none of them averaged with the two before
      {"two markers, then a step that holds",
       {{0, 0.0010, 0.05, 0, 0},
        {2, 0.0012, 0.05, 0, 0},
        {4, 0.0412, 0.05, 0, 0},
        {6, 0.0410, 0.05, 0, 0},
        {8, 0.0414, 0.05, 0, 0}},
       0.05,
       0.0412,
       3,
       0},
      // two markers 40 ms apart are a rate or a step; the third repeats the second: a step
      {"one marker, then a step that holds",
       {{0, 0.0010, 0.05, 0, 0},
        {2, 0.0410, 0.05, 0, 0},
        {4, 0.0412, 0.05, 0, 0},
        {6, 0.0410, 0.05, 0, 0}},
       0.05,
       0.0411,
       2,
       0},
      // one marker off by 30 ms, the next back with the others: it was stray
      {"a stray marker is dropped, the estimate before goes on",
       {{0, 0.0010, 0.05, 0, 0},
        {1, 0.0012, 0.05, 0, 0},
        {2, 0.0008, 0.05, 0, 0},
        {3, 0.0310, 0.05, 0, 0},
        {4, 0.0010, 0.05, 0, 0}},
       0.05,
       0.0010,
       4,
       0},
      // the loop wrote the stray marker's 30 ms off: the next marker sees the clock 30 ms slow,
      // and the estimate before, referred across that write, says so
      {"a stray marker that the loop wrote",
       {{0, 0.0100, 0.05, 0, 0.010},
        {1, 0.0001, 0.05, 0, 0},
        {2, -0.0001, 0.05, 0, 0},
        {3, 0.0300, 0.05, 0, 0.030},
        {4, -0.0300, 0.05, 0, 0}},
       0.05,
       -0.0300,
       4,
       0},
  };
  for (const valuecase& c : cases) {
    const passestimate e = estimateof(c.markers);
    EXPECT_NEAR(estimateerror(e, c.delay_now_s), c.want_s, 1e-6) << c.name;
    EXPECT_EQ(e.n, c.want_n) << c.name;
    EXPECT_NEAR(estimatetonext(e), c.want_tonext_s, 1e-6) << c.name;
  }
}

TEST(Estimate, AChangeThatNoSpreadExplainsStartsAfresh) {
  std::vector<marker> v = steady(5, 0.001, 0, 0.0002);
  v.push_back({5, 0.031, 0.05, 0, 0});
  const passestimate e = estimateof(v);
  EXPECT_EQ(e.n, 1);
  EXPECT_NEAR(estimateerror(e, 0.05), 0.031, 1e-9);
}

// A clock that runs off at 20 ms a second is followed along its line to the latest marker (its
// mean lies half the markers' span back), and the loop is told what it gains until the next
// marker; one of 20 parts per million hides in the jitter: the mean, and no rate.
TEST(Estimate, AClocksOwnRateOnlyWhereTheMarkersShowIt) {
  struct ratecase {
    const char* name;
    double rate, jitter;
    double want_s, want_tonext_s;
  };
  const ratecase cases[] = {
      {"20 ms a second", 0.020, 0.0003, 0.001 + 0.020 * 7, 0.020},
      // two markers 40 ms apart, the third on their line: a rate, not a step
      {"40 ms a second", 0.040, 0.0003, 0.001 + 0.040 * 7, 0.040},
      {"20 ppm in +-1 ms", 20e-6, 0.001, 0.001 + 20e-6 * 3.5, 0.0},
  };
  for (const ratecase& c : cases) {
    const passestimate e = estimateof(steady(8, 0.001, c.rate, c.jitter));
    EXPECT_EQ(e.n, 8) << c.name;
    EXPECT_NEAR(estimateerror(e, 0.05), c.want_s, 0.0005) << c.name;
    EXPECT_NEAR(estimatetonext(e), c.want_tonext_s, 0.0005) << c.name;
  }
}

// The changes that the line's delay could have made are counted (a call that times out after
// one measures the delay again); a stray marker, a clock stepped by someone else by more than
// any line's delay, and a clock's own rate are not.
TEST(Estimate, TheChangesThatTheLineCouldHaveMade) {
  struct changecase {
    const char* name;
    std::vector<marker> markers;
    int want_changes;
  };
  std::vector<marker> stepped = steady(4, 0.001, 0, 0.0002);
  std::vector<marker> stray = stepped;
  std::vector<marker> clockstep = stepped;
  for (int k = 4; k < 7; ++k) {
    stepped.push_back({1.0 * k, 0.041, 0.05, 0, 0});
    stray.push_back({1.0 * k, k == 4 ? 0.041 : 0.001, 0.05, 0, 0});
    clockstep.push_back({1.0 * k, 90.001, 0.05, 0, 0});
  }
  const changecase cases[] = {
      {"a step of 40 ms that holds", stepped, 1},
      {"a stray marker", stray, 0},
      {"the clock stepped by 90 s", clockstep, 0},
      {"a clock's own rate of 40 ms a second", steady(8, 0.001, 0.040, 0.0003), 0},
      {"steady markers", steady(8, 0.001, 0, 0.0003), 0},
  };
  for (const changecase& c : cases) {
    EXPECT_EQ(estimateof(c.markers).i_changes, c.want_changes) << c.name;
  }
}

// The delay moved under the markers (by less than a change shows): the next marker starts the
// estimate, and the changes before are forgotten.
TEST(Estimate, AfreshTheNextMarkerStartsIt) {
  std::vector<marker> v = steady(3, 0.001, 0, 0.0002);
  v.push_back({3, 0.041, 0.05, 0, 0});
  v.push_back({4, 0.041, 0.05, 0, 0.040});
  v.push_back({5, 0.0001, 0.05, 0, 0});
  passestimate e = estimateof(v);
  ASSERT_EQ(e.i_changes, 1);
  estimateafresh(e);
  EXPECT_EQ(e.n, 0);
  EXPECT_EQ(e.i_changes, 0);
  EXPECT_TRUE(std::isnan(estimateerror(e, 0.04)));
  estimateadd(e, 6'000'000'000, -0.0100, 0.04, 0);
  EXPECT_EQ(e.n, 1);
  EXPECT_NEAR(estimateerror(e, 0.04), -0.0100, 1e-9);
}

TEST(Estimate, TheBoundFromTheSpreadTheFloorAndTheAdvance) {
  struct boundcase {
    const char* name;
    std::vector<marker> markers;
    double lo_s, hi_s;  // the 95% bound lies between
  };
  std::vector<marker> moving;  // the advance moves by +-0.5 ms, the errors do not show it
  std::vector<marker> jumped;  // it held, then jumped by 40 ms and held again
  for (int k = 0; k < 12; ++k) {
    const double a = (k % 2 == 0 ? 0.0005 : -0.0005);
    moving.push_back({1.0 * k, 0.0, 0.05, 0.020 + a, 0});
    jumped.push_back({1.0 * k, 0.0, 0.05, k < 6 ? 0.020 : 0.060, 0});
  }
  const boundcase cases[] = {
      {"no marker: unbounded", {}, INFINITY, INFINITY},
      {"one marker: what a line may be off", steady(1, 0, 0, 0), 0.009, 0.011},
      {"two: still no spread to go by", steady(2, 0, 0, 0), 0.006, 0.008},
      {"markers that agree exactly: the floor", steady(12, 0, 0, 0), 0.00010, 0.00020},
      {"+-1 ms jitter, 12 markers", steady(12, 0, 0, 0.001), 0.0006, 0.0008},
      {"+-1 ms jitter, 4 markers: Student's factor", steady(4, 0, 0, 0.001), 0.0017, 0.0020},
      {"an advance that moves, errors that hide it", moving, 0.0005, 0.00065},
      {"an advance that jumped and held: the floor", jumped, 0.00010, 0.00020},
  };
  for (const boundcase& c : cases) {
    const double d_u = estimateuncertainty(estimateof(c.markers));
    if (std::isinf(c.lo_s)) {
      EXPECT_TRUE(std::isinf(d_u)) << c.name;
      continue;
    }
    EXPECT_GE(d_u, c.lo_s) << c.name;
    EXPECT_LE(d_u, c.hi_s) << c.name;
  }
}

}  // namespace
