// The status check in whole runs: the replies that let the call go on and those that end it,
// the one repeat after silence with its timing, and the hang-up on every end.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ground/callstate.h"
#include "support/phase.h"
#include "support/testutil.h"
#include "timesource/unit/unit.h"
#include "world.h"

namespace {

const char* const okline = " Checking Status  Got Status .. OK               \n";
const char* const failline = " Checking Status  No Status Reply from Time Unit : Terminating\n";
const char* const duration = " Terminating -  Call duration was approximately ";

struct statuscase {
  const char* name;
  std::string reply;  // bytes sent for each answered "S" CR
  int silences;       // "S" requests left unanswered first
  double delay_s;     // extra delay before each reply
  int tries;          // "S" CR requests sent
  bool passes;
  const char* shown;  // " Status is {..} " text on failure
};

const statuscase statuscases[] = {
    {"G", "G\r", 0, 0, 1, true, nullptr},
    {"P", "P\r", 0, 0, 1, true, nullptr},
    {"lower-case g", "g\r", 0, 0, 1, false, " Status is {g} \n"},
    {"GX taken on its first character", "GX\r", 0, 0, 1, true, nullptr},
    {"X not repeated", "X\r", 0, 0, 1, false, " Status is {X} \n"},
    {"bare CR", "\r", 0, 0, 1, false, " Status is { } \n"},
    {"silence once, then G", "G\r", 1, 0, 2, true, nullptr},
    {"silence twice", "G\r", 2, 0, 2, false, " Status is { } \n"},
    {"a unit that never answers", "G\r", 1000, 0, 2, false, " Status is { } \n"},
    {"late reply taken by the second try", "G\r", 0, 3.6, 2, true, nullptr},
};

TEST(StatusCheck, WholeRuns) {
  for (const statuscase& c : statuscases) {
    sim::options o;
    o.seed = 41;
    o.unit.status = c.reply;
    o.unit.status_silences = c.silences;
    o.unit.status_delay_s = c.delay_s;
    const sim::record r = sim::run(o, {"zavtime", "5551234"});
    SCOPED_TRACE(std::string(c.name) + " seed " + std::to_string(r.seed));
    ASSERT_GE(r.sent.size(), 3u);
    size_t n_s = 0;
    for (size_t i = r.sent.find("S\r"); i != std::string::npos; i = r.sent.find("S\r", i + 1)) {
      ++n_s;
    }
    EXPECT_EQ(n_s, static_cast<size_t>(c.tries));
    EXPECT_EQ(r.sent.substr(r.sent.size() - 3), "HU\r");  // every end hangs up, once
    EXPECT_EQ(support::count(r.sent, "HU\r"), 1u);
    if (c.passes) {
      EXPECT_NE(r.console.find(okline), std::string::npos) << r.console;
      EXPECT_NE(r.console.find(" Measuring Loop Delay "), std::string::npos);
      EXPECT_EQ(r.exitcode, 0) << r.console;
    } else {
      const std::string want = std::string(failline) + c.shown;
      EXPECT_TRUE(support::inorder(r.console, {" CONNECTED", want, duration})) << r.console;
      EXPECT_EQ(r.console.find(" Measuring Loop Delay "), std::string::npos);
      EXPECT_EQ(r.console.find("Loopdelay"), std::string::npos);
      EXPECT_EQ(r.console.find("PC time set"), std::string::npos);
      EXPECT_EQ(r.exitcode, 1);
      EXPECT_EQ(r.sent.find("L\r"), std::string::npos);  // nothing after a failed check
      EXPECT_TRUE(r.writes.empty());                     // the PC clock left alone
    }
  }
}

TEST(StatusCheck, ShortOutputFailsSilently) {
  sim::options o;
  o.unit.status = "g\r";
  const sim::record r = sim::run(o, {"zavtime", "/S", "5551234"});
  EXPECT_EQ(r.exitcode, 1) << "seed " << r.seed;
  EXPECT_EQ(r.console.find("Status"), std::string::npos) << r.console;
  EXPECT_NE(r.console.find("Terminating -  Call duration"), std::string::npos);
}

// The timing of the repeat, on a wired unit (no hang-up wait): discard 250 ms, a limit of more
// than 2 s (whole seconds), a 5000 ms pause, the second limit, then the tidy exit's 2000 ms.
TEST(StatusCheck, SilenceTwiceTakesTwoLimitsAndOnePause) {
  for (uint64_t seed = 1; seed <= 5; ++seed) {
    sim::options o;
    o.seed = seed;
    o.far = sim::farend::direct;
    o.start_epoch += 0.2 * static_cast<double>(seed);  // other phases of the whole seconds
    o.unit.status_silences = 2;
    double d_start = 0;
    const sim::record r = sim::runfn(o,
                                     [&] {
                                       callstate cs;
                                       d_start = sim::now_s();
                                       support::asdriver(cs, statuscheck());
                                     },
                                     {"zavtime", "/D"});
    SCOPED_TRACE("seed " + std::to_string(seed));
    EXPECT_EQ(r.exitcode, 1);
    EXPECT_EQ(r.sent, "S\rS\r");
    const double d_check = r.end_s - d_start - 2.0;
    const double d_discard = 3 * 10.0 / 300 + 0.020;  // until the line was quiet that long
    EXPECT_GT(d_check, d_discard + 2.0 + 5.0 + 2.0);
    EXPECT_LT(d_check, d_discard + 3.0 + 5.0 + 3.0 + 0.1);
  }
}

}  // namespace
