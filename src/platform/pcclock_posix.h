// Arithmetic of the PC clock kept over the host's clock. A PC time is a count of nanoseconds on
// a naive calendar: days since 1970-01-01 times 86400 s, plus the time of day, with no time zone
// of its own. The backends (clockbackend_posix.h) say how a PC time relates to the host's time.
#pragma once
#include <cstdint>

#include "ground/calendar.h"
#include "ground/clocksvc.h"
#include "platform/monoclock_posix.h"

namespace pcclock {

using mono::kNsPerSec;
constexpr int64_t kNsPerDay = int64_t{ul_secsperday} * kNsPerSec;

using calendar::civil_from_days;
using calendar::days_from_civil;
using calendar::floordiv;
using calendar::floormod;

// The BIOS tick count at a PC time: floor(seconds of day * 1573040 / 86400), 0..1573039.
uint32_t ticks_of(int64_t pc_ns);

// The tick count with fraction at a PC time: seconds of day * 1573040 / 86400, 0 <= t < 1573040.
double ticks_exact_of(int64_t pc_ns);

// The first nanosecond of the day at which the tick count reads `ticks` (0..1573039).
int64_t tick_start_ns(uint32_t ticks);

// The PC time that starts tick `ticks` on the day of `now_pc`; a count of a day or more moves
// to the same tick of the following day(s).
int64_t pc_time_for_ticks(uint32_t ticks, int64_t now_pc);

// The PC time on the day of `now_pc` at h:m:s.hh; false (nothing written) when a field is out
// of range (hour 24 or more, minute or second 60 or more, hundredths 100 or more).
bool pc_time_for_dostime(const dostime& t, int64_t now_pc, int64_t* out);

// The PC time on date `d` at the time of day of `now_pc`; false when the date is not one that
// DOS can hold (years 1980..2099, a real day of the month).
bool pc_time_for_dosdate(const dosdate& d, int64_t now_pc, int64_t* out);

// The DOS date of a PC time.
dosdate dosdate_of(int64_t pc_ns);

// Whole seconds of a PC time (floor), as the calendar-time service gives them.
int32_t caltime_of(int64_t pc_ns);

// How long before PC time `now_pc` its tick count read `ticks` (with fraction), nanoseconds:
// the instant nearest to now_pc, so within half a day either way (negative: after it).
int64_t since_tick_ns(double ticks, int64_t now_pc);

// Host time (UTC nanoseconds) at which the host's local time reads `target_pc`, given that at
// `host_now` it reads `now_pc`: the same shift, corrected when the UTC offset (`gmtoff_of`, in
// seconds, for a host time) differs at the new instant (a change to or from summer time).
int64_t host_time_for(int64_t host_now, int64_t now_pc, int64_t target_pc,
                      long (*gmtoff_of)(int64_t host_ns));

}  // namespace pcclock
