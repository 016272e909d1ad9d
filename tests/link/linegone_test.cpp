// Whole runs in the simulated world whose line goes away: the port's device at some phase of
// the call (a USB modem pulled out), or the far end's carrier in the convergence loop. Each ends
// within seconds with exit code 1 and the reason on stderr, without the messages of a silent
// unit and without a hang-up on a line that is gone; a normal hang-up's lost carrier is no
// failure. The moments are taken from a run in the same world that keeps its line.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "support/testutil.h"
#include "world.h"

namespace {

using support::count;

sim::options world() {
  sim::options o;
  o.seed = 5;
  o.pc_error_s = -5;
  return o;
}

const std::vector<std::string> args{"zavtime", "/E0", "/T40", "5551234"};

// The moment the k-th character `c` (from 1) arrived in the run r, in seconds; -1 when it did not.
double arrival(const sim::record& r, char c, int k) {
  for (const sim::rxbyte& b : r.received) {
    if (b.c == c && --k == 0) return b.at_s;
  }
  return -1;
}

// The moment the n-th time message's 11th character arrived. After the status reply, a line
// feed ends each time message (its digit-first form) and nothing else.
double midmessage(const sim::record& r, int n) {
  const double status = arrival(r, 'G', 1);
  for (size_t i = 11; i < r.received.size(); ++i) {
    const sim::rxbyte& b = r.received[i];
    if (b.at_s > status && b.c == '\n' && --n == 0) return r.received[i - 11].at_s;
  }
  return -1;
}

struct gonecase {
  const char* name;
  std::function<double(const sim::record&)> when;  // from the run that keeps its line
  bool carrier;                                    // the far end drops (else the device goes)
  bool connected;                                  // gone after the call was established
  std::vector<std::string> notshown;
};

const char* const duration = "Terminating -  Call duration";

const gonecase cases[] = {
    {"device gone while dialling",
     [](const sim::record& r) { return r.connect_s - 3; },
     false,
     false,
     {" Connection Timed Out", duration}},
    {"device gone during the status check",
     [](const sim::record& r) { return arrival(r, 'G', 1) - 0.02; },
     false,
     true,
     {" No Status Reply", " Status is"}},
    {"device gone between two loop-delay runs",
     [](const sim::record& r) { return arrival(r, '$', 1) + 0.05; },
     false,
     true,
     {" Connection lost while measuring", " Loopdelay is"}},
    {"device gone half-way through the first time message",
     [](const sim::record& r) { return midmessage(r, 1); },
     false,
     true,
     {" Unable to get Time", " PC time set"}},
    {"device gone half-way through a time message of the loop",
     [](const sim::record& r) { return midmessage(r, 3); },
     false,
     true,
     {" Main Loop Timed Out"}},
    {"carrier lost in the convergence loop",
     [](const sim::record& r) { return midmessage(r, 3) - 0.2; },
     true,
     true,
     {" Main Loop Timed Out"}},
};

TEST(LineGone, EndsWithinSecondsWithCode1) {
  const sim::record kept = sim::run(world(), args);
  ASSERT_EQ(kept.exitcode, 0);
  EXPECT_EQ(kept.errors, "");  // the hang-up's own loss of carrier is no failure
  EXPECT_EQ(count(kept.log, "\n"), 2u);
  for (const gonecase& c : cases) {
    sim::options o = world();
    const double gone = c.when(kept);
    ASSERT_GT(gone, 0) << c.name;
    (c.carrier ? o.unit.drops_line_at_s : o.device_gone_s) = gone;
    const sim::record r = sim::run(o, args);
    SCOPED_TRACE(std::string(c.name) + " at " + std::to_string(gone) + " s, seed " +
                 std::to_string(r.seed) + "\n" + r.console);
    EXPECT_EQ(r.exitcode, 1);
    EXPECT_EQ(count(support::beforereason(r.errors),
                    c.carrier ? "the line went away (carrier lost)" : "the device went away"),
              1u)
        << r.errors;
    EXPECT_EQ(r.sent.find("HU"), std::string::npos);  // nothing to hang up
    for (const std::string& s : c.notshown) EXPECT_EQ(r.console.find(s), std::string::npos) << s;
    if (c.connected) {
      EXPECT_NE(r.console.find(duration), std::string::npos);
      EXPECT_GT(r.end_s - gone, 2.0);  // the tidy exit's final wait
      EXPECT_LT(r.end_s - gone, 3.5);
      EXPECT_NE(r.log.find(" linegone "), std::string::npos) << r.log;
    } else {
      EXPECT_LT(r.end_s - gone, 1.5);  // at the next pass of the modem wait
      // the port was opened: a line without a duration
      EXPECT_NE(r.log.find(" linegone       -    1 unit    COM1 -\n"), std::string::npos) << r.log;
    }
  }
}

}  // namespace
