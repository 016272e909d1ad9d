// Loop-delay measurement: the poll count of one run and its halving, the average of three runs,
// noise, the elapsed-time test, and a failed run ending the program.
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "ground/callstate.h"
#include "support/phase.h"
#include "support/simtest.h"
#include "timesource/unit/unit.h"
#include "world.h"

namespace {

constexpr double cost_s = 3e-6;                // the world's cost of one platform call
constexpr double poll_s = 0.005 + 2 * cost_s;  // asigetc and delay(5)

// Where an echo must arrive to be taken at poll k of a run whose "$" went out at `sent`:
// half-way between polls k-1 and k.
double at_poll(double sent, int k) { return sent + (k - 1.5) * poll_s; }

// A scripted far end: only the given bytes arrive, at the given times.
sim::options scripted(support::script script) {
  sim::options o = support::scripted(std::move(script));
  o.call_cost_us = cost_s * 1e6;
  return o;
}

struct onerun {
  const char* name;
  std::vector<std::pair<double, std::string>> script;  // times relative to the "$" sent
  int result;
  double d_d;
};

TEST(Measure, OneRun) {
  std::vector<std::pair<double, std::string>> noise;
  for (int i = 0; i < 200; ++i) noise.push_back({0.01 * i, "x"});
  std::vector<std::pair<double, std::string>> noisy = noise;
  noisy.push_back({at_poll(0, 300), "$"});

  const onerun runs[] = {
      {"echo at the first poll", {{-0.001, "$"}}, 0, 0.0025},
      {"100 polls", {{at_poll(0, 100), "$"}}, 0, 0.25},
      {"noise before the echo", noisy, 0, 300 / 400.0},
      {"noise and no echo", noise, 1, 800 / 400.0},
      {"no echo: fails at the 800th poll", {}, 1, 800 / 400.0},
  };
  for (const onerun& c : runs) {
    // The run's "$" leaves after the 250 ms discard, the "L" CR and the 300 ms pause.
    const double d_sent = 0.25 + 0.3 + 4 * cost_s;
    std::vector<std::pair<double, std::string>> script;
    for (const auto& [t, s] : c.script) script.push_back({d_sent + t, s});
    int i_r = -1;
    double d_d = -1;
    double d_end = 0;
    const sim::record r = sim::runfn(scripted(script), [&] {
      i_r = measure(d_d);
      d_end = sim::now_s();
    });
    SCOPED_TRACE(std::string(c.name) + " seed " + std::to_string(r.seed));
    EXPECT_EQ(i_r, c.result);
    EXPECT_DOUBLE_EQ(d_d, c.d_d);
    EXPECT_EQ(r.sent, "L\r$");
    if (c.result == 1) {
      EXPECT_NEAR(d_end, d_sent + 800 * poll_s, 0.01);
    }
  }
}

// Three runs in a row: each one's echo placed at a poll count, times chained from the end of
// the previous run. Returns the script.
std::vector<std::pair<double, std::string>> chained(const std::vector<int>& polls) {
  std::vector<std::pair<double, std::string>> script;
  double d_start = 0;
  for (int k : polls) {
    const double d_sent = d_start + 0.25 + 0.3 + 4 * cost_s;
    if (k > 0) script.push_back({at_poll(d_sent, k), "$"});
    d_start = d_sent + (k > 0 ? k : 800) * poll_s + 10 * cost_s;
  }
  return script;
}

TEST(Measure, ThreeRunsAverage) {
  const sim::record r = sim::runfn(scripted(chained({100, 104, 102})),
                                   [] {
                                     callstate cs;
                                     loopdelay(cs);
                                     EXPECT_DOUBLE_EQ(cs.d_loopdelay, 0.255);
                                   },
                                   {"zavtime", "/D"});
  EXPECT_EQ(r.exitcode, -1) << "seed " << r.seed;
  EXPECT_EQ(r.console, " Measuring Loop Delay ### Loopdelay is  0.255 seconds                \n");
  EXPECT_EQ(r.sent, "L\r$L\r$L\r$");
}

TEST(Measure, ShortOutputPrintsNothing) {
  const sim::record r = sim::runfn(scripted(chained({100, 104, 102})),
                                   [] {
                                     callstate cs;
                                     loopdelay(cs);
                                   },
                                   {"zavtime", "/D", "/S"});
  EXPECT_EQ(r.console, "");
}

TEST(Measure, FailureInTheThirdRunEndsTheProgram) {
  for (const char* c_mode : {"/V", "/S"}) {  // /V: no such option, output stays verbose
    const sim::record r = sim::runfn(scripted(chained({100, 104, 0})),
                                     [] {
                                       callstate cs;
                                       support::asdriver(cs, loopdelay(cs));
                                       ADD_FAILURE() << "loopdelay went on";
                                     },
                                     {"zavtime", "/D", c_mode});
    SCOPED_TRACE(std::string(c_mode) + " seed " + std::to_string(r.seed));
    EXPECT_EQ(r.exitcode, 1);
    const std::string lost = "\n Connection lost while measuring loop time \n";
    const std::string shown =
        std::string(c_mode) == std::string("/V") ? " Measuring Loop Delay ###" + lost : lost;
    EXPECT_EQ(r.console.substr(0, shown.size()), shown);
    EXPECT_NE(r.console.find("Terminating -  Call duration"), std::string::npos);
  }
}

}  // namespace
