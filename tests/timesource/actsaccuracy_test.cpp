// ACTS's accuracy against true time over many seeded whole calls (wired, /E5 /B), as a table: 1200
// and 9600 baud, one-way delays of 0 to 150 ms with +-2 ms jitter, a service that uses the
// returned markers and one that ignores them (called without /M, and with the /M that its 45 ms
// advance against the line's delay asks for); PCs off by up to a minute at any time of day,
// drifting. Each cell prints the PC's true error at the end and the error the program reports
// (median and 95th percentile), the passes and the call's duration, and checks them.
//
// The runs of one cell follow each other in one world at a time; the cells run in child
// processes side by side, each handing its figures back through a pipe.
#include <gtest/gtest.h>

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
constexpr double default_advance_ms = 45.0;

enum class echo { returned, ignored, ignored_m };

struct cell {
  int baud;
  double delay_ms;
  echo e;
};

// The /M that an uncalibrated service asks for: its advance less the line's delay, in ms.
long matching_m(const cell& c) { return std::lround(default_advance_ms - c.delay_ms); }

// What one run gives: seconds, except the counts.
struct runfigures {
  double exitcode, trueerr, reported, passes, duration;
};

runfigures onerun(const cell& c, int k) {
  sim::options o = support::seededcall(9000 + static_cast<uint64_t>(k));
  o.far = sim::farend::direct;
  o.svc = sim::service::acts;
  o.acts.ignore_echo = c.e != echo::returned;
  o.line_delay_ms = c.delay_ms;
  o.line_jitter_ms = jitter_ms;
  o.call_cost_us = 10.0;
  std::vector<std::string> args{"zavtime", "/D", "/Uacts", "/R" + std::to_string(c.baud),
                                "/E5",     "/B"};
  if (c.e == echo::ignored_m) args.push_back("/M" + std::to_string(matching_m(c)));
  const sim::record r = sim::run(o, args);
  return {static_cast<double>(r.exitcode), r.true_error_s, support::lastpasserror(r.console),
          static_cast<double>(support::count(r.console, " PC is ")),
          support::callduration(r.console).value_or(NAN)};
}

std::vector<runfigures> runcell(const cell& c) {
  std::vector<runfigures> v;
  for (int k = 0; k < runs_per_cell; ++k) v.push_back(onerun(c, k));
  return v;
}

using support::column;

const char* echoname(echo e) {
  return e == echo::returned ? "returned" : e == echo::ignored ? "ignored" : "ignored /M";
}

TEST(ActsAccuracy, TrueAndReportedErrorPerSpeedDelayAndEcho) {
  std::vector<cell> cells;
  for (int baud : {1200, 9600}) {
    for (double d : {0.0, 20.0, 60.0, 150.0}) {
      for (echo e : {echo::returned, echo::ignored, echo::ignored_m}) cells.push_back({baud, d, e});
    }
  }
  const auto t0 = std::chrono::steady_clock::now();
  const std::vector<std::vector<runfigures>> figures =
      support::runcells<runfigures>(cells, runs_per_cell, runcell);
  const double wall_s =
      std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();

  std::printf(
      "  %d runs a cell, /D /Uacts /E5 /B, jitter +-%.0f ms; errors in ms at the end, positive:\n"
      "  PC fast; echo: markers returned and used, or ignored by the service (its 45 ms advance),\n"
      "  then with /M of 45 ms less the delay; x: the error that the advance leaves, 45 ms less\n"
      "  the delay without /M, else 0; the report is compared with the true error less x\n",
      runs_per_cell, jitter_ms);
  std::printf("  %4s %5s %-10s %5s | %7s %7s | %7s %7s | %7s | %4s %4s | %5s\n", "baud", "delay",
              "echo", "/M", "true50", "|t-x|95", "rep50", "|r|95", "|t-x-r|95", "pas50", "95",
              "call");
  for (size_t i = 0; i < cells.size(); ++i) {
    const cell& c = cells[i];
    const std::vector<runfigures>& v = figures[i];
    // the error the cell should end with: none, or the advance against the delay without /M
    const double expect = c.e == echo::ignored ? (default_advance_ms - c.delay_ms) / 1e3 : 0.0;
    const std::string name = std::to_string(c.baud) + " baud " +
                             std::to_string(static_cast<int>(c.delay_ms)) + " ms " + echoname(c.e);
    const auto trueerr = column(v, [](const runfigures& r) { return r.trueerr; });
    const auto offexpect =
        column(v, [&](const runfigures& r) { return std::fabs(r.trueerr - expect); });
    const auto rep = column(v, [](const runfigures& r) { return r.reported; });
    const auto absrep = column(v, [](const runfigures& r) { return std::fabs(r.reported); });
    // without /M the program cannot know the advance: its report is right but for that
    const auto diff =
        column(v, [&](const runfigures& r) { return std::fabs(r.trueerr - expect - r.reported); });
    const auto passes = column(v, [](const runfigures& r) { return r.passes; });
    std::printf("  %4d %5.0f %-10s %5s | %7.1f %7.1f | %7.1f %7.1f | %7.1f | %4.0f %4.0f | %5.0f\n",
                c.baud, c.delay_ms, echoname(c.e),
                c.e == echo::ignored_m ? std::to_string(matching_m(c)).c_str() : "-",
                1e3 * percentile(trueerr, 0.5), 1e3 * percentile(offexpect, 0.95),
                1e3 * percentile(rep, 0.5), 1e3 * percentile(absrep, 0.95),
                1e3 * percentile(diff, 0.95), percentile(passes, 0.5), percentile(passes, 0.95),
                percentile(column(v, [](const runfigures& r) { return r.duration; }), 0.5));
    for (const runfigures& r : v) EXPECT_EQ(r.exitcode, 0) << name;
    // the program's report of the error that remains can be trusted in every cell ...
    EXPECT_LE(percentile(diff, 0.95), 0.002) << name;
    // ... the clock ends where the service's advance puts it, and /M takes that away ...
    EXPECT_LE(percentile(offexpect, 0.95), 0.003) << name;
    // ... and with the markers returned, a 20 ms line at 1200 baud ends within 2 ms.
    if (c.baud == 1200 && c.delay_ms == 20.0 && c.e == echo::returned) {
      EXPECT_LE(percentile(offexpect, 0.95), 0.002) << name;
    }
  }
  std::printf("  %zu cells in %.1f s wall time\n", cells.size(), wall_s);
}

}  // namespace
