// Calendar figures the European telephone time code carries beside the date: the ISO 8601
// weekday, calendar week and day of the year (the Modified Julian Date and the months' lengths
// are the calendar's), and the Central European zone rule (EU summer time). Days count from
// 1970-01-01. Header-only: the line reader and the simulated centre share it.
#pragma once
#include <cstdint>

#include "ground/calendar.h"

namespace eurocal {

using calendar::is_leap_year;
using calendar::mjd_from_days;
using calendar::month_length;

// ISO 8601 weekday: 1 Monday .. 7 Sunday (1970-01-01 was a Thursday).
inline unsigned iso_weekday(int64_t days) {
  return static_cast<unsigned>(calendar::floormod(days + 3, 7)) + 1;
}

// Day of the year, 1 on 1 January.
inline unsigned day_of_year(int64_t y, unsigned m, unsigned d) {
  return static_cast<unsigned>(calendar::days_from_civil(y, m, d) -
                               calendar::days_from_civil(y, 1, 1) + 1);
}

// ISO 8601 calendar week 1..53: week 1 holds the year's first Thursday.
inline unsigned iso_week(int64_t y, unsigned m, unsigned d) {
  const int64_t days = calendar::days_from_civil(y, m, d);
  const int64_t thursday = days - iso_weekday(days) + 4;  // the Thursday of the same week
  const calendar::civil t = calendar::civil_from_days(thursday);
  return static_cast<unsigned>((thursday - calendar::days_from_civil(t.year, 1, 1)) / 7 + 1);
}

// Days since 1970 of the last Sunday of a month.
inline int64_t last_sunday(int64_t y, unsigned m) {
  const int64_t last = calendar::days_from_civil(y, m, month_length(y, m));
  return last - (iso_weekday(last) % 7);
}

// The EU rule: summer time from the last Sunday of March 01:00 UTC to the last Sunday of
// October 01:00 UTC. Both instants in seconds since 1970 (UTC) for the year y.
inline int64_t summer_starts(int64_t y) { return last_sunday(y, 3) * 86400 + 3600; }
inline int64_t summer_ends(int64_t y) { return last_sunday(y, 10) * 86400 + 3600; }

// True when the UTC instant t (seconds since 1970) falls in Central European summer time.
inline bool cet_summer(int64_t t) {
  const int64_t y = calendar::civil_from_days(calendar::floordiv(t, 86400)).year;
  return t >= summer_starts(y) && t < summer_ends(y);
}

}  // namespace eurocal
