// Accuracy of calls through the European time code against true time, as a table: one-way line
// delays of 0 to 150 ms with +-2 ms jitter, a centre that advances its lines by W = 10 ms, PCs
// off by up to a minute at any time of day, drifting; 100 seeded calls a cell. Without /M the
// program takes the CR-LF change to arrive on its second, so it leaves the PC slow by the line's
// delay less W, and its residual differs from the true error by just that; with /M set to
// W - delay (ms) the residual is the true error, and /E5 /B ends within 2 ms on a 20 ms line.
//
// The runs of one cell follow each other in one world at a time; the cells run in child
// processes side by side, each handing its figures back through a pipe.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "support/celltable.h"
#include "support/simtest.h"
#include "support/testutil.h"
#include "world.h"

namespace {

using support::percentile;

constexpr int runs_per_cell = 100;
constexpr double jitter_ms = 2.0;
constexpr double advance_ms = 10.0;  // the centre's W

struct optionset {
  const char* name;
  std::vector<std::string> opts;
  bool calibrated;  // /M set to W less the line's delay
  double tolerance_s;
};

const optionset optionsets[] = {
    {"/E30", {"/E30"}, false, 0.03},
    {"/E30 /M", {"/E30"}, true, 0.03},
    {"/E5 /B /M", {"/E5", "/B"}, true, 0.005},
};

struct cell {
  double delay_ms;
  const optionset* set;
};

struct runfigures {
  double exitcode, trueerr, reported;
};

// The /M that calibrates a cell: the line delivers the second W less the delay early.
long calibration_ms(const cell& c) { return std::lround(advance_ms - c.delay_ms); }

runfigures onerun(const cell& c, int k) {
  sim::options o = support::seededcall(9000 + static_cast<uint64_t>(k));
  o.far = sim::farend::direct;
  o.svc = sim::service::euro;
  o.baud = 1200;
  o.euro.advance_ms = advance_ms;
  o.line_delay_ms = c.delay_ms;
  o.line_jitter_ms = jitter_ms;
  o.call_cost_us = 10.0;
  std::vector<std::string> args{"zavtime", "/Ueuro", "/D"};
  args.insert(args.end(), c.set->opts.begin(), c.set->opts.end());
  if (c.set->calibrated) args.push_back("/M" + std::to_string(calibration_ms(c)));
  const sim::record r = sim::run(o, args);
  return {static_cast<double>(r.exitcode), r.true_error_s, support::lastpasserror(r.console)};
}

std::vector<runfigures> runcell(const cell& c) {
  std::vector<runfigures> v;
  for (int k = 0; k < runs_per_cell; ++k) v.push_back(onerun(c, k));
  return v;
}

using support::column;

TEST(EuroAccuracy, TrueAndReportedErrorPerLineDelayAndOptionSet) {
  std::vector<cell> cells;
  for (double d : {0.0, 20.0, 60.0, 150.0}) {
    for (const optionset& s : optionsets) cells.push_back({d, &s});
  }
  const std::vector<std::vector<runfigures>> figures =
      support::runcells<runfigures>(cells, runs_per_cell, runcell);
  std::printf(
      "  %d calls a cell, jitter +-%.0f ms, W %.0f ms; errors in ms at the end, positive: PC\n"
      "  fast; /M = W - delay where calibrated; off = residual - true error - (delay - W)\n",
      runs_per_cell, jitter_ms, advance_ms);
  std::printf("  %5s %-10s %5s | %7s %7s | %7s | %7s\n", "delay", "options", "/M", "true50",
              "|t|95", "rep50", "|off|95");
  for (size_t i = 0; i < cells.size(); ++i) {
    const cell& c = cells[i];
    const std::vector<runfigures>& v = figures[i];
    const std::string name = std::to_string(static_cast<int>(c.delay_ms)) + " ms " + c.set->name;
    // What the residual is known to differ from the true error by: nothing once calibrated.
    const double known = c.set->calibrated ? 0.0 : (c.delay_ms - advance_ms) * 1e-3;
    // The PC's error against the second as the program takes it to arrive.
    const double aim = c.set->calibrated ? 0.0 : -known;
    const auto trueerr = column(v, [](const runfigures& r) { return r.trueerr; });
    const auto abstrue = column(v, [&](const runfigures& r) { return std::fabs(r.trueerr - aim); });
    const auto rep = column(v, [](const runfigures& r) { return r.reported; });
    const auto off =
        column(v, [&](const runfigures& r) { return std::fabs(r.reported - r.trueerr - known); });
    std::printf("  %5.0f %-10s %5s | %7.1f %7.1f | %7.1f | %7.1f\n", c.delay_ms, c.set->name,
                c.set->calibrated ? std::to_string(calibration_ms(c)).c_str() : "-",
                1e3 * percentile(trueerr, 0.5), 1e3 * percentile(abstrue, 0.95),
                1e3 * percentile(rep, 0.5), 1e3 * percentile(off, 0.95));
    for (const runfigures& r : v) EXPECT_EQ(r.exitcode, 0) << name;
    // The residual is the true error (less the delay that /M did not take off) ...
    EXPECT_LE(percentile(off, 0.95), 0.002) << name;
    // ... and the clock ends within the accuracy asked for, around the second it aims at.
    EXPECT_LE(percentile(abstrue, 0.95), c.set->tolerance_s + 0.002) << name;
    if (c.delay_ms == 20.0 && c.set->tolerance_s == 0.005) {
      EXPECT_LE(percentile(abstrue, 0.95), 0.002) << name;
    }
  }
}

}  // namespace
