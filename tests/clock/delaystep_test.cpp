// A line whose delay moves during a call to the wired unit (a VoIP leg that changes its route):
// the delay is measured again after the loop's last pass, and a call whose delay stepped by
// 40 ms ends within 2 ms of true time or reports an error that equals the true one within 2 ms.
// Where the delay held, nothing more is done than the check.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "support/celltable.h"
#include "support/simtest.h"
#include "support/testutil.h"
#include "world.h"

namespace {

using support::column;
using support::percentile;

constexpr int runs_per_cell = 100;

struct stepcell {
  const char* name;
  double step_ms;  // the line's delay, both ways, grows by this much
  double at_s;     // this long after the start (the call connects at once: wired)
};

// The moments: before the first reading, before the loop's first pass, after its first and its
// second pass, while the delay is measured again after the loop, never; and steps too small for
// the loop's estimate to see them as a change.
const stepcell kCells[] = {
    {"+40 ms at 0.3 s", 40, 0.3}, {"+40 ms at 4 s", 40, 4}, {"+40 ms at 6 s", 40, 6},
    {"+40 ms at 7 s", 40, 7},     {"+40 ms at 9 s", 40, 9}, {"-40 ms at 12 s", -40, 12},
    {"-15 ms at 6 s", -15, 6},    {"+10 ms at 9 s", 10, 9}, {"-15 ms at 12 s", -15, 12},
    {"+8 ms at 12 s", 8, 12},     {"no step", 0, -1},
};

struct stepfigures {
  double exitcode, trueerr, reported, corrected;
};

stepfigures onerun(const stepcell& c, int k) {
  sim::options o = support::seededcall(9100 + static_cast<uint64_t>(k));
  o.far = sim::farend::direct;
  o.line_delay_ms = 20.0;
  o.line_jitter_ms = 2.0;
  o.delay_step_ms = c.step_ms;
  o.delay_step_at_s = c.at_s;
  const sim::record r = sim::run(o, {"zavtime", "/D", "/E5", "/B"});
  const bool corrected = r.console.find(" Loopdelay moved from ") != std::string::npos;
  return {static_cast<double>(r.exitcode), r.true_error_s, support::lastpasserror(r.console),
          corrected ? 1.0 : 0.0};
}

std::vector<stepfigures> runcell(const stepcell& c) {
  std::vector<stepfigures> v;
  for (int k = 0; k < runs_per_cell; ++k) v.push_back(onerun(c, k));
  return v;
}

TEST(DelayStep, AStepInsideAUnitCallEndsRightOrSaysSo) {
  const std::vector<stepcell> cells(std::begin(kCells), std::end(kCells));
  const auto figures = support::runcells<stepfigures>(cells, runs_per_cell, runcell);
  std::printf("  %d runs a cell, wired unit, 20 +- 2 ms, /E5 /B; ms, positive: PC fast\n",
              runs_per_cell);
  std::printf("  %-16s | %7s %7s | %9s | %9s\n", "delay", "true50", "|t|95", "|t-rep|95",
              "corrected");
  for (size_t i = 0; i < cells.size(); ++i) {
    const stepcell& c = cells[i];
    const auto& v = figures[i];
    double n_corrected = 0;
    for (size_t k = 0; k < v.size(); ++k) {
      const stepfigures& f = v[k];
      n_corrected += f.corrected;
      SCOPED_TRACE(std::string(c.name) + " seed " + std::to_string(9100 + k));
      EXPECT_EQ(f.exitcode, 0);
      const bool right = std::fabs(f.trueerr) <= 0.002;
      const bool told = std::fabs(f.trueerr - f.reported) <= 0.002;
      EXPECT_TRUE(right || told) << "true " << f.trueerr << " reported " << f.reported;
    }
    const auto t = column(v, [](const stepfigures& f) { return f.trueerr; });
    const auto at = column(v, [](const stepfigures& f) { return std::fabs(f.trueerr); });
    const auto d = column(v, [](const stepfigures& f) {
      return std::isnan(f.reported) ? INFINITY : std::fabs(f.trueerr - f.reported);
    });
    std::printf("  %-16s | %7.1f %7.1f | %9.1f | %8.0f%%\n", c.name, 1e3 * percentile(t, 0.5),
                1e3 * percentile(at, 0.95), 1e3 * percentile(d, 0.95),
                100.0 * n_corrected / v.size());
    // a delay that held is only checked, never corrected
    if (c.step_ms == 0) {
      EXPECT_EQ(n_corrected, 0);
    }
  }
}

// What the delay did is in the verbose output and in the call log's last column: the first
// figure, the last one and the largest spread of a run.
TEST(DelayStep, TheDelaysOfTheCallAreShownAndLogged) {
  struct showcase {
    const char* name;
    double step_ms;
    std::vector<std::string> shown;
    const char* logged;  // the start of the log's last column
  };
  const showcase cases[] = {
      {"a step of 40 ms",
       40,
       {" Loopdelay is  0.053 seconds",
        " Loopdelay moved from  0.053 to  0.093 seconds: "
        "correcting with the new figure \n",
        " Entering loop to converge", " Time precision (   0.005) reached : ",
        " Loopdelay at the end  0.093 seconds (at the start  0.053, one run's spread "},
       "0.053/0.093/0.0"},
      {"a delay that held",
       0,
       {" Loopdelay is  0.053 seconds", " Time precision (   0.005) reached : ",
        " Loopdelay at the end  0.053 seconds (at the start  0.053, one run's spread "},
       "0.053/0.053/0.0"},
  };
  for (const showcase& c : cases) {
    sim::options o;
    o.seed = 5;
    o.far = sim::farend::direct;
    o.line_delay_ms = 20.0;
    o.pc_error_s = 12.5;
    o.delay_step_ms = c.step_ms;
    o.delay_step_at_s = 4;
    const sim::record r = sim::run(o, {"zavtime", "/D", "/E5"});
    SCOPED_TRACE(std::string(c.name) + " seed " + std::to_string(r.seed) + "\n" + r.console +
                 r.log);
    EXPECT_EQ(r.exitcode, 0);
    EXPECT_TRUE(support::inorder(r.console, c.shown));
    EXPECT_EQ(r.console.find("moved") != std::string::npos, c.step_ms != 0);
    const std::vector<std::string> cols = support::logcolumns(r.log);
    ASSERT_FALSE(cols.empty());
    EXPECT_EQ(cols.back().rfind(c.logged, 0), 0u) << cols.back();
    EXPECT_LT(std::fabs(r.true_error_s), 0.005);
  }
}

// A loop that times out after its estimate saw a change that the line could have made still
// measures the delay again, and corrects on the new figure; a time-out without one, or after
// someone stepped the clock by more than any line's delay, ends as it is.
TEST(DelayStep, ATimeOutAfterAChangeMeasuresTheDelayAgain) {
  struct timeoutcase {
    const char* name;
    std::vector<std::string> args;
    double step_ms, clock_step_s;  // at 9 s: the line's delay, and the PC clock by someone
    bool rechecked;
  };
  const timeoutcase cases[] = {
      {"the delay stepped by 40 ms in a loop that cannot finish", {"/E0", "/T5"}, 40, 0, true},
      {"no change, a loop that cannot finish", {"/E0", "/T5"}, 0, 0, false},
      {"the clock stepped by 90 s", {"/E0", "/T5"}, 0, 90, false},
  };
  for (const timeoutcase& c : cases) {
    sim::options o;
    o.seed = 5;
    o.far = sim::farend::direct;
    o.line_delay_ms = 20.0;
    o.pc_error_s = 12.5;
    const double d_at = 9;  // a few passes into the loop
    o.delay_step_ms = c.step_ms;
    o.delay_step_at_s = d_at;
    if (c.clock_step_s != 0) o.clock_steps = {{d_at, c.clock_step_s}};
    std::vector<std::string> args = {"zavtime", "/D"};
    args.insert(args.end(), c.args.begin(), c.args.end());
    const sim::record r = sim::run(o, args);
    SCOPED_TRACE(std::string(c.name) + " seed " + std::to_string(r.seed) + "\n" + r.console);
    EXPECT_EQ(r.exitcode, 0);
    EXPECT_TRUE(support::inorder(r.console, {" Entering loop", " Main Loop Timed Out"}));
    EXPECT_EQ(r.console.find(" Loopdelay at the end ") != std::string::npos, c.rechecked);
    if (c.rechecked) {
      EXPECT_TRUE(support::inorder(
          r.console, {" Main Loop Timed Out", " Loopdelay moved from  0.053 to  0.093 seconds: "}));
      EXPECT_LT(std::fabs(r.true_error_s), 0.002);
    }
  }
}

}  // namespace
