// A measurement, not a check (disabled; run with --gtest_also_run_disabled_tests
// --gtest_filter='*RxPathMeasure*'): whole wired calls of the unit, ACTS and the European code
// at 20 +- 2 ms over each receive path of real hardware and over a line whose delay steps by
// 40 ms during the call, /E5 /B; the PC's true error at the end and how far the program's
// report of it is off, for the record of how the program fares on such ports.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <random>
#include <string>
#include <vector>

#include "support/celltable.h"
#include "support/testutil.h"
#include "world.h"

namespace {

using support::column;
using support::percentile;

constexpr int runs_per_cell = 100;
constexpr double euro_w_ms = 40.0;  // the centre's advance; /M takes W less the delay off

struct pathcase {
  const char* name;
  sim::rxkind kind;
  int trigger;
  double timer_ms;
  bool tunable;
  double step_ms;  // the line's delay steps by this much step_s into the call
  double step_s;
};

const pathcase kPaths[] = {
    {"plain", sim::rxkind::direct, 8, 16, false, 0, 0},
    {"fifo 8 fixed", sim::rxkind::fifo, 8, 16, false, 0, 0},
    {"fifo 14 fixed", sim::rxkind::fifo, 14, 16, false, 0, 0},
    {"usb 16 fixed", sim::rxkind::usb, 8, 16, false, 0, 0},
    {"fifo 8 tuned", sim::rxkind::fifo, 8, 16, true, 0, 0},
    {"usb 16 tuned", sim::rxkind::usb, 8, 16, true, 0, 0},
    {"step +40 @4 s", sim::rxkind::direct, 8, 16, false, 40, 4},
    {"step +40 @6 s", sim::rxkind::direct, 8, 16, false, 40, 6},
    {"step +40 @9 s", sim::rxkind::direct, 8, 16, false, 40, 9},
};

struct cell {
  sim::service svc;
  const pathcase* path;
};

struct runfigures {
  double exitcode, trueerr, reported, end_s;
};

runfigures onerun(const cell& c, int k) {
  std::mt19937_64 rng(7000 + static_cast<uint64_t>(k));
  std::uniform_real_distribution<double> u(0.0, 1.0);
  sim::options o;
  o.seed = 7000 + static_cast<uint64_t>(k);
  o.far = sim::farend::direct;
  o.svc = c.svc;
  o.baud = c.svc == sim::service::unit ? 300 : 1200;
  o.euro.advance_ms = euro_w_ms;
  o.line_delay_ms = 20.0;
  o.line_jitter_ms = 2.0;
  o.call_cost_us = 10.0;
  o.rx.kind = c.path->kind;
  o.rx.fifo_trigger = c.path->trigger;
  o.rx.usb_timer_ms = c.path->timer_ms;
  o.rx.tunable = c.path->tunable;
  if (c.path->step_ms != 0) {
    o.delay_step_ms = c.path->step_ms;
    o.delay_step_at_s = c.path->step_s;
  }
  o.start_epoch = 1797984000.0 + 3600.0 + u(rng) * 20 * 3600.0;
  o.pc_error_s = (u(rng) - 0.5) * 120.0;
  o.pc_drift_ppm = (u(rng) - 0.5) * 40.0;
  std::vector<std::string> args{"zavtime", "/D", "/E5", "/B"};
  if (c.svc == sim::service::acts) args.insert(args.end(), {"/Uacts", "/R1200"});
  if (c.svc == sim::service::euro) {
    args.insert(args.end(), {"/Ueuro", "/M" + std::to_string(std::lround(euro_w_ms - 20.0))});
  }
  const sim::record r = sim::run(o, args);
  return {static_cast<double>(r.exitcode), r.true_error_s, support::lastpasserror(r.console),
          r.end_s};
}

std::vector<runfigures> runcell(const cell& c) {
  std::vector<runfigures> v;
  for (int k = 0; k < runs_per_cell; ++k) v.push_back(onerun(c, k));
  return v;
}

const char* svcname(sim::service s) {
  return s == sim::service::unit ? "unit" : s == sim::service::acts ? "acts" : "euro";
}

TEST(RxPathMeasure, DISABLED_TrueAndReportedErrorPerReceivePath) {
  std::vector<cell> cells;
  for (sim::service s : {sim::service::unit, sim::service::acts, sim::service::euro}) {
    for (const pathcase& p : kPaths) cells.push_back({s, &p});
  }
  const auto figures = support::runcells<runfigures>(cells, runs_per_cell, runcell);
  std::printf("  %d runs a cell, wired, 20 +- 2 ms, /E5 /B; ms, positive: PC fast\n",
              runs_per_cell);
  std::printf("  %-5s %-14s | %5s | %7s %7s | %9s | %5s\n", "svc", "path", "ok", "true50", "|t|95",
              "|t-rep|95", "end50");
  for (size_t i = 0; i < cells.size(); ++i) {
    const auto& v = figures[i];
    const auto ok = column(v, [](const runfigures& r) { return r.exitcode == 0 ? 1.0 : 0.0; });
    double n_ok = 0;
    for (double x : ok) n_ok += x;
    const auto t = column(v, [](const runfigures& r) { return r.trueerr; });
    const auto at = column(v, [](const runfigures& r) { return std::fabs(r.trueerr); });
    const auto d = column(v, [](const runfigures& r) {
      return std::isnan(r.reported) ? INFINITY : std::fabs(r.trueerr - r.reported);
    });
    std::printf("  %-5s %-14s | %3.0f%% | %7.1f %7.1f | %9.1f | %5.1f\n", svcname(cells[i].svc),
                cells[i].path->name, 100.0 * n_ok / v.size(), 1e3 * percentile(t, 0.5),
                1e3 * percentile(at, 0.95), 1e3 * percentile(d, 0.95),
                percentile(column(v, [](const runfigures& r) { return r.end_s; }), 0.5));
  }
}

}  // namespace
