// The simulated PC clock: start error and drift, the tick count and its phase after a write,
// the DOS date and time with their refusals, and the record of every write.
#include <gtest/gtest.h>

#include <cmath>

#include "ground/clocksvc.h"
#include "world.h"

namespace {

constexpr double y2k = 946684800.0;  // 2000-01-01 00:00:00

sim::options at(double epoch, double pc_error = 0, double ppm = 0) {
  sim::options o;
  o.far = sim::farend::script;
  o.start_epoch = epoch;
  o.pc_error_s = pc_error;
  o.pc_drift_ppm = ppm;
  return o;
}

// Spins on the tick count until it changes; returns the virtual time of the change.
double next_tick_change() {
  const uint32_t t = getticks();
  while (getticks() == t) {
  }
  return sim::now_s();
}

TEST(PcClock, StartsAtItsErrorAndDrifts) {
  uint32_t t0 = 0, t1 = 0;
  int32_t c0 = 0, c1 = 0;
  dosdate d{};
  double x = 0;
  sim::runfn(at(y2k + 12 * 3600 + 0.5, 30.25, 100), [&] {
    t0 = getticks();
    c0 = caltime();
    getdosdate(&d);
    delay(1000000);  // 1000 s at 100 ppm: the PC gains 0.1 s
    x = sim::pcticks_exact();
    t1 = getticks();
    c1 = caltime();
  });
  EXPECT_EQ(t0, static_cast<uint32_t>(std::floor((12 * 3600 + 30.75) * gd_tickspersec)));
  EXPECT_EQ(c0, static_cast<int32_t>(y2k) + 12 * 3600 + 30);
  EXPECT_EQ(d.year, 2000);
  EXPECT_EQ(d.month, 1);
  EXPECT_EQ(d.day, 1);
  EXPECT_NEAR(x / gd_tickspersec, 12 * 3600 + 30.75 + 1000.1, 1e-5);
  EXPECT_EQ(t1, static_cast<uint32_t>(std::floor(x)));
  EXPECT_EQ(c1, static_cast<int32_t>(y2k) + 12 * 3600 + 30 + 1000);
}

// A write of the tick count starts that tick at the instant of the write: the count changes
// one tick period (86400/1573040 s) later, whatever the phase before.
TEST(PcClock, TickPhaseRestartsAtASetticks) {
  for (double phase : {0.0, 0.013, 0.054}) {
    uint32_t read = 0;
    double written = 0, change = 0, exact = 0;
    sim::runfn(at(y2k + 3600 + phase), [&] {
      setticks(700);
      written = sim::now_s();
      exact = sim::pcticks_exact();
      read = getticks();
      change = next_tick_change();
    });
    SCOPED_TRACE("phase " + std::to_string(phase));
    EXPECT_DOUBLE_EQ(exact, 700.0);
    EXPECT_EQ(read, 700u);
    EXPECT_NEAR(change - written, 1 / gd_tickspersec, 10e-6);
  }
}

TEST(PcClock, SetticksOfADayOrMoreRunsIntoTheNextDay) {
  uint32_t t = 0;
  dosdate d{};
  sim::record r = sim::runfn(at(y2k + 86000), [&] {
    setticks(ul_ticksperday + 10);
    t = getticks();
    getdosdate(&d);
  });
  EXPECT_EQ(t, 10u);
  EXPECT_EQ(d.day, 2);
  ASSERT_EQ(r.writes.size(), 1u);
  EXPECT_EQ(r.writes[0].kind, sim::clockwrite::ticks);
  EXPECT_EQ(r.writes[0].tickvalue, 1573050u);
}

struct timecase {
  dostime t;
  bool refused;
  uint32_t ticks;  // read right after
  int32_t sod;     // caltime's seconds of day right after
};

TEST(PcClock, SetdostimeToTheHundredthAndItsRefusal) {
  const timecase cases[] = {
      {{12, 0, 0, 0}, false, 786520, 43200}, {{0, 0, 0, 5}, false, 0, 0},
      {{0, 0, 1, 0}, false, 18, 1},          {{23, 59, 59, 99}, false, 1573039, 86399},
      {{24, 0, 0, 0}, true, 65543, 3600},  // refused: stays at 01:00:00
      {{1, 60, 0, 0}, true, 65543, 3600},
  };
  for (const timecase& c : cases) {
    uint32_t t = 0;
    int32_t cal = 0;
    sim::record r = sim::runfn(at(y2k + 3600), [&] {
      setdostime(&c.t);
      t = getticks();
      cal = caltime();
    });
    SCOPED_TRACE(std::to_string(c.t.hour) + ":" + std::to_string(c.t.minute) + ":" +
                 std::to_string(c.t.second) + "." + std::to_string(c.t.hundredths));
    EXPECT_EQ(t, c.ticks);
    EXPECT_EQ(cal - static_cast<int32_t>(y2k), c.sod);
    ASSERT_EQ(r.writes.size(), 1u);
    EXPECT_EQ(r.writes[0].kind, sim::clockwrite::time);
    EXPECT_EQ(r.writes[0].refused, c.refused);
    EXPECT_EQ(r.writes[0].t.hour, c.t.hour);
  }
}

TEST(PcClock, SetdosdateKeepsTheTimeOfDayAndRefusesWhatDosCannotHold) {
  const struct {
    dosdate d;
    bool refused;
  } cases[] = {
      {{2024, 2, 29}, false}, {{1980, 1, 1}, false}, {{2099, 12, 31}, false}, {{2023, 2, 29}, true},
      {{1979, 12, 31}, true}, {{2100, 1, 1}, true},  {{2024, 13, 1}, true},   {{2024, 4, 0}, true},
  };
  for (const auto& c : cases) {
    dosdate got{};
    uint32_t t = 0;
    sim::record r = sim::runfn(at(y2k + 3600), [&] {
      delay(2000);
      setdosdate(&c.d);
      getdosdate(&got);
      t = getticks();
    });
    SCOPED_TRACE(std::to_string(c.d.year) + "-" + std::to_string(c.d.month) + "-" +
                 std::to_string(c.d.day));
    const dosdate want = c.refused ? dosdate{2000, 1, 1} : c.d;
    EXPECT_EQ(got.year, want.year);
    EXPECT_EQ(got.month, want.month);
    EXPECT_EQ(got.day, want.day);
    EXPECT_EQ(t, static_cast<uint32_t>(std::floor(3602 * gd_tickspersec)));
    ASSERT_EQ(r.writes.size(), 1u);
    EXPECT_EQ(r.writes[0].refused, c.refused);
    EXPECT_NEAR(r.writes[0].at_s, 2.0, 1e-4);
  }
}

// The record's true error: PC minus (unit clock + time-zone offset) at the end of the run.
TEST(PcClock, TrueErrorAtTheEnd) {
  sim::options o = at(y2k, 2.5);
  o.unit.clock_offset_s = 0.75;
  sim::record r = sim::runfn(o, [] { delay(10000); });
  EXPECT_NEAR(r.true_error_s, 1.75, 1e-6);
  r = sim::runfn(o, [] { delay(10000); }, {"zavtime", "/+1", "0123"});
  EXPECT_NEAR(r.true_error_s, 1.75 - 3600, 1e-6);
}

// The host's zone changes an hour on at 00:00:10 UTC: the PC's local reading jumps with it, and
// a time written after the change is taken in the new zone; a PC kept in UTC reads on evenly.
TEST(PcClock, AZoneChangeJumpsTheLocalReadingOnly) {
  sim::options o = at(y2k + 3600);  // 01:00 local, 00:00 UTC
  o.local_offset_s = 3600;
  o.local_offset_after_s = 7200;
  o.zone_change_utc = y2k + 10;
  for (bool utc : {false, true}) {
    double before = 0, after = 0, written = 0;
    int32_t zone_before = 0, zone_after = 0;
    sim::runfn(o, [&] {
      if (utc) clockutc();
      delay(5000);
      before = getticks() / gd_tickspersec;
      zone_before = localoffset();
      delay(10000);
      after = getticks() / gd_tickspersec;
      zone_after = localoffset();
      const dostime t{utc ? uint8_t{0} : uint8_t{2}, 0, 30, 0};
      setdostime(&t);
      delay(1000);
      written = getticks() / gd_tickspersec;
    });
    SCOPED_TRACE(utc ? "kept in UTC" : "local");
    const double zone = utc ? 0 : 3600;
    EXPECT_NEAR(before, zone + 5, 0.06);
    EXPECT_NEAR(after, 2 * zone + 15, 0.06);
    EXPECT_NEAR(written, 2 * zone + 31, 0.06);
    EXPECT_EQ(zone_before, 3600);
    EXPECT_EQ(zone_after, 7200);
  }
}

}  // namespace
