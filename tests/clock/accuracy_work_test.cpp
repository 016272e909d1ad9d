// The accuracy asked for decides the work, over seeded whole calls through the modem on a
// 20 +- 2 ms line, for the unit, ACTS and the European code (with /M): a fine /E gathers the
// markers its figure needs and ends close to true time, reporting what is left as it is; a
// coarse one ends as soon as it is met, at its first pass. Two cells more: ACTS calls whose
// line's delay steps while the loop runs, the service's advance following a few lines later.
// For each cell it prints the true error, the reported one and how far they differ (95th
// percentiles), the passes and the connected seconds (median and 95th percentile).
//
// The cells run in child processes side by side, each handing its figures back through a pipe.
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
constexpr double euro_w_ms = 40.0;  // the centre's advance; /M takes W less the delay off

struct cell {
  const char* name;
  sim::service svc;
  std::vector<std::string> opts;
  double step_ms;    // the line's delay steps by this much ...
  double step_s;     // ... this many seconds after the start (0: no step)
  double true95_ms;  // the true error at the end, 95th percentile at most
  double diff95_ms;  // the reported error less the true one, 95th percentile at most
  double passes95;   // the loop's passes, 95th percentile at most (0: not checked)
};

struct runfigures {
  double exitcode, trueerr, reported, passes, connected;
};

// The error the program gave last (seconds, positive: PC fast): its residual at an end that
// shows one, else its last pass's figure.
double lastreported(const std::string& c) {
  const size_t r = c.rfind(" Residual error is ");
  if (r == std::string::npos) return support::lastpasserror(c);
  const double d = std::atof(c.c_str() + r + 19);
  return c.find(" slow \n", r) != std::string::npos ? -d : d;
}

runfigures onerun(const cell& c, int k) {
  sim::options o = support::seededcall(9100 + static_cast<uint64_t>(k));
  o.svc = c.svc;
  o.baud = c.svc == sim::service::unit ? 300 : 1200;
  o.euro.advance_ms = euro_w_ms;
  o.line_delay_ms = 20.0;
  o.line_jitter_ms = 2.0;
  o.call_cost_us = 10.0;
  if (c.step_s > 0) {
    o.delay_step_ms = c.step_ms;
    o.delay_step_at_s = c.step_s;
  }
  std::vector<std::string> args{"zavtime"};
  args.insert(args.end(), c.opts.begin(), c.opts.end());
  if (c.svc == sim::service::acts) args.insert(args.end(), {"/Uacts", "/R1200"});
  if (c.svc == sim::service::euro) {
    args.insert(args.end(), {"/Ueuro", "/M" + std::to_string(std::lround(euro_w_ms - 20.0))});
  }
  args.push_back("5551234");
  const sim::record r = sim::run(o, args);
  const double connected = r.connect_s < 0 || r.drop_s < 0 ? NAN : r.drop_s - r.connect_s;
  return {static_cast<double>(r.exitcode), r.true_error_s, lastreported(r.console),
          static_cast<double>(support::count(r.console, " PC is ")), connected};
}

std::vector<runfigures> runcell(const cell& c) {
  std::vector<runfigures> v;
  for (int k = 0; k < runs_per_cell; ++k) v.push_back(onerun(c, k));
  return v;
}

TEST(AccuracyWork, TheAccuracyAskedForDecidesTheMarkersGathered) {
  using sim::service;
  // The unit's floor is its loop delay's (the markers average their own jitter away); ACTS's
  // delay steps 3 s into the loop, and its advance follows over three echoes.
  const std::vector<cell> cells = {
      {"unit /E1 /B", service::unit, {"/E1", "/B"}, 0, 0, 0.75, 0.75, 0},
      {"acts /E1 /B", service::acts, {"/E1", "/B"}, 0, 0, 0.5, 0.5, 0},
      {"euro /E1 /B", service::euro, {"/E1", "/B"}, 0, 0, 1.0, 0.5, 0},
      {"unit /E50", service::unit, {"/E50"}, 0, 0, 3, 3, 1},
      {"acts /E50", service::acts, {"/E50"}, 0, 0, 3, 3, 1},
      {"euro /E50", service::euro, {"/E50"}, 0, 0, 3, 3, 1},
      {"acts step +40", service::acts, {"/E1", "/B"}, 40, 21, 1.0, 1.0, 0},
      {"acts step +10", service::acts, {"/E1", "/B"}, 10, 21, 1.0, 1.0, 0},
  };
  const auto figures = support::runcells<runfigures>(cells, runs_per_cell, runcell);
  std::printf("  %d calls a cell through the modem, 20 +- 2 ms; ms, positive: PC fast\n",
              runs_per_cell);
  std::printf("  %-14s | %5s | %7s %7s | %9s | %4s %4s | %5s %5s\n", "cell", "ok", "true50",
              "|t|95", "|t-rep|95", "pas50", "95", "con50", "95");
  for (size_t i = 0; i < cells.size(); ++i) {
    const cell& c = cells[i];
    const auto& v = figures[i];
    double n_ok = 0;
    for (const runfigures& r : v) n_ok += r.exitcode == 0 ? 1 : 0;
    const auto at = column(v, [](const runfigures& r) { return std::fabs(r.trueerr); });
    const auto d = column(v, [](const runfigures& r) {
      return std::isnan(r.reported) ? INFINITY : std::fabs(r.trueerr - r.reported);
    });
    const auto p = column(v, [](const runfigures& r) { return r.passes; });
    const auto con = column(v, [](const runfigures& r) { return r.connected; });
    const auto t = column(v, [](const runfigures& r) { return r.trueerr; });
    std::printf("  %-14s | %3.0f%% | %7.2f %7.2f | %9.2f | %4.0f %4.0f | %5.1f %5.1f\n", c.name,
                100.0 * n_ok / v.size(), 1e3 * percentile(t, 0.5), 1e3 * percentile(at, 0.95),
                1e3 * percentile(d, 0.95), percentile(p, 0.5), percentile(p, 0.95),
                percentile(con, 0.5), percentile(con, 0.95));
    for (size_t k = 0; k < v.size(); ++k) EXPECT_EQ(v[k].exitcode, 0) << c.name << " run " << k;
    EXPECT_LE(1e3 * percentile(at, 0.95), c.true95_ms) << c.name;
    EXPECT_LE(1e3 * percentile(d, 0.95), c.diff95_ms) << c.name;
    if (c.passes95 > 0) {
      EXPECT_LE(percentile(p, 0.95), c.passes95) << c.name;
    }
  }
}

// A loop that cannot reach its figure (/E0) on a service that ends its calls after 40 s ends
// by itself before that, within its time-out, and shows what the markers reached.
TEST(AccuracyWork, TheLoopEndsBeforeTheServiceEndsTheCall) {
  sim::options o;
  o.svc = sim::service::acts;
  o.baud = 1200;
  o.line_jitter_ms = 2.0;
  o.acts.hangup_after_s = 40.0;
  const sim::record r = sim::run(o, {"zavtime", "/E0", "/T100", "/Uacts", "/R1200", "5551234"});
  SCOPED_TRACE(r.console);
  EXPECT_EQ(r.exitcode, 0);
  EXPECT_TRUE(support::inorder(r.console, {" Main Loop Timed Out", " Residual error is "}));
  EXPECT_EQ(r.console.find("hung up"), std::string::npos);
  double d_lastpass = -1;  // when the loop's last pass was made, from the connection
  for (const sim::transcriptentry& t : r.transcript) {
    if (t.text.rfind("pass ", 0) == 0) d_lastpass = t.at_s - r.connect_s;
  }
  EXPECT_GT(d_lastpass, 30.0);
  EXPECT_LT(d_lastpass, 39.5);
  EXPECT_GT(support::count(r.console, " PC is "), 15u);
  EXPECT_NEAR(lastreported(r.console), r.true_error_s, 0.001);
}

}  // namespace
