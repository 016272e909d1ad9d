// The PC's clock services in the simulated world. The PC time runs from the true start plus
// pc_error_s at 1 + pc_drift_ppm/1e6 seconds per second; every write restarts it from the value
// written. Naive calendar from seconds since 1970, in the host's zone (world_state.h). The keys
// are in keys_sim.cpp.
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

namespace {

// The stored clock (local time in the first zone) now: day number and seconds of day.
void stored_now(int64_t* day, double* sod) {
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

// Whole seconds that the PC reads ahead of its stored clock at stored time (day, sod): minus the
// first zone when the PC is kept in UTC, else the change of zone once its UTC reading passed it.
int64_t reading_shift(int64_t day, double sod) {
  const world_state& w = world();
  const int64_t before = w.o.local_offset_s;
  if (w.pc_utc) return -before;
  if (w.o.zone_change_utc < 0) return 0;
  const double utc = static_cast<double>(day * ul_secsperday - before) + sod;
  return utc >= w.o.zone_change_utc ? w.o.local_offset_after_s - before : 0;
}

// Day and seconds of day moved by whole seconds, the seconds put back within the day.
void moved(int64_t* day, double* sod, double secs) {
  const double s = *sod + secs;
  const double carry = std::floor(s / ul_secsperday);
  *day += static_cast<int64_t>(carry);
  *sod = s - carry * ul_secsperday;
}

}  // namespace

void pc_now(int64_t* day, double* sod) {
  stored_now(day, sod);
  const int64_t shift = reading_shift(*day, *sod);
  if (shift != 0) moved(day, sod, static_cast<double>(shift));
}

void pc_utc_now(int64_t* day, double* sod) {
  stored_now(day, sod);
  moved(day, sod, -static_cast<double>(world().o.local_offset_s));
}

namespace {

// The tick count with fraction `us` microseconds (with fraction) after the latest write, in the
// zone the PC reads in then.
double ticks_after_base(double us) {
  const world_state& w = world();
  double s = w.pc_sod + us * (1.0 / us_per_sec) * w.pc_rate;
  const double carry = std::floor(s / ul_secsperday);
  s += static_cast<double>(
      reading_shift(w.pc_day + static_cast<int64_t>(carry), s - carry * ul_secsperday));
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
  const int64_t before = w.o.local_offset_s;
  int64_t shift = 0;  // of the reading written over the stored clock
  if (w.pc_utc) {
    shift = -before;
  } else if (w.o.zone_change_utc >= 0) {
    // the UTC instant of the same step from now, as the host's clock is set (pc_write)
    int64_t d;
    double s;
    stored_now(&d, &s);
    const int64_t zone_now = before + reading_shift(d, s);
    const double guess = static_cast<double>(day * ul_secsperday - zone_now) + sod;
    shift = (guess >= w.o.zone_change_utc ? w.o.local_offset_after_s : before) - before;
  }
  w.pc_day = day;
  w.pc_sod = sod;
  moved(&w.pc_day, &w.pc_sod, -static_cast<double>(shift));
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

// The zone of the PC's own UTC reading now.
int32_t localoffset() {
  sim::call();
  const sim::options& o = world().o;
  if (o.zone_change_utc < 0) return o.local_offset_s;
  int64_t day;
  double sod;
  sim::pc_utc_now(&day, &sod);
  const double utc = static_cast<double>(day * ul_secsperday) + sod;
  return utc >= o.zone_change_utc ? o.local_offset_after_s : o.local_offset_s;
}

void clockutc() {
  sim::call();
  world().pc_utc = true;
  world().rec.pc_utc = true;
}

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

// The simulated PC's clock is the world's system clock, which keeps UTC; the PC reads it in
// the host's zone unless it is kept in UTC.
int64_t systemtimeat(double d_ticks) {
  sim::call();
  int64_t day;
  double sod;
  sim::pc_now(&day, &sod);
  const int32_t zone = world().pc_utc ? 0 : localoffset();
  const double half = ul_secsperday / 2.0;
  double back = sod - d_ticks / gd_tickspersec;  // seconds since the PC read d_ticks
  if (back >= half) back -= ul_secsperday;
  if (back < -half) back += ul_secsperday;
  constexpr int64_t ns_per_sec = sim::us_per_sec * sim::ns_per_us;
  // a PC kept beside the host's clock reads pc_error_s ahead of it (nothing is written in a feed)
  const double host = world().o.pc_beside_host ? world().o.pc_error_s : 0.0;
  return (day * ul_secsperday - zone) * ns_per_sec + std::llround((sod - back - host) * ns_per_sec);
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
