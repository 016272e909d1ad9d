// Tick, date and time-of-day arithmetic of the PC clock, on exact integer nanoseconds.
#include "platform/pcclock_posix.h"

namespace pcclock {
namespace {

// 1573040 / 86400 reduced: a tick is 1080/19663 s.
constexpr int64_t kTickNum = 19663;
constexpr int64_t kTickDen = 1080;

bool leap(int y) { return (y % 4 == 0 && y % 100 != 0) || y % 400 == 0; }

unsigned days_in_month(int y, unsigned m) {
  static const unsigned kDays[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  return m == 2 && leap(y) ? 29 : kDays[m - 1];
}

}  // namespace

int64_t floordiv(int64_t a, int64_t b) {
  int64_t q = a / b;
  return (a % b != 0 && (a < 0) != (b < 0)) ? q - 1 : q;
}

int64_t floormod(int64_t a, int64_t b) { return a - floordiv(a, b) * b; }

uint32_t ticks_of(int64_t pc_ns) {
  int64_t ns_of_day = floormod(pc_ns, kNsPerDay);  // below 8.64e13: the product fits
  return static_cast<uint32_t>(ns_of_day * kTickNum / (kTickDen * kNsPerSec));
}

int64_t tick_start_ns(uint32_t ticks) {
  int64_t den = kTickNum;
  int64_t num = static_cast<int64_t>(ticks) * kTickDen * kNsPerSec;
  return (num + den - 1) / den;  // the first whole nanosecond inside the tick
}

int64_t pc_time_for_ticks(uint32_t ticks, int64_t now_pc) {
  int64_t day = floordiv(now_pc, kNsPerDay) + ticks / kTicksPerDay;
  return day * kNsPerDay + tick_start_ns(ticks % kTicksPerDay);
}

bool pc_time_for_dostime(const dostime& t, int64_t now_pc, int64_t* out) {
  if (t.hour >= 24 || t.minute >= 60 || t.second >= 60 || t.hundredths >= 100) return false;
  int64_t secs = t.hour * 3600 + t.minute * 60 + t.second;
  int64_t ns = secs * kNsPerSec + t.hundredths * (kNsPerSec / 100);
  *out = floordiv(now_pc, kNsPerDay) * kNsPerDay + ns;
  return true;
}

bool pc_time_for_dosdate(const dosdate& d, int64_t now_pc, int64_t* out) {
  if (d.year < 1980 || d.year > 2099 || d.month < 1 || d.month > 12 || d.day < 1 ||
      d.day > days_in_month(d.year, d.month)) {
    return false;
  }
  *out = days_from_civil(d.year, d.month, d.day) * kNsPerDay + floormod(now_pc, kNsPerDay);
  return true;
}

dosdate dosdate_of(int64_t pc_ns) {
  int y;
  unsigned m, d;
  civil_from_days(floordiv(pc_ns, kNsPerDay), &y, &m, &d);
  return {static_cast<uint16_t>(y), static_cast<uint8_t>(m), static_cast<uint8_t>(d)};
}

int32_t caltime_of(int64_t pc_ns) { return static_cast<int32_t>(floordiv(pc_ns, kNsPerSec)); }

// Civil-date conversions on 400-year eras (March-based years), exact for any date.
int64_t days_from_civil(int year, unsigned month, unsigned day) {
  int64_t y = static_cast<int64_t>(year) - (month <= 2);
  int64_t era = floordiv(y, 400);
  int64_t yoe = y - era * 400;
  int64_t mp = (month + 9) % 12;
  int64_t doy = (153 * mp + 2) / 5 + day - 1;
  int64_t doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
  return era * 146097 + doe - 719468;
}

void civil_from_days(int64_t days, int* year, unsigned* month, unsigned* day) {
  int64_t z = days + 719468;
  int64_t era = floordiv(z, 146097);
  int64_t doe = z - era * 146097;
  int64_t yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
  int64_t doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
  int64_t mp = (5 * doy + 2) / 153;
  *day = static_cast<unsigned>(doy - (153 * mp + 2) / 5 + 1);
  *month = static_cast<unsigned>(mp < 10 ? mp + 3 : mp - 9);
  *year = static_cast<int>(yoe + era * 400 + (*month <= 2));
}

int64_t host_time_for(int64_t host_now, int64_t now_pc, int64_t target_pc,
                      long (*gmtoff_of)(int64_t host_ns)) {
  int64_t guess = host_now + (target_pc - now_pc);
  int64_t fixed = target_pc - static_cast<int64_t>(gmtoff_of(guess)) * kNsPerSec;
  return fixed;
}

}  // namespace pcclock
