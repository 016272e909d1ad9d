// The setter's passes of the convergence loop: one sample a pass, the PC's error in ticks, and
// a proportional-plus-integral correction written at a chosen moment after a tick boundary;
// and the ends of the loop, each with the residual error shown.
#include <cmath>

#include "clock/localtime.h"
#include "clock/ontime.h"
#include "clock/passerror.h"
#include "clock/setter.h"
#include "clock/written.h"
#include "ground/clockconst.h"
#include "ground/console.h"
#include "ground/datespp.h"
#include "ground/duration.h"
#include "ground/serialkit.h"
#include "ground/settings.h"
#include "ground/transcript.h"

namespace {

// The lead before a tick boundary at which the wait stops sleeping and reads the tick count in
// a tight loop: more than the platform's sleep is late by.
constexpr int64_t l_spinleadns = 500'000;

// Waits for the next tick boundary: sleeps until shortly before it, then reads the tick count
// until it changes. Returns the count of the tick that has just begun; l_at gets the boundary's
// monotonic instant (as computed, when the sleep overran the boundary).
uint32_t waitfortick(int64_t& l_at) {
  const int64_t l_now = monotonicns();
  const double d_ticks = ticksatmono(l_now);
  const uint32_t ul_cur = static_cast<uint32_t>(floor(d_ticks));
  const double d_togo = ul_cur + 1.0 - d_ticks;  // ticks to the boundary
  const int64_t l_boundary = l_now + static_cast<int64_t>(d_togo / gd_tickspersec * 1e9);
  sleepuntil(l_boundary - l_spinleadns);
  uint32_t ul_tp = getticks();
  if (ul_tp != ul_cur) {
    l_at = l_boundary;
    return (ul_cur + 1) % ul_ticksperday;
  }
  while ((ul_tp = getticks()) == ul_cur) {
  }
  l_at = monotonicns();
  return ul_tp;
}

// The date that goes with tick count d_ticks, given that the unit's local date at
// cs.ul_localtime is cs.s_d: the day after or before when the two lie over half a day apart.
dosdate dateofticks(const callstate& cs, double d_ticks) {
  const double d_local = cs.ul_localtime * gd_tickspersec;
  const double d_halfday = ul_ticksperday / 2.0;
  dosdate s = cs.s_d;
  if (d_ticks < d_local - d_halfday) stepdosdate(s, 1);
  if (d_ticks > d_local + d_halfday) stepdosdate(s, -1);
  return s;
}

// Writes tick count ul_newtp, with the DOS time or (/B) the BIOS counter. A count of a day or
// more is written as the same instant of the next day: the count wraps and the date steps,
// taking the day from the unit's local time of the pass (cs.s_d at cs.ul_localtime).
// 0, or -1 when the clock could not be written.
int writeticks(callstate& cs, uint32_t ul_newtp) {
  const int i_wrap = ul_newtp >= ul_ticksperday;
  ul_newtp %= ul_ticksperday;
  int i_r = 0;
  if (thesettings().i_biostime == 1) {
    i_r = setticks(ul_newtp) < 0 ? -1 : 0;
  } else {
    i_r = setdosticks(static_cast<int32_t>(ul_newtp));
  }
  if (i_r < 0 || !i_wrap) return i_r;
  const dosdate s_new = dateofticks(cs, ul_newtp);
  dosdate s_pc;
  getdosdate(&s_pc);
  return samedate(s_pc, s_new) ? 0 : setdosdate(&s_new);
}

// The local time has passed midnight: s_d steps to the next day, and the DOS date is set to
// the day that goes with the PC's own tick count. A PC still before its own midnight keeps
// its day (it moves on at its midnight), rather than reading a day ahead until the next write.
// A date that cannot be written ends the call.
callresult steplocaldate(callstate& cs) {
  stepdosdate(cs.s_d, 1);
  const dosdate s_pc = dateofticks(cs, getticks());
  return written(setdosdate(&s_pc));
}

// Prints the residual error (seconds, sign: slow or fast) after the text of an end.
void residual(double d_secs) {
  conprintf(" Residual error is %9.3f secs.", fabs(d_secs));
  conprintf(d_secs < 0 ? " slow \n" : " fast \n");
}

// The loop's integral state as a pass finds it, to be put back when the pass counts for nothing.
struct integral {
  double d_cumerr, d_gain;
  int i_loopcount;
};

integral integralof(const callstate& cs) { return {cs.d_cumerr, cs.d_gain, cs.i_loopcount}; }

// A pass held up between its tick boundary and its write writes nothing and counts for
// nothing: the integral is put back, and the next pass measures afresh. goon.
callresult heldup(callstate& cs, const integral& s, int64_t l_latens) {
  cs.d_cumerr = s.d_cumerr;
  cs.d_gain = s.d_gain;
  cs.i_loopcount = s.i_loopcount;
  conprintf(" Clock write held up %.3f s: not written, pass not used \n", l_latens * 1e-9);
  return goon;
}

// 1 when the first good pass has been made.
int passed(const callstate& cs) { return cs.i_loopcount > cs.i_loopcountval; }

}  // namespace

// One pass after a good sample. The end accuracy when the error is within it (nothing
// written), else writes the correction and returns goon (or clockfail). A pass that cannot
// write on its instant writes nothing and counts for nothing.
callresult setpass(callstate& cs, const sample& s) {
  const integral s_before = integralof(cs);
  int i_carry = 0;
  const uint32_t ul_localtimesave = cs.ul_localtime;
  cs.ul_localtime = loctime(s.ul_second, i_carry);
  if (cs.ul_localtime < ul_localtimesave) {
    if (callresult r = steplocaldate(cs); r.ends()) return r;
  }
  const double d_errticks = passerror(s, cs.ul_localtime);
  cs.d_retardreqd = d_errticks / gd_tickspersec;
  cs.d_lasterror = cs.d_retardreqd;
  cs.d_cumerr = cs.d_cumerr + d_errticks;
  if (cs.i_loopcount == cs.i_loopcountval) {  // first good pass: the integral term starts
    cs.d_gain = cs.d_gainfactor;
    cs.d_cumerr = 0.0;
    cs.t0 = monotonicns();
  }
  cs.i_loopcount = cs.i_loopcount + 1;
  transcript_note("pass %d: PC error %+.4f s (positive: fast)", cs.i_loopcount, cs.d_lasterror);
  const double d_offset = cs.d_gain * cs.d_cumerr + d_errticks;
  const int32_t l_offseti = static_cast<int32_t>(floor(d_offset));
  const double d_offsetf = d_offset - floor(d_offset);

  // From the tick boundary to the write: only the report, the test and the fractional wait.
  int64_t l_boundary = 0;
  const uint32_t ul_tp = waitfortick(l_boundary);
  const int32_t l_tvar = static_cast<int32_t>(ul_tp) - l_offseti;
  const uint32_t ul_newtp = l_tvar >= 0 ? static_cast<uint32_t>(l_tvar) : 0;
  const double d_secs = cs.d_retardreqd;
  sayerror(d_secs);
  if (fabs(d_errticks) <= thesettings().d_tolerance * gd_tickspersec) {
    conprintf(" Time precision (%8.3f) reached : ", thesettings().d_tolerance);
    residual(d_secs);
    return {callend::accuracy, 0};
  }
  const int64_t l_write = l_boundary + static_cast<int64_t>(d_offsetf / gd_tickspersec * 1e9);
  sleepuntil(l_write);
  // The count was taken at the boundary: written later, it would step the clock back. The
  // platform writes it from its own reading at the call, so a write that is slow is not late.
  if (!writeontime(l_write)) return heldup(cs, s_before, latenessns(l_write));
  const int i_r = writeticks(cs, ul_newtp);
  cs.d_lasterror = NAN;
  return written(i_r);
}

// Armed by the first good pass, or, when no one can press Esc (an unattended call must end),
// from the loop's entry t_entry: taken after the first setting, so that the clock's own step
// does not count.
int settimedout(const callstate& cs, int64_t t_entry) {
  if (passed(cs)) return secondssince(cs.t0) > thesettings().i_timeout;
  return gfkbnone() && secondssince(t_entry) > thesettings().i_timeout;
}

// Without a good pass nothing confirmed the setting: a failure.
callresult settimeoutend(callstate& cs) {
  if (!passed(cs)) return {callend::nopass, 1};
  return {callend::timeout, 0};
}

// Before any good pass the error shown is still the initial setting's.
callresult setescend(callstate& cs) {
  residual(cs.d_retardreqd);
  return {callend::esc, 0};
}

// The service hung up after a good pass: the call ends as at the loop's time-out.
callresult sethungupend(callstate& cs) {
  if (!passed(cs)) return {callend::linegone, 1};
  conprintf(" The time service hung up \n");
  residual(cs.d_retardreqd);
  return {callend::hungup, 0};
}
