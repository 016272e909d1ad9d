// Tick, date and time-of-day arithmetic of the PC clock, on exact integer nanoseconds.
#include "platform/pcclock_posix.h"

#include <cmath>

namespace pcclock {
namespace {

// Ticks per day over seconds per day, reduced: a tick is 1080/19663 s.
constexpr int64_t kTickNum = 19663;
constexpr int64_t kTickDen = 1080;
static_assert(kTickNum * ul_secsperday == kTickDen * ul_ticksperday);

}  // namespace

uint32_t ticks_of(int64_t pc_ns) {
  int64_t ns_of_day = floormod(pc_ns, kNsPerDay);  // below 8.64e13: the product fits
  return static_cast<uint32_t>(ns_of_day * kTickNum / (kTickDen * kNsPerSec));
}

double ticks_exact_of(int64_t pc_ns) {
  const int64_t ns_of_day = floormod(pc_ns, kNsPerDay);
  return static_cast<double>(ns_of_day) * kTickNum / (static_cast<double>(kTickDen) * kNsPerSec);
}

int64_t tick_start_ns(uint32_t ticks) {
  int64_t den = kTickNum;
  int64_t num = static_cast<int64_t>(ticks) * kTickDen * kNsPerSec;
  return (num + den - 1) / den;  // the first whole nanosecond inside the tick
}

int64_t pc_time_for_ticks(uint32_t ticks, int64_t now_pc) {
  int64_t day = floordiv(now_pc, kNsPerDay) + ticks / ul_ticksperday;
  return day * kNsPerDay + tick_start_ns(ticks % ul_ticksperday);
}

bool pc_time_for_dostime(const dostime& t, int64_t now_pc, int64_t* out) {
  if (!calendar::isdostime(t)) return false;
  int64_t secs = t.hour * 3600 + t.minute * 60 + t.second;
  int64_t ns = secs * kNsPerSec + t.hundredths * (kNsPerSec / 100);
  *out = floordiv(now_pc, kNsPerDay) * kNsPerDay + ns;
  return true;
}

bool pc_time_for_dosdate(const dosdate& d, int64_t now_pc, int64_t* out) {
  if (!calendar::isdosdate(d)) return false;
  *out = days_from_civil(d.year, d.month, d.day) * kNsPerDay + floormod(now_pc, kNsPerDay);
  return true;
}

dosdate dosdate_of(int64_t pc_ns) {
  const calendar::civil c = civil_from_days(floordiv(pc_ns, kNsPerDay));
  return {static_cast<uint16_t>(c.year), static_cast<uint8_t>(c.month),
          static_cast<uint8_t>(c.day)};
}

int32_t caltime_of(int64_t pc_ns) { return static_cast<int32_t>(floordiv(pc_ns, kNsPerSec)); }

int64_t since_tick_ns(double ticks, int64_t now_pc) {
  const int64_t stamp = std::llround(ticks / gd_tickspersec * kNsPerSec);  // its ns of day
  const int64_t half = kNsPerDay / 2;
  return floormod(floormod(now_pc, kNsPerDay) - stamp + half, kNsPerDay) - half;
}

int64_t host_time_for(int64_t host_now, int64_t now_pc, int64_t target_pc,
                      long (*gmtoff_of)(int64_t host_ns)) {
  int64_t guess = host_now + (target_pc - now_pc);
  int64_t fixed = target_pc - static_cast<int64_t>(gmtoff_of(guess)) * kNsPerSec;
  return fixed;
}

}  // namespace pcclock
