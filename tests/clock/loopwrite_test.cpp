// The loop's write of the tick count lands on the instant it chose: on a line without jitter a
// PC found off is written right to a small part of a millisecond, not to the millisecond below.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "clock/setting.h"
#include "ground/callstate.h"
#include "ground/clocksvc.h"
#include "support/phase.h"
#include "timesource/unit/unit.h"
#include "world.h"

namespace {

// The errors of the passes the console shows, seconds (positive: fast).
std::vector<double> passes(const std::string& c) {
  std::vector<double> v;
  for (size_t i = c.find(" PC is "); i != std::string::npos; i = c.find(" PC is ", i + 1)) {
    const double d = std::atof(c.c_str() + i + 15);
    v.push_back(c.compare(i, 15, " PC is slow by ") == 0 ? -d : d);
  }
  return v;
}

// The loop run directly on a wired unit with these options, from a first setting that left
// the PC d_pcerror off.
sim::record loop(sim::options o, double d_pcerror, const std::vector<std::string>& args) {
  o.far = sim::farend::direct;
  o.line_delay_ms = 20;
  o.pc_error_s = d_pcerror;
  o.call_cost_us = 10;
  std::vector<std::string> argv = {"zavtime", "/D"};
  argv.insert(argv.end(), args.begin(), args.end());
  return sim::runfn(
      o,
      [] {
        callstate cs;
        cs.d_loopdelay = 0.020 + 10.0 / 300;
        cs.d_linedelay = cs.d_loopdelay;
        cs.ul_localtime = 16000;
        cs.s_d = {2026, 12, 23};
        cs.t0 = monotonicns();
        cs.tstart = cs.t0;
        service unit(unitsource);
        support::asdriver(cs, convergenceloop(cs, unit, setter));
      },
      argv);
}

TEST(LoopWrite, TheTickCountIsWrittenOnItsInstant) {
  for (double d_pcerror : {-0.3, -0.0123, 0.2177}) {
    const sim::record r = loop(sim::options{}, d_pcerror, {"/E1", "/B", "/T20"});
    SCOPED_TRACE("PC off by " + std::to_string(d_pcerror) + "\n" + r.console);
    const std::vector<double> v = passes(r.console);
    ASSERT_GE(v.size(), 2u);
    EXPECT_NEAR(v[0], d_pcerror, 1e-4);
    EXPECT_LT(std::fabs(v[1]), 5e-5);  // the old write, rounded down to the ms, left up to 1 ms
    EXPECT_EQ(r.exitcode, 0);
  }
}

// Without /B the loop writes the DOS time at the instant its hundredth is the true time, as the
// first setting does: a write cut to the hundredth below would leave the PC up to 10 ms slow.
// The PC ends the second pass right, whatever the hundredths of its error.
TEST(LoopWrite, TheDosTimeLandsOnItsHundredth) {
  for (double d_pcerror : {-0.3, -0.0123, 0.2177, 0.0149}) {
    const sim::record r = loop(sim::options{}, d_pcerror, {"/E1", "/T20"});
    SCOPED_TRACE("PC off by " + std::to_string(d_pcerror) + "\n" + r.console);
    const std::vector<double> v = passes(r.console);
    ASSERT_GE(v.size(), 2u);
    EXPECT_NEAR(v[0], d_pcerror, 1e-4);
    EXPECT_LT(std::fabs(v[1]), 1e-4);
    EXPECT_LT(std::fabs(r.true_error_s), 2e-4);
    EXPECT_EQ(r.exitcode, 0);
    for (const sim::clockwrite& w : r.writes) EXPECT_NE(w.kind, sim::clockwrite::ticks);
  }
}

// A pass held up between its tick boundary and its write (here by its own console line, as a
// terminal stopped with Ctrl-S holds it) writes nothing: a count taken at the boundary and
// written 5 s later would step the clock 5 s back. The next pass measures the same error again.
TEST(LoopWrite, APassHeldUpBeforeItsWriteWritesNothing) {
  for (double d_pcerror : {-0.3, 0.2177}) {
    sim::options o;
    o.console_stall_text = " PC is ";
    o.console_stall_s = 5.0;
    const sim::record r = loop(o, d_pcerror, {"/E10", "/B", "/T30"});
    SCOPED_TRACE("PC off by " + std::to_string(d_pcerror) + "\n" + r.console);
    const std::vector<double> v = passes(r.console);
    ASSERT_GE(v.size(), 3u);
    EXPECT_NE(r.console.find(" Clock write held up 4.9"), std::string::npos);
    EXPECT_NEAR(v[0], d_pcerror, 1e-3);
    EXPECT_NEAR(v[1], d_pcerror, 1e-3);  // nothing was written: the same error again
    EXPECT_LT(std::fabs(v[2]), 1e-3);
    EXPECT_LT(std::fabs(r.true_error_s), 0.01);
    EXPECT_EQ(r.exitcode, 0);
    EXPECT_NE(r.console.find("Time precision"), std::string::npos);
  }
}

}  // namespace
