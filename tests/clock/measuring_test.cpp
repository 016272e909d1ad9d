// The measuring runs in the simulated world: /Q writes nothing and reports the median and the
// spread of five passes with its verdict (exit codes 0, 2 and 1), waits out the PC's own
// midnight, and logs the measurement; /N posts each pass to the NTP daemon's feed as the
// marker's system time and the true time then, and a feed that cannot be opened is refused
// before the port is.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "ground/clocksvc.h"
#include "support/testutil.h"
#include "support/toinitial.h"
#include "world.h"

namespace {

using support::count;

constexpr double day0 = 1797984000.0;  // 23 December 2026, 00:00:00 (naive local)
double at(int h, int m, double s) { return day0 + h * 3600.0 + m * 60.0 + s; }
using support::toinitial;

// A whole call with these options to the number 5551234.
sim::record callwith(const sim::options& o, const std::vector<std::string>& opts) {
  std::vector<std::string> args{"zavtime"};
  args.insert(args.end(), opts.begin(), opts.end());
  args.push_back("5551234");
  return sim::run(o, args);
}

// The errors of the passes as the console shows them (positive: fast).
std::vector<double> passesshown(const std::string& con) {
  std::vector<double> v;
  const std::regex line(R"( PC is (fast|slow) by +([0-9.]+) secs\. \n)");
  for (std::sregex_iterator i(con.begin(), con.end(), line), end; i != end; ++i) {
    const double d = std::atof((*i)[2].str().c_str());
    v.push_back((*i)[1] == "slow" ? -d : d);
  }
  return v;
}

// The result line: the passes, the median (positive: fast) and the spread; n = -1 when absent.
struct result {
  int n = -1;
  double median = 0, spread = 0;
};
result resultshown(const std::string& con) {
  result r;
  std::smatch m;
  const std::regex line(
      R"( Median of (\d+) passes: PC is (fast|slow) by +([0-9.]+) secs\., spread +([0-9.]+) secs\. \n)");
  if (!std::regex_search(con, m, line)) return r;
  r.n = std::atoi(m[1].str().c_str());
  r.median = std::atof(m[3].str().c_str()) * (m[2] == "slow" ? -1 : 1);
  r.spread = std::atof(m[4].str().c_str());
  return r;
}

double median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  const size_t n = v.size();
  return n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
}

using support::logcolumns;

struct qcase {
  const char* name;
  std::vector<std::string> args;  // after the program's name; the number is added
  std::function<void(sim::options&)> world;
  int exitcode;
  const char* end;                 // the call log's End word
  int passes;                      // good passes
  double median;                   // expected median error, seconds (when passes > 0)
  std::vector<std::string> shown;  // texts the console holds, in order
};

const char* const within = " Within the required accuracy of 0.500s. \n";
const char* const beyond = " Beyond the required accuracy of 0.500s. \n";

const qcase qcases[] = {
    {"fast within the accuracy",
     {"/Q"},
     [](sim::options& o) { o.pc_error_s = 0.2; },
     0,
     "measured",
     5,
     0.2,
     {" PC Date is [23-12-2026] \n", "Entering loop", within}},
    {"slow beyond it",
     {"/Q"},
     [](sim::options& o) { o.pc_error_s = -3.7; },
     2,
     "beyond",
     5,
     -3.7,
     {" PC is slow by   3.", beyond}},
    {"beyond a tighter /E",
     {"/Q", "/E100"},
     [](sim::options& o) { o.pc_error_s = 0.2; },
     2,
     "beyond",
     5,
     0.2,
     {" Beyond the required accuracy of 0.100s. \n"}},
    {"a day and a bit ahead: the date counts, nothing is set",
     {"/Q"},
     [](sim::options& o) { o.pc_error_s = ul_secsperday + 0.3; },
     2,
     "beyond",
     5,
     ul_secsperday + 0.3,
     {" PC Date is [24-12-2026], not [23-12-2026] (not set) \n", " PC is fast by 86400.3"}},
    {"short output: only the result",
     {"/Q", "/S"},
     [](sim::options& o) { o.pc_error_s = -0.1; },
     0,
     "measured",
     5,
     -0.1,
     {within}},
    {"no good pass: the time-out from the loop's entry",
     {"/Q", "/T5"},
     [](sim::options& o) {
       o.pc_error_s = 1.5;
       o.unit.time_fault = {sim::faultkind::garbled, 2, true};  // the loop's messages only
     },
     1,
     "nopass",
     0,
     0,
     {" Main Loop Timed Out\n"}},
    {"Esc after two passes: the verdict on those",
     {"/Q"},
     [](sim::options& o) {
       o.pc_error_s = -0.3;
       o.keys = {{toinitial(o, {"/Q"}) + 2.6, 27}};  // between the second pass and the third
     },
     0,
     "esc",
     2,
     -0.3,
     {" User Exit \n Median of 2 passes", within}},
    // a feed is no verdict: beyond the accuracy it still ends 0
    {"/N: passes until the time-out",
     {"/N", "/T20"},
     [](sim::options& o) { o.pc_error_s = 1.25; },
     0,
     "beyond",
     20,  // one a second: each time request catches the next second's message
     1.25,
     {" Main Loop Timed Out\n", " Median of 20 passes",
      " 20 of 20 samples reached the NTP daemon \n"}},
};

TEST(Measuring, QueryReportsTheMedianAndSpreadOfItsPassesAndWritesNothing) {
  uint64_t seed = 40;
  for (const qcase& c : qcases) {
    sim::options o;
    o.seed = ++seed;
    o.line_jitter_ms = 2.0;
    c.world(o);
    const sim::record r = callwith(o, c.args);
    SCOPED_TRACE(std::string(c.name) + " (seed " + std::to_string(r.seed) + ")\n" + r.console);
    EXPECT_EQ(r.exitcode, c.exitcode);
    EXPECT_TRUE(support::inorder(r.console, c.shown));
    EXPECT_TRUE(r.writes.empty()) << r.writes.size() << " writes";
    EXPECT_TRUE(r.readonly);
    EXPECT_EQ(r.sent.substr(r.sent.size() - 3), "HU\r");
    EXPECT_EQ(count(r.console, " PC time set"), 0u);
    const result res = resultshown(r.console);
    const std::vector<std::string> cols = logcolumns(r.log);
    ASSERT_EQ(cols.size(), 13u) << r.log;
    EXPECT_EQ(cols[9], std::to_string(c.exitcode));
    EXPECT_EQ(cols[4], "-");  // no correction
    EXPECT_EQ(cols[5], std::to_string(c.passes));
    EXPECT_EQ(cols[7], c.end);
    if (c.passes == 0) {
      EXPECT_EQ(res.n, -1);
      continue;
    }
    ASSERT_EQ(res.n, c.passes);
    EXPECT_NEAR(res.median, c.median, 0.004);
    EXPECT_NEAR(std::atof(cols[6].c_str()), res.median, 0.0006);
    const std::vector<double> shown = passesshown(r.console);
    if (c.args.size() > 1 && c.args[1] == "/S") {
      EXPECT_TRUE(shown.empty());
      continue;
    }
    ASSERT_EQ(shown.size(), static_cast<size_t>(c.passes));
    EXPECT_NEAR(res.median, median(shown), 0.00011);
    const auto [lo, hi] = std::minmax_element(shown.begin(), shown.end());
    EXPECT_NEAR(res.spread, *hi - *lo, 0.00021);
    EXPECT_GT(res.spread, 0.0);  // the line's jitter shows
  }
}

// The PC's own midnight is waited out, not moved: near it the passes wait (and /A gives up),
// and a PC whose clock has passed midnight while the source's has not is measured across the
// two dates, a minute fast.
TEST(Measuring, QueryWaitsOutThePcsMidnight) {
  const struct {
    const char* name;
    std::vector<std::string> args;
    int exitcode;
    std::vector<std::string> shown;
  } cases[] = {
      {"waits",
       {"/Q"},
       2,
       {" seconds before midnight \n", " PC Date is [24-12-2026], not [23-12-2026] (not set) \n",
        " Median of 5 passes: PC is fast by  "}},
      {"/A gives up",
       {"/Q", "/A"},
       1,
       {" Too close before midnight on PC clock  PC Time is [23:59:4", "Terminating"}},
  };
  for (const auto& c : cases) {
    sim::options o;
    o.seed = 7;
    o.start_epoch = at(23, 58, 34);
    o.pc_error_s = 60.0;  // the PC reads 23:59:47 at the initial setting's first reading
    const sim::record r = callwith(o, c.args);
    SCOPED_TRACE(std::string(c.name) + " (seed " + std::to_string(r.seed) + ")\n" + r.console);
    EXPECT_EQ(r.exitcode, c.exitcode);
    EXPECT_TRUE(support::inorder(r.console, c.shown));
    EXPECT_TRUE(r.writes.empty());
    EXPECT_NEAR(r.true_error_s, 60.0, 1e-6);
    if (c.exitcode == 2) {
      EXPECT_NEAR(resultshown(r.console).median, 60.0, 0.004);
    }
  }
}

// /N: one sample for each good pass (the initial reading gives none): its system time is the
// PC's time when a marker arrived, its true time the unit's then; the feed is opened with /N's
// value and closed at the end.
TEST(Measuring, FeedPostsEachPassAsTheMarkersSystemAndTrueTime) {
  for (const char* c_target : {"/N", "/N2", "/N/run/chrony.zav.sock"}) {
    sim::options o;
    o.seed = 11;
    o.line_jitter_ms = 2.0;
    o.pc_error_s = -0.75;
    o.unit.time_fault = {sim::faultkind::letter, 4, false};  // one pass fails
    const sim::record r = sim::run(o, {"zavtime", c_target, "/T12", "5551234"});
    SCOPED_TRACE(std::string(c_target) + " (seed " + std::to_string(r.seed) + ")\n" + r.console);
    EXPECT_EQ(r.exitcode, 0);  // a feed that posted samples, beyond the accuracy or not
    EXPECT_EQ(r.feed_target, c_target + 2);
    EXPECT_EQ(r.feed_opens, 1);
    EXPECT_TRUE(r.feed_closed);
    EXPECT_TRUE(r.writes.empty());
    const std::vector<double> shown = passesshown(r.console);
    ASSERT_EQ(r.samples.size(), shown.size());
    ASSERT_GE(r.samples.size(), 5u);
    for (size_t i = 0; i < r.samples.size(); ++i) {
      const sim::feedsample& s = r.samples[i];
      EXPECT_NEAR((s.system_ns - s.true_ns) * 1e-9, shown[i], 0.00006) << i;
      // the marker: a CR that reached the PC when its clock read the sample's system time
      const double pc_sod = std::fmod(s.system_ns * 1e-9, ul_secsperday);
      const double true_s = s.true_ns * 1e-9;
      const auto marker = std::find_if(r.received.begin(), r.received.end(), [&](const auto& b) {
        return b.c == '\r' && std::fabs(b.pcticks / gd_tickspersec - pc_sod) < 0.002;
      });
      ASSERT_NE(marker, r.received.end()) << "sample " << i << " at no CR";
      // the second group's CR, which reaches the PC just after its second (a character and
      // the line later); the other two come a third of a second before and after
      const double arrival_s = o.start_epoch + marker->at_s;
      EXPECT_LT(std::fmod(arrival_s, 1.0), 0.15) << i;
      // the true time then, to the measurement's accuracy
      EXPECT_NEAR(true_s, arrival_s, 0.005) << i;
      EXPECT_LT(marker->at_s, s.at_s);  // posted after the marker came
      EXPECT_LT(s.at_s - marker->at_s, 1.0);
    }
  }
}

// A PC clock kept beside the host's (the file clock) is off by its own offset, but the host is
// not: the samples carry the host's offset from true time, never the PC's.
TEST(Measuring, AFeedPostsTheHostsOffsetNotThePcsOwn) {
  sim::options o;
  o.seed = 12;
  o.far = sim::farend::direct;
  o.pc_beside_host = true;
  o.pc_error_s = -100.0;
  const sim::record r = sim::run(o, {"zavtime", "/D", "/N", "/T10"});
  SCOPED_TRACE("seed " + std::to_string(r.seed) + "\n" + r.console);
  EXPECT_EQ(r.exitcode, 0);
  const std::vector<double> shown = passesshown(r.console);
  ASSERT_GE(r.samples.size(), 3u);
  for (size_t i = 0; i < r.samples.size(); ++i) {
    EXPECT_NEAR(shown[i], -100.0, 0.01) << i;  // the passes show the PC's error
    EXPECT_NEAR((r.samples[i].system_ns - r.samples[i].true_ns) * 1e-9, 0.0, 0.005) << i;
  }
}

// The daemon stops taking samples: the end says how many it got; none at all ends 1.
TEST(Measuring, AFeedSaysHowManySamplesReachedTheDaemon) {
  for (int i_lost : {3, 0}) {
    sim::options o;
    o.seed = 13;
    o.far = sim::farend::direct;
    o.feed_lost_after = i_lost;
    const sim::record r = sim::run(o, {"zavtime", "/D", "/S", "/N", "/T10"});
    SCOPED_TRACE("lost after " + std::to_string(i_lost) + " seed " + std::to_string(r.seed) + "\n" +
                 r.console + r.errors);
    const std::vector<double> shown = passesshown(r.console);
    const std::string said = " " + std::to_string(i_lost) + " of ";
    EXPECT_NE(r.console.find(said), std::string::npos);
    EXPECT_NE(r.console.find(" samples reached the NTP daemon \n"), std::string::npos);
    EXPECT_EQ(r.samples.size(), static_cast<size_t>(i_lost));
    EXPECT_EQ(r.exitcode, i_lost > 0 ? 0 : 1);
    EXPECT_EQ(r.log.find(" nofeed ") != std::string::npos, i_lost == 0) << r.log;
  }
}

TEST(Measuring, AFeedThatCannotBeOpenedIsRefusedBeforeThePort) {
  sim::options o;
  o.feed_refused = true;
  const sim::record r = sim::run(o, {"zavtime", "/N/run/chrony.zav.sock", "5551234"});
  SCOPED_TRACE("seed " + std::to_string(r.seed) + "\n" + r.console);
  EXPECT_EQ(r.exitcode, 1);
  EXPECT_EQ(r.errors, "zavtime: /run/chrony.zav.sock: cannot reach the NTP daemon\n");
  EXPECT_TRUE(r.asiopen.empty());
  EXPECT_EQ(r.sent, "");
  EXPECT_EQ(r.console.find("Trying to open port"), std::string::npos);
  EXPECT_TRUE(r.log.empty());
}

}  // namespace
