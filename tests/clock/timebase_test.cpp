// Time-outs and the call's duration against a PC clock that jumps under the program: its local
// reading at a change of the host's zone, someone else's step of the clock (an NTP daemon), and
// the calendar seconds passing 2^31 in 2038. Each run is compared with the same run on a quiet
// clock: it ends at the same virtual time, and the duration it reports is the real time it took.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include "support/testutil.h"
#include "world.h"

namespace {

constexpr double d_2038 = 2147483648.0;  // 2038-01-19 03:14:08 UTC, 2^31 seconds

struct basecase {
  const char* name;
  std::function<void(sim::options&)> world;  // the quiet world of the run
  std::vector<std::string> args;
  std::function<void(sim::options&)> jump;  // what the clock does under the program
};

// A modem whose dial gets no result: the dial's 60 s time-out ends it.
void silentdial(sim::options& o) { o.modem.outcomes = {sim::dial::silence}; }

// The unit wired direct, the PC 3.2 s fast.
void direct(sim::options& o) {
  o.far = sim::farend::direct;
  o.pc_error_s = 3.2;
}

// The host's zone changes 20 s into the call: an hour back (autumn) or on (spring).
std::function<void(sim::options&)> zonechange(int32_t before, int32_t after) {
  return [before, after](sim::options& o) {
    o.local_offset_s = before;
    o.local_offset_after_s = after;
    o.zone_change_utc = o.start_epoch + o.pc_error_s + 20.0;
    o.pc_error_s += before;  // the same PC, read in its zone
  };
}

// Someone steps the PC clock by `by` seconds at virtual second `at`.
std::function<void(sim::options&)> steppedby(double at, double by) {
  return [at, by](sim::options& o) { o.clock_steps = {{at, by}}; };
}

// The call starts `before` seconds ahead of 2038-01-19 03:14:08 UTC.
std::function<void(sim::options&)> before2038(double before) {
  return [before](sim::options& o) { o.start_epoch = d_2038 - before; };
}

const basecase basecases[] = {
    {"silent dial, zone an hour back", silentdial, {"zavtime", "0123"}, zonechange(7200, 3600)},
    {"silent dial, zone an hour on", silentdial, {"zavtime", "0123"}, zonechange(3600, 7200)},
    {"silent dial across 2038", silentdial, {"zavtime", "0123"}, before2038(30)},
    {"feed (/N), clock stepped back 90 s",
     direct,
     {"zavtime", "/D", "/N0", "/T20"},
     steppedby(25, -90)},
    {"feed (/N), clock stepped on 90 s",
     direct,
     {"zavtime", "/D", "/N0", "/T20"},
     steppedby(25, 90)},
    {"loop, clock stepped back 90 s",
     direct,
     {"zavtime", "/D", "/E0", "/T20", "/B"},
     steppedby(25, -90)},
    {"loop, clock stepped on 90 s",
     direct,
     {"zavtime", "/D", "/E0", "/T20", "/B"},
     steppedby(25, 90)},
    {"loop across 2038", direct, {"zavtime", "/D", "/E0", "/T20", "/B"}, before2038(20)},
};

TEST(TimeBase, TimeOutsAndDurationRunOnRealTime) {
  for (const basecase& c : basecases) {
    sim::options o;
    o.limit_s = 600;
    c.world(o);
    const sim::record quiet = sim::run(o, c.args);
    c.jump(o);
    const sim::record r = sim::run(o, c.args);
    SCOPED_TRACE(std::string(c.name) + ", seed " + std::to_string(r.seed) + "\n" + r.console);
    ASSERT_FALSE(quiet.limit_hit) << quiet.console;
    EXPECT_FALSE(r.limit_hit);
    EXPECT_EQ(r.exitcode, quiet.exitcode);
    EXPECT_NEAR(r.end_s, quiet.end_s, 1.5);
    // the duration: the real time from the port's opening to the hang-up, plus 7 s
    const std::optional<double> d_duration = support::callduration(r.console);
    ASSERT_EQ(d_duration.has_value(), support::callduration(quiet.console).has_value());
    if (d_duration) {
      EXPECT_NEAR(*d_duration, r.end_s - 2.0 + 7.0, 1.5);
    }
  }
}

}  // namespace
