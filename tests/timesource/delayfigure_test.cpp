// The loop delay's figure from a train of runs: which echoes a receive path held back, the
// lower envelope of the rest with its band, and how many runs an accuracy needs.
#include "timesource/unit/delayfigure.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

constexpr double char_s = 10.0 / 300.0;
constexpr int64_t ms = 1'000'000;  // nanoseconds

// Runs whose "$" left every 120 ms from 1 s on, read at these instants (ms after the first
// "$"; 0: not yet read).
std::vector<echorun> train(const std::vector<int64_t>& read_ms) {
  std::vector<echorun> v;
  for (size_t i = 0; i < read_ms.size(); ++i) {
    const int64_t sent = 1000 * ms + static_cast<int64_t>(i) * 120 * ms;
    v.push_back({sent, read_ms[i] == 0 ? 0 : 1000 * ms + read_ms[i] * ms});
  }
  return v;
}

TEST(DelayFigure, TheEchoesThatNothingHeldBack) {
  struct trustcase {
    const char* name;
    std::vector<int64_t> read_ms;
    std::vector<double> rounds_ms;
  };
  const trustcase cases[] = {
      {"each echo in a read of its own", {80, 200, 320}, {80, 80, 80}},
      {"not yet read: only those before", {80, 200, 0}, {80, 80}},
      // a FIFO of trigger 3: the third echo filled it and is stamped on its arrival; the
      // train's last read came at the receive time-out and proves nothing
      {"a trigger's read during the train", {320, 320, 320, 680, 680}, {80}},
      {"one read at the train's end only", {440, 440, 440}, {}},
      {"a read of two, then one of its own", {200, 200, 320}, {80}},
  };
  for (const trustcase& c : cases) {
    SCOPED_TRACE(c.name);
    const std::vector<double> got = trustedrounds(train(c.read_ms));
    ASSERT_EQ(got.size(), c.rounds_ms.size());
    for (size_t i = 0; i < got.size(); ++i) EXPECT_NEAR(got[i], c.rounds_ms[i] * 1e-3, 1e-9);
  }
}

TEST(DelayFigure, TheEnvelopeAndItsBand) {
  struct figcase {
    const char* name;
    std::vector<double> rounds_ms;
    int ok;
    double oneway_ms;  // checked when ok
    size_t counted;
  };
  const figcase cases[] = {
      {"runs within the jitter: their mean", {78, 80, 82, 80}, 1, (80 + char_s * 1e3) / 2, 4},
      {"a run held back is not averaged in", {80, 80, 80, 213}, 1, (80 + char_s * 1e3) / 2, 3},
      {"a lone early echo is no envelope", {20, 80, 81, 79}, 1, (80 + char_s * 1e3) / 2, 3},
      {"one run stands for nothing", {80}, 0, 0, 0},
      {"runs that never agree", {80, 120, 160, 200, 240, 280}, 0, 0, 0},
      {"a pair among many strays is chance",
       {80, 81, 150, 190, 230, 270, 310, 350, 390, 430, 470, 510, 550, 590, 630, 670, 710},
       0,
       0,
       2},
  };
  for (const figcase& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<double> v;
    for (double d : c.rounds_ms) v.push_back(d * 1e-3);
    const delayfigure f = figureof(v, char_s);
    EXPECT_EQ(f.i_ok, c.ok);
    EXPECT_EQ(f.u_trusted, v.size());
    EXPECT_EQ(f.u_counted, c.counted);
    if (c.ok) {
      EXPECT_NEAR(f.d_oneway * 1e3, c.oneway_ms, 1e-6);
    }
  }
}

// Runs whose echo a FIFO's time-out let go alone are read that time-out late; runs on their way
// as the train changed its pace tell nothing; the last burst of a train is a round the time-out
// before its read only where that agrees with the others.
TEST(DelayFigure, EchoesThatATimeOutLetGo) {
  const int64_t out = 4 * static_cast<int64_t>(char_s * 1e9);
  struct heldcase {
    const char* name;
    std::vector<int64_t> read_ms;
    std::vector<int64_t> held_ns;
    std::vector<double> rounds_ms;
  };
  const heldcase cases[] = {
      {"each read the time-out after it came", {213, 333, 453}, {out, out, out}, {80, 80, 80}},
      {"the train's last, alone, sent for the time-out",
       {320, 320, 320, 560, 693},
       {0, 0, -1, -1, out},
       {80}},
      {"on its way at the change: not trusted", {320, 320, 320, 573}, {0, 0, -1, out}, {80}},
  };
  for (const heldcase& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<echorun> v = train(c.read_ms);
    for (size_t i = 0; i < v.size(); ++i) v[i].l_heldns = c.held_ns[i];
    const std::vector<double> got = trustedrounds(v);
    ASSERT_EQ(got.size(), c.rounds_ms.size());
    for (size_t i = 0; i < got.size(); ++i) EXPECT_NEAR(got[i], c.rounds_ms[i] * 1e-3, 0.5e-3);
  }
  struct lastcase {
    const char* name;
    std::vector<int64_t> read_ms;
    double round_ms;  // -1: none
  };
  const lastcase last[] = {
      // trigger 3: the third echo on time, the last two let go 4 characters after the fifth
      {"the time-out's burst agrees", {320, 320, 320, 693, 693}, 80},
      {"a burst that no time-out explains", {320, 320, 320, 640, 640}, -1},
      {"the last read alone", {320, 320, 320, 560}, -1},
  };
  for (const lastcase& c : last) {
    SCOPED_TRACE(c.name);
    const std::vector<echorun> v = train(c.read_ms);
    const double got = timedoutround(v, {0.080, 0.081}, char_s);
    if (c.round_ms < 0) {
      EXPECT_LT(got, 0);
    } else {
      EXPECT_NEAR(got * 1e3, c.round_ms, 0.5);
    }
  }
}

// Echoes read on an adapter's 16 ms timer are late by up to a tick: the grid that their reads sit
// on is found, and the figure is the middle of the bounds, not the envelope of late reads.
TEST(DelayFigure, EchoesOnATimersTicks) {
  const int64_t tick = 16 * ms;
  std::vector<echorun> v;
  std::vector<double> rounds;
  for (int i = 0; i < 40; ++i) {
    // runs 3.45 characters apart, each back after 80 ms
    const int64_t sent = 1000 * ms + i * static_cast<int64_t>(3.45 * char_s * 1e9);
    const int64_t arrived = sent + 80 * ms;
    const int64_t read = (arrived / tick + 1) * tick;
    v.push_back({sent, read});
    rounds.push_back(static_cast<double>(read - sent) * 1e-9);
  }
  const double grid = echogrid(v, rounds);
  EXPECT_NEAR(grid, 0.016, 1e-6);
  const double truth_ms = (80 + char_s * 1e3) / 2;
  EXPECT_NEAR(figureof(rounds, char_s, grid).d_oneway * 1e3, truth_ms, 0.4);
  EXPECT_GT(figureof(rounds, char_s).d_oneway * 1e3, truth_ms + 0.5);  // the envelope alone
  std::vector<echorun> once;
  for (const echorun& r : v) once.push_back({r.l_sentns, r.l_sentns + 80 * ms});
  EXPECT_EQ(echogrid(once, std::vector<double>(once.size(), 0.080)), 0.0);
}

// The runs an accuracy asks for at a spread of a run: coarse few, fine many; and a figure the
// loop will show is known to a fifth of what its residual is trusted to (a tenth of /E, a
// millisecond at a fine /E).
TEST(DelayFigure, TheRunsAnAccuracyNeeds) {
  struct needcase {
    double tolerance_s;
    int shown;
    double spread_s;
    size_t least, most;  // the runs after which the figure is known enough
  };
  const needcase cases[] = {
      {0.500, 0, 0.0, 2, 2},       // a check of a coarse figure: the least runs
      {0.050, 0, 0.0008, 2, 2},    // /E50 needs 2.5 ms: two runs
      {0.500, 1, 0.0, 2, 2},       // shown at /E500: to 10 ms, the least runs
      {0.500, 1, 0.0008, 2, 2},    // ... on a line of +-2 ms too
      {0.050, 1, 0.0008, 2, 2},    // /E50 shown: to 1 ms
      {0.030, 1, 0.0008, 3, 3},    // /E30 shown: to 0.6 ms
      {0.010, 1, 0.0008, 12, 24},  // a fine /E shown: to 0.2 ms
      {0.005, 1, 0.0008, 12, 24}, {0.001, 1, 0.0008, 200, 300},  // /E1: more than a budget holds
  };
  for (const needcase& c : cases) {
    SCOPED_TRACE("/E " + std::to_string(c.tolerance_s) + " spread " + std::to_string(c.spread_s) +
                 (c.shown ? " shown" : ""));
    size_t n = 2;
    for (; n < 1000; ++n) {
      delayfigure f;
      f.i_ok = 1;
      f.u_counted = f.u_trusted = n;
      f.d_spread = c.spread_s;
      if (knownenough(f, errorwanted(c.tolerance_s, c.shown))) break;
    }
    EXPECT_GE(n, c.least);
    EXPECT_LE(n, c.most);
  }
}

}  // namespace
