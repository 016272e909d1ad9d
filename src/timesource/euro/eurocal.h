// Calendar figures the European telephone time code carries beside the date: the Modified
// Julian Date, the ISO 8601 weekday, calendar week and day of the year, the month's length, and
// the Central European zone rule (EU summer time). Days count from 1970-01-01. Header-only: the
// line reader and the simulated centre share it.
#pragma once
#include <cstdint>

#include "platform/calendar.h"

namespace eurocal {

constexpr int64_t mjd_at_1970 = 40587;  // MJD of 1970-01-01

inline int64_t mjd_from_days(int64_t days) { return days + mjd_at_1970; }

// ISO 8601 weekday: 1 Monday .. 7 Sunday (1970-01-01 was a Thursday).
inline unsigned iso_weekday(int64_t days) {
  return static_cast<unsigned>(calendar::floormod(days + 3, 7)) + 1;
}

inline bool is_leap_year(int64_t y) { return (y % 4 == 0 && y % 100 != 0) || y % 400 == 0; }

inline unsigned month_length(int64_t y, unsigned m) {
  static const unsigned len[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  return m == 2 && is_leap_year(y) ? 29 : len[(m - 1) % 12];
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
