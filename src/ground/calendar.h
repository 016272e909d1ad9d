// The proleptic Gregorian calendar: days since 1970-01-01 to and from year, month and day, floor
// division for times before 1970, the months' lengths, the Modified Julian Date that the time
// services send, and the dates and times that the DOS services accept. Both platforms keep the
// PC's clock on it (no time zone), and the services' line readers check their dates with it.
// Header-only: the program, the real platform, the simulated world and the line simulator share it.
#pragma once
#include <cstdint>

#include "ground/clocksvc.h"

namespace calendar {

// Floor division and the matching non-negative remainder.
inline int64_t floordiv(int64_t a, int64_t b) {
  const int64_t q = a / b;
  return (a % b != 0 && (a < 0) != (b < 0)) ? q - 1 : q;
}
inline int64_t floormod(int64_t a, int64_t b) { return a - floordiv(a, b) * b; }

struct civil {
  int64_t year;
  unsigned month, day;
};

// Days since 1970-01-01 of a proleptic Gregorian date, and back (400-year eras of March-based
// years, exact for any date).
inline int64_t days_from_civil(int64_t year, unsigned month, unsigned day) {
  const int64_t y = year - (month <= 2);
  const int64_t era = floordiv(y, 400);
  const int64_t yoe = y - era * 400;
  const int64_t mp = (month + 9) % 12;
  const int64_t doy = (153 * mp + 2) / 5 + day - 1;
  const int64_t doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
  return era * 146097 + doe - 719468;
}

inline civil civil_from_days(int64_t days) {
  const int64_t z = days + 719468;
  const int64_t era = floordiv(z, 146097);
  const int64_t doe = z - era * 146097;
  const int64_t yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
  const int64_t doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
  const int64_t mp = (5 * doy + 2) / 153;
  const unsigned d = static_cast<unsigned>(doy - (153 * mp + 2) / 5 + 1);
  const unsigned m = static_cast<unsigned>(mp < 10 ? mp + 3 : mp - 9);
  return {yoe + era * 400 + (m <= 2), m, d};
}

constexpr int64_t mjd_of_1970 = 40587;  // the Modified Julian Date of 1970-01-01

inline int64_t mjd_from_days(int64_t days) { return days + mjd_of_1970; }

inline bool is_leap_year(int64_t y) { return (y % 4 == 0 && y % 100 != 0) || y % 400 == 0; }

// Days in month m (1..12) of year y.
inline unsigned month_length(int64_t y, unsigned m) {
  static const unsigned len[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  return m == 2 && is_leap_year(y) ? 29 : len[(m - 1) % 12];
}

// The years of the dates that the DOS set-date service takes.
constexpr unsigned dos_first_year = 1980, dos_last_year = 2099;

// A date the DOS set-date service takes: years 1980..2099 and a real day of the month.
inline bool isdosdate(const dosdate& d) {
  if (d.year < dos_first_year || d.year > dos_last_year || d.month < 1 || d.month > 12 ||
      d.day < 1) {
    return false;
  }
  const civil next = d.month == 12 ? civil{d.year + 1, 1, 1} : civil{d.year, d.month + 1u, 1};
  return d.day <= days_from_civil(next.year, next.month, 1) - days_from_civil(d.year, d.month, 1);
}

// A time the DOS set-time service takes: below 24:00:00.00.
inline bool isdostime(const dostime& t) {
  return t.hour < 24 && t.minute < 60 && t.second < 60 && t.hundredths < 100;
}

}  // namespace calendar
