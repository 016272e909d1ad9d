// Accuracy against true time over many seeded whole runs, as a table: one-way line delays of 0
// to 150 ms with +-2 ms jitter, both message forms, a unit whose marker's start bit leaves on
// the second and one whose stop bit ends on it (with /M33), and four option sets; PCs off by up
// to a minute at any time of day, drifting. For each cell it prints the PC's true error at the
// end and the error the program reports (median and 95th percentile), the loop delay, the
// passes of the loop, the error its first pass found and the call duration, and checks that the
// first setting lands close, that the report can be trusted and that the clock ends within the
// accuracy asked for.
//
// The runs of one cell follow each other in one world at a time; the cells run in child
// processes side by side, each handing its figures back through a pipe.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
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

struct optionset {
  const char* name;
  std::vector<std::string> opts;
  double tolerance_s;
};

const optionset optionsets[] = {
    {"default", {}, 0.5},
    {"/E30", {"/E30"}, 0.03},
    {"/E10 /B", {"/E10", "/B"}, 0.01},
    {"/E5 /B", {"/E5", "/B"}, 0.005},
};

struct cell {
  double delay_ms;
  sim::msgform form;
  sim::markeredge edge;
  const optionset* set;
};

// What one run gives: seconds, except the counts.
struct runfigures {
  double exitcode, trueerr, reported, loopdelay, passes, duration, firstpass;
};

// The error the program printed last (seconds, positive: PC fast): its last pass's figure
// (to 0.1 ms; the residual that an accuracy end shows is the same figure to the millisecond),
// or, when no pass was made, its residual.
double lastreported(const std::string& c) {
  if (const double d_pass = support::lastpasserror(c); !std::isnan(d_pass)) return d_pass;
  const size_t r = c.rfind(" Residual error is ");
  if (r == std::string::npos) return NAN;
  const double d = std::atof(c.c_str() + r + 19);
  return c.find(" slow \n", r) != std::string::npos ? -d : d;
}

// The error that the first pass of the loop found (seconds, positive: PC fast), or NAN.
double firstpass(const std::string& c) {
  const size_t s = c.find(" PC is slow by "), f = c.find(" PC is fast by ");
  if (s == std::string::npos && f == std::string::npos) return NAN;
  if (f == std::string::npos || (s != std::string::npos && s < f)) {
    return -std::atof(c.c_str() + s + 15);
  }
  return std::atof(c.c_str() + f + 15);
}

// The number after `key` in the console text, or NAN when it is missing.
double after(const std::string& c, const char* key) {
  const size_t i = c.find(key);
  return i == std::string::npos ? NAN : std::atof(c.c_str() + i + std::string(key).size());
}

runfigures onerun(const cell& c, int k) {
  sim::options o = support::seededcall(7000 + static_cast<uint64_t>(k));
  o.line_delay_ms = c.delay_ms;
  o.line_jitter_ms = jitter_ms;
  // 10 us a platform call rather than 3: the spinning waits for a reply then take a third of the
  // processor time, and the figures stay the same within the spread of 100 runs.
  o.call_cost_us = 10.0;
  o.unit.form = c.form;
  o.unit.marker = c.edge;
  std::vector<std::string> args{"zavtime"};
  args.insert(args.end(), c.set->opts.begin(), c.set->opts.end());
  if (c.edge == sim::markeredge::stop_bit) args.push_back("/M33");
  args.push_back("5551234");
  const sim::record r = sim::run(o, args);
  return {static_cast<double>(r.exitcode),
          r.true_error_s,
          lastreported(r.console),
          after(r.console, " Loopdelay is "),
          static_cast<double>(support::count(r.console, " PC is ")),
          support::callduration(r.console).value_or(NAN),
          firstpass(r.console)};
}

std::vector<runfigures> runcell(const cell& c) {
  std::vector<runfigures> v;
  for (int k = 0; k < runs_per_cell; ++k) v.push_back(onerun(c, k));
  return v;
}

using support::column;

TEST(Accuracy, TrueAndReportedErrorPerLineUnitAndOptionSet) {
  std::vector<cell> cells;
  for (double d : {0.0, 20.0, 60.0, 150.0}) {
    for (sim::msgform form : {sim::msgform::digit_first, sim::msgform::cr_first}) {
      for (sim::markeredge e : {sim::markeredge::start_bit, sim::markeredge::stop_bit}) {
        for (const optionset& s : optionsets) cells.push_back({d, form, e, &s});
      }
    }
  }
  const auto t0 = std::chrono::steady_clock::now();
  const std::vector<std::vector<runfigures>> figures =
      support::runcells<runfigures>(cells, runs_per_cell, runcell);
  const double wall_s =
      std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();

  std::printf(
      "  %d runs a cell, jitter +-%.0f ms; errors in ms at the end, positive: PC fast;\n"
      "  marker: start = its start bit leaves on the second, stop = its stop bit ends\n"
      "  on it (called with /M33)\n",
      runs_per_cell, jitter_ms);
  std::printf("  %5s %-5s %-5s %-8s | %7s %7s | %7s %7s | %7s | %6s | %4s %4s | %6s | %5s\n",
              "delay", "form", "mark", "options", "true50", "|t|95", "rep50", "|r|95", "|t-r|95",
              "loop50", "pas50", "95", "|p1|95", "call");
  for (size_t i = 0; i < cells.size(); ++i) {
    const cell& c = cells[i];
    const std::vector<runfigures>& v = figures[i];
    const std::string name = std::to_string(static_cast<int>(c.delay_ms)) + " ms " +
                             (c.form == sim::msgform::cr_first ? "cr" : "digit") + " " +
                             (c.edge == sim::markeredge::start_bit ? "start" : "stop /M33") + " " +
                             c.set->name;
    const auto trueerr = column(v, [](const runfigures& r) { return r.trueerr; });
    const auto abstrue = column(v, [](const runfigures& r) { return std::fabs(r.trueerr); });
    const auto rep = column(v, [](const runfigures& r) { return r.reported; });
    const auto absrep = column(v, [](const runfigures& r) { return std::fabs(r.reported); });
    const auto diff =
        column(v, [](const runfigures& r) { return std::fabs(r.trueerr - r.reported); });
    const auto passes = column(v, [](const runfigures& r) { return r.passes; });
    const auto absfirst = column(v, [](const runfigures& r) { return std::fabs(r.firstpass); });
    std::printf(
        "  %5.0f %-5s %-5s %-8s | %7.1f %7.1f | %7.1f %7.1f | %7.1f | %6.1f | %4.0f %4.0f |"
        " %6.1f | %5.0f\n",
        c.delay_ms, c.form == sim::msgform::cr_first ? "cr" : "digit",
        c.edge == sim::markeredge::start_bit ? "start" : "stop", c.set->name,
        1e3 * percentile(trueerr, 0.5), 1e3 * percentile(abstrue, 0.95), 1e3 * percentile(rep, 0.5),
        1e3 * percentile(absrep, 0.95), 1e3 * percentile(diff, 0.95),
        1e3 * percentile(column(v, [](const runfigures& r) { return r.loopdelay; }), 0.5),
        percentile(passes, 0.5), percentile(passes, 0.95), 1e3 * percentile(absfirst, 0.95),
        percentile(column(v, [](const runfigures& r) { return r.duration; }), 0.5));
    for (const runfigures& r : v) EXPECT_EQ(r.exitcode, 0) << name;
    // The first setting lands within the line's few milliseconds: the first pass finds no more,
    // and no call steps the clock back by more than that.
    for (const runfigures& r : v) EXPECT_LE(std::fabs(r.firstpass), 0.003) << name;
    // The program's report of the error that remains can be trusted: to a millisecond at a fine
    // accuracy, to a tenth of it at a coarse one (whose loop delay is measured only as well as
    // that needs, and the report carries the delay's error) ...
    EXPECT_LE(percentile(diff, 0.95), std::max(0.001, c.set->tolerance_s / 10)) << name;
    // ... and the clock ends within the accuracy asked for.
    EXPECT_LE(percentile(abstrue, 0.95), c.set->tolerance_s + 0.001) << name;
    // On a 20 ms line the tightest option set reaches the floor that the jitter leaves, averaged
    // over the message's 22 characters and the loop delay's runs (/M33 for a stop-bit unit
    // leaves a third of a millisecond of its 33.3 ms besides).
    if (c.delay_ms == 20.0 && c.set->tolerance_s == 0.005) {
      EXPECT_LE(percentile(abstrue, 0.95), 0.001) << name;
    }
  }
  std::printf("  %zu cells in %.1f s wall time\n", cells.size(), wall_s);
}

}  // namespace
