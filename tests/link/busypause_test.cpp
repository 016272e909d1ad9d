// The 30 s pause after a busy line in the simulated world: a device that goes away in it ends
// the call at once (exit code 1, the reason once on stderr, no second dial, no hang-up words),
// early, half-way and late in the pause.
#include <gtest/gtest.h>

#include <string>

#include "support/testutil.h"
#include "world.h"

namespace {

sim::options busyworld() {
  sim::options o;
  o.seed = 9;
  o.modem.outcomes = {sim::dial::busy, sim::dial::connect};
  return o;
}

const std::vector<std::string> args{"zavtime", "5551234"};

// When the BUSY reply's last character arrived; -1 when none did.
double busy_at(const sim::record& r) {
  std::string got;
  for (const sim::rxbyte& b : r.received) {
    got += b.c;
    if (got.size() >= 4 && got.compare(got.size() - 4, 4, "BUSY") == 0) return b.at_s;
  }
  return -1;
}

TEST(BusyPause, ADeviceGoneInThePauseEndsTheCallAtOnce) {
  const sim::record kept = sim::run(busyworld(), args);
  ASSERT_EQ(kept.exitcode, 0);
  ASSERT_EQ(support::count(kept.sent, "DT5551234\r"), 2u);
  const double busy = busy_at(kept);
  ASSERT_GT(busy, 0);
  // the pause begins at the pass that reads the reply, within about 2 s of its arrival
  for (double into : {3.5, 15.25, 29.1}) {
    sim::options o = busyworld();
    o.device_gone_s = busy + into;
    const sim::record r = sim::run(o, args);
    SCOPED_TRACE(std::to_string(into) + " s after BUSY, seed " + std::to_string(r.seed) + "\n" +
                 r.console);
    EXPECT_EQ(r.exitcode, 1);
    EXPECT_EQ(support::count(support::beforereason(r.errors), "the device went away"), 1u)
        << r.errors;
    EXPECT_EQ(support::count(r.sent, "DT5551234\r"), 1u);
    EXPECT_NE(r.console.find(" Press Esc to terminate \n"), std::string::npos);
    EXPECT_LT(r.end_s - o.device_gone_s, 0.05);
    EXPECT_NE(r.log.find(" linegone       -    1 unit    COM1 -\n"), std::string::npos) << r.log;
  }
}

}  // namespace
