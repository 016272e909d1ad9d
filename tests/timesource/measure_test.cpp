// Loop-delay measurement: one run's figure from the two stamps, noise dropped, the echo's time
// limit; the runs' average, their agreement (a garbled echo and a late "$" repeated, runs that
// never agree ending the call), a failed run ending the program, and a real line's figure.
#include <gtest/gtest.h>

#include <cmath>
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

constexpr double char_s = 10.0 / 300.0;         // one character at 300 baud
constexpr double pause_s = 2 * char_s + 0.020;  // from the "L" to the "$" of a run
constexpr double flush_s = 0.25;                // the discard before the first run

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

// The echoes of runs in a row: run k's echo x_k seconds after its "$" (0: none), times chained
// from the end of the previous run; with `garbled`, the first run's echo comes as an "x" and a
// late "$" follows it at that x_0.
support::script chained(const std::vector<double>& x, bool garbled = false) {
  support::script script;
  double d_queued = flush_s + pause_s;
  for (size_t k = 0; k < x.size(); ++k) {
    if (x[k] <= 0) break;
    if (k == 0 && garbled) script.push_back({d_queued + 0.0933, "x"});
    script.push_back({d_queued + x[k], "$"});
    d_queued += x[k] + pause_s;
  }
  return script;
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

TEST(Measure, TwelveRunsAverage) {
  callstate cs;
  const sim::record r = runloopdelay(chained(std::vector<double>(20, 0.1)), cs);
  EXPECT_EQ(r.exitcode, -1) << "seed " << r.seed;
  EXPECT_NEAR(cs.d_loopdelay, 0.05, 1e-4);    // the chain ignores microseconds of calls
  EXPECT_EQ(cs.d_linedelay, cs.d_loopdelay);  // no counting bias to remove
  EXPECT_EQ(r.console,
            " Measuring Loop Delay ############ Loopdelay is  0.050 seconds"
            "                \n");
  std::string twelve;
  for (int i = 0; i < 12; ++i) twelve += "L\r$";
  EXPECT_EQ(r.sent, twelve);
}

TEST(Measure, ALongLineTakesFewerRunsWithinTheBudget) {
  callstate cs;
  const sim::record r = runloopdelay(chained(std::vector<double>(20, 0.6)), cs);
  EXPECT_EQ(r.exitcode, -1) << "seed " << r.seed;
  EXPECT_NEAR(cs.d_loopdelay, 0.3, 1e-4);
  EXPECT_EQ(support::count(r.sent, "L\r$"), 4u);  // the fourth begins within 2.5 s
}

// A garbled echo followed by a late "$" on a 40 ms line: that run is 0.2 s one way, the others
// 73 ms (the line and a character). Averaged in, the clock would end 40 ms fast.
TEST(Measure, ARunThatDisagreesIsRepeated) {
  std::vector<double> x(20, 2 * (0.040 + char_s));
  x[0] = 0.4;
  callstate cs;
  const sim::record r = runloopdelay(chained(x, true), cs);
  EXPECT_EQ(r.exitcode, -1) << "seed " << r.seed;
  EXPECT_NEAR(cs.d_loopdelay, 0.040 + char_s, 1e-4);
  EXPECT_EQ(r.console.find("disagree"), std::string::npos);
}

TEST(Measure, RunsThatNeverAgreeEndTheCall) {
  std::vector<double> x;
  for (int k = 0; k < 40; ++k) x.push_back(0.1 + 0.15 * (k % 3));  // 50, 125, 200 ms one way
  callstate cs;
  const sim::record r = runloopdelay(chained(x), cs);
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
      runloopdelay(chained(std::vector<double>(20, 0.1)), cs, {"zavtime", "/D", "/S"});
  EXPECT_EQ(r.console, "");
}

TEST(Measure, FailureInTheThirdRunEndsTheProgram) {
  for (const char* c_mode : {"", "/S"}) {  // "": no option, output stays verbose
    callstate cs;
    const sim::record r = runloopdelay(chained({0.1, 0.104, 0}), cs, {"zavtime", "/D", c_mode});
    SCOPED_TRACE(std::string(c_mode) + " seed " + std::to_string(r.seed));
    EXPECT_EQ(r.exitcode, 1);
    const std::string lost = "\n Connection lost while measuring loop time \n";
    const std::string shown =
        std::string(c_mode).empty() ? " Measuring Loop Delay ###" + lost : lost;
    EXPECT_EQ(r.console.substr(0, shown.size()), shown);
    EXPECT_NE(r.console.find("Terminating -  Call duration"), std::string::npos);
  }
}

// The wired unit on a 20 ms line with +-2 ms of jitter: the figure is the line and one
// character, within a fraction of a millisecond.
TEST(Measure, ARealLinesFigure) {
  for (uint64_t seed = 1; seed <= 20; ++seed) {
    sim::options o;
    o.seed = seed;
    o.far = sim::farend::direct;
    o.line_delay_ms = 20;
    o.line_jitter_ms = 2;
    callstate cs;
    sim::runfn(o, [&] { loopdelayasdriver(cs); }, {"zavtime", "/D"});
    EXPECT_NEAR(cs.d_loopdelay, 0.020 + char_s, 0.0007) << "seed " << seed;
  }
}

}  // namespace
