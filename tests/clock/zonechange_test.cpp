// Whole calls to the services that send UTC while the host's zone changes to or from summer
// time: the PC is read and set in UTC, so the change moves nothing; the call ends right, its
// duration is the real time it took, and the console says the change happened.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "support/testutil.h"
#include "world.h"

namespace {

struct zonecase {
  const char* name;
  sim::service svc;
  double change_utc;  // the zone's change, UTC seconds since 1970
  int32_t before_s, after_s;
  const char* said;  // the console's note of the change
};

const zonecase zonecases[] = {
    {"European code, autumn (Berlin)", sim::service::euro, 1792890000.0, 7200, 3600,
     " The local time changed from UTC+02:00 to UTC+01:00 during the call"},
    {"European code, spring (Berlin)", sim::service::euro, 1806195600.0, 3600, 7200,
     " The local time changed from UTC+01:00 to UTC+02:00 during the call"},
    {"ACTS, autumn (New York)", sim::service::acts, 1793512800.0, -14400, -18000,
     " The local time changed from UTC-04:00 to UTC-05:00 during the call"},
    {"ACTS, spring (New York)", sim::service::acts, 1805007600.0, -18000, -14400,
     " The local time changed from UTC-05:00 to UTC-04:00 during the call"},
};

// The call starts 25 s before the change with the PC 3.2 s fast; the change comes while the
// convergence loop runs, which goes on to its time-out (/E0 /T30).
sim::options zoneworld(const zonecase& c, uint64_t seed) {
  sim::options o;
  o.seed = seed;
  o.far = sim::farend::direct;
  o.svc = c.svc;
  o.baud = 1200;
  o.line_delay_ms = 20.0;
  o.line_jitter_ms = 1.0;
  o.euro.advance_ms = 20.0;
  o.start_epoch = c.change_utc - 25.0;
  o.local_offset_s = c.before_s;
  o.local_offset_after_s = c.after_s;
  o.zone_change_utc = c.change_utc;
  o.pc_error_s = c.before_s + 3.2;  // the PC's local time, in the zone before the change
  return o;
}

TEST(ZoneChange, AUtcCallAcrossTheChangeEndsRightAndSaysSo) {
  for (const zonecase& c : zonecases) {
    for (uint64_t seed : {1, 2}) {
      const sim::options o = zoneworld(c, seed);
      const char* svc = c.svc == sim::service::acts ? "/Uacts" : "/Ueuro";
      const sim::record r = sim::run(o, {"zavtime", "/D", svc, "/E0", "/T30", "/B"});
      SCOPED_TRACE(std::string(c.name) + ", seed " + std::to_string(r.seed) + "\n" + r.console);
      EXPECT_EQ(r.exitcode, 0);
      EXPECT_TRUE(
          support::inorder(r.console, {" PC time set to [", c.said, " Main Loop Timed Out"}));
      EXPECT_LT(std::fabs(r.true_error_s), 0.01);
      ASSERT_GT(r.end_s, 25.0);  // the change came inside the call
      // the duration: the real time from the connection to the hang-up, plus the fixed 7 s
      const std::optional<double> d_duration = support::callduration(r.console);
      ASSERT_TRUE(d_duration);
      EXPECT_NEAR(*d_duration, r.end_s - 2.0 + 7.0, 1.5);
      // no write moved the clock by the zone's hour
      for (const sim::clockwrite& w : r.writes) EXPECT_FALSE(w.failed);
    }
  }
}

// The times and dates shown are the host's local ones, in the zone of the moment they are
// shown, though the PC is set in UTC: 00:59:35 UTC on 28 March is 01:59:35 in Berlin.
TEST(ZoneChange, TheTimeShownIsTheHostsLocalTime) {
  const zonecase& c = zonecases[1];
  const sim::record r = sim::run(zoneworld(c, 3), {"zavtime", "/D", "/Ueuro", "/E0", "/T30", "/B"});
  SCOPED_TRACE(r.console);
  EXPECT_EQ(r.exitcode, 0);
  EXPECT_TRUE(r.pc_utc);
  EXPECT_TRUE(support::inorder(r.console, {" PC Date is [28-03-2027]", " PC time set to [01:59:",
                                           " Initial correction -00:00:03.2", c.said}));
}

}  // namespace
