// The PC's clock services in the simulated world. The PC time runs from the true start plus
// pc_error_s at 1 + pc_drift_ppm/1e6 seconds per second; every write restarts it from the value
// written. Naive calendar (no time zone) from seconds since 1970. The keys are in keys_sim.cpp.
#include <cmath>

#include "ground/clocksvc.h"
#include "world_state.h"

namespace sim {
namespace {

// Guards the floors against a value written as a whole tick or second reading back a hair less.
constexpr double floor_guard = 1e-7;

// Records a write; false when it fails (from options.clock_fails_from on; a value the service
// refuses is refused first), which the world says as the real platform does, on its stderr.
bool record_write(clockwrite cw) {
  world_state& w = world();
  cw.at_s = us_secs(w.now);
  const int n = static_cast<int>(w.rec.writes.size()) + 1;
  cw.failed = !cw.refused && w.o.clock_fails_from > 0 && n >= w.o.clock_fails_from;
  w.rec.writes.push_back(cw);
  if (cw.failed) w.rec.errors += "zavtime: cannot set the PC clock: No space left on device\n";
  return !cw.failed;
}

}  // namespace

void pc_now(int64_t* day, double* sod) {
  world_state& w = world();
  double s = w.pc_sod + us_secs(w.now - w.pc_base_t) * w.pc_rate;
  if (s >= 0.0 && s < ul_secsperday) {  // the same day: the common case, without a division
    *day = w.pc_day;
    *sod = s;
    return;
  }
  const double carry = std::floor(s / ul_secsperday);
  *day = w.pc_day + static_cast<int64_t>(carry);
  *sod = s - carry * ul_secsperday;
}

namespace {

// The tick count with fraction `us` microseconds (with fraction) after the latest write.
double ticks_after_base(double us) {
  const world_state& w = world();
  const double s = w.pc_sod + us * (1.0 / us_per_sec) * w.pc_rate;
  return (s - std::floor(s / ul_secsperday) * ul_secsperday) * gd_tickspersec;
}

}  // namespace

double pc_ticks_at(usec t) { return ticks_after_base(static_cast<double>(t - world().pc_base_t)); }

double pc_ticks_at_ns(int64_t ns) {
  const int64_t rel = ns - world().pc_base_t * ns_per_us;
  return ticks_after_base(static_cast<double>(rel) / ns_per_us);
}

void pc_set(int64_t day, double sod) {
  world_state& w = world();
  const double carry = std::floor(sod / ul_secsperday);
  w.pc_day = day + static_cast<int64_t>(carry);
  w.pc_sod = sod - carry * ul_secsperday;
  w.pc_base_t = w.now;
}

}  // namespace sim

using sim::world;

uint32_t getticks() {
  sim::call();
  int64_t day;
  double sod;
  sim::pc_now(&day, &sod);
  const double t = sod * gd_tickspersec + sim::floor_guard;  // not negative: the cast floors
  return t >= ul_ticksperday ? ul_ticksperday - 1 : static_cast<uint32_t>(t);
}

// The PC reads the start of tick `ticks` at this instant; a count of a day or more runs on into
// the following day.
int32_t setticks(uint32_t ticks) {
  sim::call();
  sim::clockwrite cw{};
  cw.kind = sim::clockwrite::ticks;
  cw.tickvalue = ticks;
  const bool ok = sim::record_write(cw);
  transcript_wroteticks(ticks, ok ? 0 : -1);
  if (!ok) return -1;
  int64_t day;
  double sod;
  sim::pc_now(&day, &sod);
  sim::pc_set(day, static_cast<double>(ticks) / gd_tickspersec);
  return static_cast<int32_t>(ticks);
}

void getdosdate(dosdate* d) {
  sim::call();
  int64_t day;
  double sod;
  sim::pc_now(&day, &sod);
  const sim::civil c = sim::civil_from_days(day);
  d->year = static_cast<uint16_t>(c.year);
  d->month = static_cast<uint8_t>(c.month);
  d->day = static_cast<uint8_t>(c.day);
}

int setdosdate(const dosdate* d) {
  sim::call();
  sim::clockwrite cw{};
  cw.kind = sim::clockwrite::date;
  cw.d = *d;
  cw.refused = !calendar::isdosdate(*d);
  const bool ok = sim::record_write(cw);
  transcript_wrotedate(*d, !ok ? -1 : cw.refused ? 1 : 0);
  if (!ok) return -1;
  if (cw.refused) return 0;
  int64_t day;
  double sod;
  sim::pc_now(&day, &sod);
  sim::pc_set(sim::days_from_civil(d->year, d->month, d->day), sod);
  return 0;
}

int setdostime(const dostime* t) {
  sim::call();
  sim::clockwrite cw{};
  cw.kind = sim::clockwrite::time;
  cw.t = *t;
  cw.refused = !calendar::isdostime(*t);
  const bool ok = sim::record_write(cw);
  transcript_wrotetime(*t, !ok ? -1 : cw.refused ? 1 : 0);
  if (!ok) return -1;
  if (cw.refused) return 0;
  int64_t day;
  double sod;
  sim::pc_now(&day, &sod);
  const int hs = ((t->hour * 60 + t->minute) * 60 + t->second) * 100 + t->hundredths;
  sim::pc_set(day, hs / 100.0);
  return 0;
}

int32_t localoffset() { return sim::world().o.local_offset_s; }

int32_t caltime() {
  sim::call();
  int64_t day;
  double sod;
  sim::pc_now(&day, &sod);
  // sod is not negative, so the cast floors
  return static_cast<int32_t>(day * ul_secsperday + static_cast<int64_t>(sod + sim::floor_guard));
}

void clockreadonly() {
  sim::call();
  world().rec.readonly = true;
}

// The simulated PC's clock is the world's system clock, so the world's host is always told.
int clocksynced(double d_accuracy_s) {
  sim::call();
  if (!world().o.system_clock || world().rec.readonly) return 0;
  world().rec.synced = true;
  world().rec.synced_accuracy_s = d_accuracy_s;
  return 1;
}

// The simulated PC's clock is the world's system clock (UTC, no time zone).
int64_t systemtimeat(double d_ticks) {
  sim::call();
  int64_t day;
  double sod;
  sim::pc_now(&day, &sod);
  const double half = ul_secsperday / 2.0;
  double back = sod - d_ticks / gd_tickspersec;  // seconds since the PC read d_ticks
  if (back >= half) back -= ul_secsperday;
  if (back < -half) back += ul_secsperday;
  constexpr int64_t ns_per_sec = sim::us_per_sec * sim::ns_per_us;
  // a PC kept beside the host's clock reads pc_error_s ahead of it (nothing is written in a feed)
  const double host = world().o.pc_beside_host ? world().o.pc_error_s : 0.0;
  return day * ul_secsperday * ns_per_sec + std::llround((sod - back - host) * ns_per_sec);
}

double pcahead() {
  sim::call();
  return world().o.pc_beside_host ? world().o.pc_error_s : 0.0;
}

void delay(unsigned ms) { sim::pass(static_cast<sim::usec>(ms) * 1000); }

// Virtual time is the world's monotonic clock, from 0 at the start of the run.
int64_t monotonicns() {
  sim::call();
  return world().now * sim::ns_per_us;
}

double ticksatmono(int64_t l_ns) {
  sim::call();
  return sim::pc_ticks_at_ns(l_ns);
}

// Lands on the deadline's microsecond, rounded up so the clock reads the deadline or later.
void sleepuntil(int64_t l_ns) {
  const sim::usec until = sim::ceil_us(l_ns);
  const sim::usec now = world().now;
  if (until > now) {
    sim::pass(until - now);
  } else {
    sim::call();
  }
}
