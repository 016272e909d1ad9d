// The PC clock's arithmetic: ticks, tick starts, DOS date and time, the host time for a target.
#include <gtest/gtest.h>

#include <cstdint>

#include "platform/pcclock_posix.h"

namespace {

using namespace pcclock;

constexpr int64_t kSec = kNsPerSec;

TEST(PcClockArithmetic, TicksOfTimeOfDay) {
  const struct {
    int64_t ns_of_day;
    uint32_t ticks;
  } cases[] = {
      {0, 0},
      {kSec, 18},                           // 18.206 ticks a second
      {3600 * kSec, 65543},                 // 65543.33
      {43200 * kSec, 786520},               // exactly half a day
      {kNsPerDay - 1, ul_ticksperday - 1},  // the last nanosecond of the day
      {kNsPerDay, 0},                       // midnight: the next day starts at 0
  };
  for (const auto& c : cases) {
    int64_t day = days_from_civil(1994, 3, 2) * kNsPerDay;
    EXPECT_EQ(ticks_of(day + c.ns_of_day), c.ticks) << c.ns_of_day;
  }
  EXPECT_EQ(ticks_of(-1), 1573039u);  // before 1970 the floor still applies
}

// How long ago the PC read a tick count with fraction: the nearest instant, so a stamp just
// before midnight seen just after it lies a moment back, not most of a day ahead.
TEST(PcClockArithmetic, SinceATickStampIsTheNearestInstant) {
  const int64_t day = days_from_civil(2026, 12, 23) * kNsPerDay;
  const struct {
    int64_t now_of_day;
    double ticks;
    int64_t since;
  } cases[] = {
      {43200 * kSec, 786520.0, 0},                                            // now
      {43201 * kSec, 786520.0, kSec},                                         // a second back
      {43200 * kSec, 786520.0 + 18.206481481481482, -kSec},                   // a second ahead
      {kSec / 2, ul_ticksperday - 1.8206481481481482, kSec / 2 + kSec / 10},  // over midnight
      {kNsPerDay - kSec / 10, 1.8206481481481482, -kSec / 5},                 // and the other way
  };
  for (const auto& c : cases) {
    EXPECT_NEAR(static_cast<double>(since_tick_ns(c.ticks, day + c.now_of_day)),
                static_cast<double>(c.since), 2.0)
        << c.now_of_day << " " << c.ticks;
  }
}

TEST(PcClockArithmetic, TickStartIsTheFirstNanosecondOfTheTick) {
  for (uint32_t t : {0u, 1u, 17u, 18u, 65543u, 786520u, 1573039u}) {
    int64_t start = tick_start_ns(t);
    EXPECT_EQ(ticks_of(start), t) << t;
    if (t > 0) {
      EXPECT_EQ(ticks_of(start - 1), t - 1) << t;
    }
  }
}

TEST(PcClockArithmetic, TicksOfADayOrMoreMoveToTheNextDay) {
  int64_t now = days_from_civil(1994, 3, 2) * kNsPerDay + 5 * kSec;
  int64_t next_day = days_from_civil(1994, 3, 3) * kNsPerDay;
  EXPECT_EQ(pc_time_for_ticks(100, now), now - 5 * kSec + tick_start_ns(100));
  EXPECT_EQ(pc_time_for_ticks(ul_ticksperday, now), next_day);
  EXPECT_EQ(pc_time_for_ticks(ul_ticksperday + 100, now), next_day + tick_start_ns(100));
}

TEST(PcClockArithmetic, DosTimeSetsTheTimeOfDayOrIsRefused) {
  int64_t day = days_from_civil(2024, 2, 29) * kNsPerDay;
  int64_t now = day + 7 * kSec;
  const struct {
    dostime t;
    bool ok;
    int64_t ns_of_day;
  } cases[] = {
      {{13, 14, 15, 16}, true, (13 * 3600 + 14 * 60 + 15) * kSec + 160000000},
      {{23, 59, 59, 99}, true, 86399 * kSec + 990000000},
      {{0, 0, 0, 0}, true, 0},
      {{24, 0, 0, 0}, false, 0},
      {{12, 60, 0, 0}, false, 0},
      {{12, 0, 60, 0}, false, 0},
      {{12, 0, 0, 100}, false, 0},
  };
  for (const auto& c : cases) {
    int64_t out = -1;
    ASSERT_EQ(pc_time_for_dostime(c.t, now, &out), c.ok) << int(c.t.hour) << ":" << int(c.t.minute);
    if (c.ok) {
      EXPECT_EQ(out, day + c.ns_of_day);
    } else {
      EXPECT_EQ(out, -1);
    }
  }
}

TEST(PcClockArithmetic, DosDateKeepsTheTimeOfDayOrIsRefused) {
  int64_t tod = 45296 * kSec + 123;  // 12:34:56 and a little
  int64_t now = days_from_civil(1994, 3, 2) * kNsPerDay + tod;
  const struct {
    dosdate d;
    bool ok;
  } cases[] = {
      {{1980, 1, 1}, true},    {{2099, 12, 31}, true}, {{2024, 2, 29}, true},
      {{1979, 12, 31}, false}, {{2100, 1, 1}, false},  {{2023, 2, 29}, false},
      {{1994, 4, 31}, false},  {{1994, 13, 1}, false}, {{1994, 0, 1}, false},
      {{1994, 1, 0}, false},
  };
  for (const auto& c : cases) {
    int64_t out = -1;
    ASSERT_EQ(pc_time_for_dosdate(c.d, now, &out), c.ok) << c.d.year << "-" << int(c.d.month);
    if (!c.ok) continue;
    EXPECT_EQ(floormod(out, kNsPerDay), tod);
    dosdate back = dosdate_of(out);
    EXPECT_EQ(back.year, c.d.year);
    EXPECT_EQ(back.month, c.d.month);
    EXPECT_EQ(back.day, c.d.day);
  }
}

TEST(PcClockArithmetic, CivilDaysRoundTrip) {
  EXPECT_EQ(days_from_civil(1970, 1, 1), 0);
  EXPECT_EQ(days_from_civil(2000, 3, 1), 11017);
  for (int64_t d = -800; d < 60000; d += 37) {
    const calendar::civil c = civil_from_days(d);
    ASSERT_EQ(days_from_civil(c.year, c.month, c.day), d);
  }
}

TEST(PcClockArithmetic, CaltimeIsWholeSecondsFloored) {
  EXPECT_EQ(caltime_of(12 * kSec + 999999999), 12);
  EXPECT_EQ(caltime_of(-1), -1);
}

// A zone one hour east of UTC that moves to two hours at host time 1000 s.
long fake_gmtoff(int64_t host_ns) { return host_ns < 1000 * kSec ? 3600 : 7200; }

TEST(PcClockArithmetic, HostTimeForATargetAllowsForAChangeOfOffset) {
  int64_t host_now = 100 * kSec;
  int64_t now_pc = host_now + 3600 * kSec;
  // Within the same offset: the plain shift.
  EXPECT_EQ(host_time_for(host_now, now_pc, now_pc + 50 * kSec, fake_gmtoff), host_now + 50 * kSec);
  // Across the change: the local reading at the result is the target.
  int64_t target = now_pc + 5000 * kSec;
  int64_t host = host_time_for(host_now, now_pc, target, fake_gmtoff);
  EXPECT_EQ(host + fake_gmtoff(host) * kSec, target);
  EXPECT_EQ(host, 1500 * kSec);  // 5000 s later by the PC, 3600 s of it from the offset
}

}  // namespace
