// Loop-delay measurement: one run's figure from the two stamps, noise dropped, the echo's time
// limit; the train of runs on a wired unit (its figure over every receive path, how many runs
// /E asks for), runs that never agree ending the call, a lost echo ending the program, and a
// real line's figure.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <string>
#include <utility>
#include <vector>

#include "ground/callstate.h"
#include "support/phase.h"
#include "support/simtest.h"
#include "support/testutil.h"
#include "timesource/unit/unit.h"
#include "world.h"

namespace {

constexpr double char_s = 10.0 / 300.0;    // one character at 300 baud
constexpr double pause_s = 2.25 * char_s;  // from the "L" to the "$" of a first run
constexpr double flush_s = 0.25;           // the discard before the first run

// A run's figure for an echo that arrives x seconds after its "$" was queued: the "$" takes one
// character time to leave, the echo one to arrive; one way is the line and one character.
double oneway(double x) { return x / 2.0; }

struct onerun {
  const char* name;
  std::vector<std::pair<double, std::string>> script;  // times relative to the "$" queued
  int result;
  double d_d;  // -1: not checked
};

TEST(Measure, OneRun) {
  std::vector<std::pair<double, std::string>> noise;
  for (int i = 0; i < 200; ++i) noise.push_back({0.01 * i, "x"});
  std::vector<std::pair<double, std::string>> noisy = noise;
  noisy.push_back({0.3, "$"});

  const onerun runs[] = {
      {"an echo 100 ms after the $", {{0.1, "$"}}, 0, oneway(0.1)},
      {"an echo on a wire at 300 baud", {{2 * char_s, "$"}}, 0, char_s},
      {"noise before the echo is dropped", noisy, 0, oneway(0.3)},
      {"a $ before the run's own is dropped", {{-0.05, "$"}, {0.2, "$"}}, 0, oneway(0.2)},
      {"noise and no echo", noise, 1, -1},
      {"no echo: fails after 4 s", {}, 1, -1},
  };
  for (const onerun& c : runs) {
    const double d_sent = pause_s;  // the body starts at 0
    std::vector<std::pair<double, std::string>> script;
    for (const auto& [t, s] : c.script) script.push_back({d_sent + t, s});
    int i_r = -1;
    double d_d = -1;
    double d_end = 0;
    const sim::record r = sim::runfn(support::scripted(script), [&] {
      i_r = measure(d_d);
      d_end = sim::now_s();
    });
    SCOPED_TRACE(std::string(c.name) + " seed " + std::to_string(r.seed));
    EXPECT_EQ(i_r, c.result);
    if (c.d_d >= 0) {
      EXPECT_NEAR(d_d, c.d_d, 1e-5);
    }
    EXPECT_EQ(r.sent, "L\r$");
    if (c.result == 1) {
      EXPECT_NEAR(d_end, d_sent + 4.0, 0.001);
    }
  }
}

// loopdelay as the driver runs it: its figure kept in cs, its end taken.
void loopdelayasdriver(callstate& cs) {
  const delayresult d = loopdelay();
  storedelay(cs, d.d);
  support::asdriver(cs, d.r);
}

// loopdelay in a scripted world; cs's figure and the record.
sim::record runloopdelay(const support::script& script, callstate& cs,
                         std::vector<std::string> args = {"zavtime", "/D"}) {
  return sim::runfn(
      support::scripted(script), [&] { loopdelayasdriver(cs); }, args);
}

// A wired unit on a line of d_ms each way, jitter j_ms, the receive path rx; no jitter: the
// figure is exact.
sim::options wired(double d_ms, double j_ms = 0.0, sim::rxpathopts rx = {}, uint64_t seed = 1) {
  sim::options o;
  o.seed = seed;
  o.far = sim::farend::direct;
  o.line_delay_ms = d_ms;
  o.line_jitter_ms = j_ms;
  o.rx = rx;
  return o;
}

TEST(Measure, RunsOfAQuietLineAverage) {
  callstate cs;
  const sim::record r = sim::runfn(wired(20), [&] { loopdelayasdriver(cs); }, {"zavtime", "/D"});
  EXPECT_EQ(r.exitcode, -1) << "seed " << r.seed;
  EXPECT_NEAR(cs.d_loopdelay, 0.020 + char_s, 1e-4);
  EXPECT_EQ(cs.d_linedelay, cs.d_loopdelay);  // no counting bias to remove
  const size_t runs = support::count(r.sent, "L\r$");
  EXPECT_GE(runs, 2u);
  EXPECT_EQ(r.sent, [&] {
    std::string all;
    for (size_t i = 0; i < runs; ++i) all += "L\r$";
    return all;
  }());
  EXPECT_EQ(r.console, " Measuring Loop Delay " + std::string(runs, '#') +
                           " Loopdelay is  0.053 seconds                \n");
}

// Receive paths that hand bytes over late and in bursts, which the program cannot change: the
// figure is the line's and a character all the same at 20 +- 2 ms, within a millisecond where
// a FIFO's trigger stamps an echo on its arrival; an adapter's timer leaves each echo up to
// 16 ms late, and the envelope of the runs takes most of that off.
TEST(Measure, EveryReceivePathGivesTheLinesFigure) {
  struct pathcase {
    const char* name;
    sim::rxkind kind;
    int trigger;
    double timer_ms;
    double within_s;
    const char* timeout;
  };
  const pathcase paths[] = {
      {"at once", sim::rxkind::direct, 8, 16, 0.001, "/T50"},
      {"FIFO, trigger 8", sim::rxkind::fifo, 8, 16, 0.001, "/T50"},
      {"FIFO, trigger 14", sim::rxkind::fifo, 14, 16, 0.001, "/T50"},
      // a budget too short for the trigger to fill: the runs go on until it has
      {"FIFO, trigger 14, /T5", sim::rxkind::fifo, 14, 16, 0.0015, "/T5"},
      {"USB, 16 ms timer", sim::rxkind::usb, 8, 16, 0.002, "/T50"},
  };
  for (const pathcase& p : paths) {
    for (uint64_t seed = 1; seed <= 20; ++seed) {
      sim::rxpathopts rx;
      rx.kind = p.kind;
      rx.fifo_trigger = p.trigger;
      rx.usb_timer_ms = p.timer_ms;
      callstate cs;
      const sim::record r = sim::runfn(wired(20, 2, rx, seed), [&] { loopdelayasdriver(cs); },
                                       {"zavtime", "/D", "/E5"});
      SCOPED_TRACE(std::string(p.name) + " seed " + std::to_string(seed));
      EXPECT_EQ(r.exitcode, -1) << r.console;
      EXPECT_NEAR(cs.d_loopdelay, 0.020 + char_s, p.within_s);
    }
  }
}

// A coarse /E stops as soon as the delay is known well enough for it; a fine one takes more
// runs, within its share of /T (7.5 s of /T50, about 64 runs); a quiet line needs fewer.
TEST(Measure, TheAccuracyAskedForDecidesTheRuns) {
  struct runscase {
    const char* accuracy;
    double jitter_ms;
    size_t least, most;
  };
  const runscase cases[] = {
      {"/E50", 0, 2, 10},
      {"/E50", 2, 2, 24},
      {"/E5", 2, 8, 40},
      {"/E1", 2, 50, 70},
  };
  size_t before = 0;
  for (const runscase& c : cases) {
    callstate cs;
    const sim::record r = sim::runfn(wired(20, c.jitter_ms), [&] { loopdelayasdriver(cs); },
                                     {"zavtime", "/D", c.accuracy});
    SCOPED_TRACE(std::string(c.accuracy) + " jitter " + std::to_string(c.jitter_ms) + " seed " +
                 std::to_string(r.seed));
    const size_t runs = support::count(r.sent, "L\r$");
    EXPECT_GE(runs, c.least);
    EXPECT_LE(runs, c.most);
    EXPECT_GE(runs, before);  // each case asks at least as much as the one before
    EXPECT_NEAR(cs.d_loopdelay, 0.020 + char_s, 0.001);
    before = runs;
  }
}

// At the default /E a call that sets the clock takes the least runs; a measurement that is the
// product (/Q shows it, /N feeds it) takes as many as a fine /E.
TEST(Measure, AMeasurementIsWantedFineAtACoarseAccuracy) {
  const struct {
    std::vector<std::string> args;
    size_t least, most;
  } cases[] = {
      {{"zavtime", "/D"}, 2, 3},
      {{"zavtime", "/D", "/Q"}, 8, 40},
      {{"zavtime", "/D", "/N"}, 8, 40},
  };
  for (const auto& c : cases) {
    callstate cs;
    const sim::record r = sim::runfn(
        wired(20, 2), [&] { loopdelayasdriver(cs); }, c.args);
    SCOPED_TRACE(c.args.back() + " seed " + std::to_string(r.seed));
    const size_t runs = support::count(r.sent, "L\r$");
    EXPECT_GE(runs, c.least);
    EXPECT_LE(runs, c.most);
  }
}

// Echoes that come ever later than their runs form no envelope: the runs never agree.
TEST(Measure, RunsThatNeverAgreeEndTheCall) {
  support::script script;
  for (int k = 0; k < 80; ++k) script.push_back({0.4 + 0.15 * k, "$"});
  callstate cs;
  const sim::record r = runloopdelay(script, cs);
  EXPECT_EQ(r.exitcode, 1) << "seed " << r.seed;
  EXPECT_TRUE(
      support::inorder(r.console, {" Measuring Loop Delay #", "\n Loop delay runs disagree \n",
                                   "Terminating -  Call duration"}))
      << r.console;
  EXPECT_EQ(r.console.find("Loopdelay is"), std::string::npos);
  EXPECT_NE(r.log.find(" nodelay "), std::string::npos) << r.log;
}

TEST(Measure, ShortOutputPrintsNothing) {
  callstate cs;
  const sim::record r =
      sim::runfn(wired(20), [&] { loopdelayasdriver(cs); }, {"zavtime", "/D", "/S"});
  EXPECT_EQ(r.console, "");
}

// Two echoes come, then none: the train's last run has no echo.
TEST(Measure, AnEchoThatNeverComesEndsTheProgram) {
  for (const char* c_mode : {"", "/S"}) {  // "": no option, output stays verbose
    callstate cs;
    const sim::record r = runloopdelay({{0.45, "$"}, {0.56, "$"}}, cs, {"zavtime", "/D", c_mode});
    SCOPED_TRACE(std::string(c_mode) + " seed " + std::to_string(r.seed));
    EXPECT_EQ(r.exitcode, 1);
    const std::string lost = "\n Connection lost while measuring loop time \n";
    const std::string shown = std::string(c_mode).empty() ? " Measuring Loop Delay ###" : lost;
    EXPECT_EQ(r.console.substr(0, shown.size()), shown);
    EXPECT_NE(r.console.find(lost), std::string::npos);
    EXPECT_NE(r.console.find("Terminating -  Call duration"), std::string::npos);
  }
}

// The wired unit on a 20 ms line with +-2 ms of jitter: the figure is the line and one
// character, within a fraction of a millisecond at a fine /E and within a few at the default.
TEST(Measure, ARealLinesFigure) {
  const struct {
    const char* accuracy;
    double within_s;
  } cases[] = {{"/E5", 0.0007}, {"/E500", 0.003}};
  for (const auto& c : cases) {
    for (uint64_t seed = 1; seed <= 20; ++seed) {
      sim::options o;
      o.seed = seed;
      o.far = sim::farend::direct;
      o.line_delay_ms = 20;
      o.line_jitter_ms = 2;
      callstate cs;
      sim::runfn(o, [&] { loopdelayasdriver(cs); }, {"zavtime", "/D", c.accuracy});
      EXPECT_NEAR(cs.d_loopdelay, 0.020 + char_s, c.within_s) << c.accuracy << " seed " << seed;
    }
  }
}

// A measurement, not a check (run with --gtest_also_run_disabled_tests --gtest_filter=
// '*LoopDelayErrorPerReceivePath*'): the loop delay's error and its runs over each receive path
// at 20 +- 2 ms, 100 seeds a path, at a fine and a coarse /E.
TEST(Measure, DISABLED_LoopDelayErrorPerReceivePath) {
  struct pathcase {
    const char* name;
    sim::rxkind kind;
    int trigger;
  };
  const pathcase paths[] = {{"at once", sim::rxkind::direct, 8},
                            {"FIFO 8", sim::rxkind::fifo, 8},
                            {"FIFO 14", sim::rxkind::fifo, 14},
                            {"USB 16 ms", sim::rxkind::usb, 8}};
  std::printf("  %-10s %-5s | %7s %7s | %5s\n", "path", "/E", "err50", "|err|95", "runs50");
  for (const pathcase& p : paths) {
    for (const char* e : {"/E5", "/E50"}) {
      std::vector<double> err, abserr, runs;
      for (uint64_t seed = 1; seed <= 100; ++seed) {
        sim::rxpathopts rx;
        rx.kind = p.kind;
        rx.fifo_trigger = p.trigger;
        callstate cs;
        const sim::record r = sim::runfn(wired(20, 2, rx, seed), [&] { loopdelayasdriver(cs); },
                                         {"zavtime", "/D", e});
        err.push_back(cs.d_loopdelay - (0.020 + char_s));
        abserr.push_back(std::fabs(err.back()));
        runs.push_back(static_cast<double>(support::count(r.sent, "L\r$")));
      }
      std::printf("  %-10s %-5s | %7.2f %7.2f | %5.0f\n", p.name, e,
                  1e3 * support::percentile(err, 0.5), 1e3 * support::percentile(abserr, 0.95),
                  support::percentile(runs, 0.5));
    }
  }
}

}  // namespace
