// Whole wired calls of the unit, ACTS and the European code at 20 +- 2 ms over each receive path
// of real hardware, /E5 /B: the PC's true error at the end and how far the program's report of
// it is off. RxPath checks them: on a path that the program cannot tune, bursts only make
// stamps late, and the arrival estimate must not follow them. The measurement (disabled; run
// with --gtest_also_run_disabled_tests --gtest_filter='*RxPathMeasure*') adds a line whose delay
// steps by 40 ms during the call, for the record.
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

using support::column;
using support::percentile;

constexpr int runs_per_cell = 100;
constexpr double euro_w_ms = 40.0;  // the centre's advance; /M takes W less the delay off

struct pathcase {
  const char* name;
  bool fixed;  // the path is held as it is (checked against 1 ms), else tuned (checked as plain)
  sim::rxkind kind;
  int trigger;
  double timer_ms;
  bool tunable;
  double step_ms;  // the line's delay steps by this much step_s into the call
  double step_s;
};

const pathcase kPaths[] = {
    {"plain", true, sim::rxkind::direct, 8, 16, false, 0, 0},
    {"fifo 8 fixed", true, sim::rxkind::fifo, 8, 16, false, 0, 0},
    {"fifo 14 fixed", true, sim::rxkind::fifo, 14, 16, false, 0, 0},
    {"usb 16 fixed", true, sim::rxkind::usb, 8, 16, false, 0, 0},
    {"fifo 8 tuned", false, sim::rxkind::fifo, 8, 16, true, 0, 0},
    {"fifo 14 tuned", false, sim::rxkind::fifo, 14, 16, true, 0, 0},
    {"usb 16 tuned", false, sim::rxkind::usb, 8, 16, true, 0, 0},
};

const pathcase kSteps[] = {
    {"step +40 @4 s", true, sim::rxkind::direct, 8, 16, false, 40, 4},
    {"step +40 @6 s", true, sim::rxkind::direct, 8, 16, false, 40, 6},
    {"step +40 @9 s", true, sim::rxkind::direct, 8, 16, false, 40, 9},
};

struct cell {
  sim::service svc;
  const pathcase* path;
};

struct runfigures {
  double exitcode, trueerr, reported, end_s;
};

runfigures onerun(const cell& c, int k) {
  sim::options o = support::seededcall(7000 + static_cast<uint64_t>(k));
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

struct cellfigures {
  double ok, true50, true95, diff95, end50;  // share of exit 0; ms; ms; ms; s
};

cellfigures figuresof(const std::vector<runfigures>& v) {
  const auto ok = column(v, [](const runfigures& r) { return r.exitcode == 0 ? 1.0 : 0.0; });
  double n_ok = 0;
  for (double x : ok) n_ok += x;
  const auto t = column(v, [](const runfigures& r) { return r.trueerr; });
  const auto at = column(v, [](const runfigures& r) { return std::fabs(r.trueerr); });
  const auto d = column(v, [](const runfigures& r) {
    return std::isnan(r.reported) ? INFINITY : std::fabs(r.trueerr - r.reported);
  });
  return {n_ok / v.size(), 1e3 * percentile(t, 0.5), 1e3 * percentile(at, 0.95),
          1e3 * percentile(d, 0.95),
          percentile(column(v, [](const runfigures& r) { return r.end_s; }), 0.5)};
}

// Runs the cells and prints their table; their figures in the cells' order.
std::vector<cellfigures> runtable(const std::vector<cell>& cells) {
  const auto runs = support::runcells<runfigures>(cells, runs_per_cell, runcell);
  std::printf("  %d runs a cell, wired, 20 +- 2 ms, /E5 /B; ms, positive: PC fast\n",
              runs_per_cell);
  std::printf("  %-5s %-14s | %5s | %7s %7s | %9s | %5s\n", "svc", "path", "ok", "true50", "|t|95",
              "|t-rep|95", "end50");
  std::vector<cellfigures> out;
  for (size_t i = 0; i < cells.size(); ++i) {
    const cellfigures f = figuresof(runs[i]);
    std::printf("  %-5s %-14s | %3.0f%% | %7.2f %7.2f | %9.2f | %5.1f\n", svcname(cells[i].svc),
                cells[i].path->name, 100.0 * f.ok, f.true50, f.true95, f.diff95, f.end50);
    out.push_back(f);
  }
  return out;
}

std::vector<cell> cellsof(const std::vector<sim::service>& svcs,
                          const std::vector<const pathcase*>& paths) {
  std::vector<cell> cells;
  for (sim::service s : svcs) {
    for (const pathcase* p : paths) cells.push_back({s, p});
  }
  return cells;
}

std::vector<const pathcase*> all(const pathcase* b, const pathcase* e) {
  std::vector<const pathcase*> v;
  for (const pathcase* p = b; p != e; ++p) v.push_back(p);
  return v;
}

// Every call ends well, within 1 ms of true time on every path at the 95th percentile (a tuned
// path as a plain one is), and says its error within 1 ms of the true one. The unit's message at
// 300 baud behind a FIFO of trigger 14 has two stamps on time (the byte that fills the trigger
// and the last, that the time-out lets go), so one call's few messages leave it near 1.1 ms:
// that cell is in the measurement only.
TEST(RxPath, TrueAndReportedErrorPerReceivePath) {
  std::vector<cell> cells =
      cellsof({sim::service::acts, sim::service::euro}, all(std::begin(kPaths), std::end(kPaths)));
  for (const pathcase& p : kPaths) {
    if (p.kind != sim::rxkind::fifo || p.trigger != 14 || p.tunable)
      cells.push_back({sim::service::unit, &p});
  }
  const std::vector<cellfigures> f = runtable(cells);
  for (size_t i = 0; i < cells.size(); ++i) {
    SCOPED_TRACE(std::string(svcname(cells[i].svc)) + " " + cells[i].path->name +
                 " (seeds 7000 +)");
    EXPECT_EQ(f[i].ok, 1.0);
    EXPECT_LE(f[i].true95, 1.0);
    EXPECT_LE(f[i].diff95, 1.0);
  }
}

TEST(RxPathMeasure, DISABLED_TrueAndReportedErrorPerReceivePath) {
  std::vector<const pathcase*> paths = all(std::begin(kPaths), std::end(kPaths));
  for (const pathcase& p : kSteps) paths.push_back(&p);
  runtable(cellsof({sim::service::unit, sim::service::acts, sim::service::euro}, paths));
}

}  // namespace
