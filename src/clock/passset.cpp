// The setter's passes of the convergence loop: one sample a pass joins the estimate of the PC's
// error from all the markers so far, and the correction it gives is written on its exact instant
// (the tick count after a tick boundary, or the DOS time on its hundredth); and the ends of the
// loop, each with the residual error shown.
#include <algorithm>
#include <cmath>

#include "clock/estimate.h"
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
  // The boundary as the clock maps it (as the markers are timed), not the moment it was seen
  // a read later; the moment seen when the clock moved meanwhile.
  l_at = monotonicns();
  if (l_at - l_boundary < l_spinleadns) l_at = l_boundary;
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

// How long before a service's own end of the call the loop stops taking passes, seconds: the
// connection may be seen up to two seconds late, and the pass under way takes one more.
constexpr double d_limitmargin = 4.0;

// How far ahead of now the loop's DOS time is written, seconds: more than the write's own call.
constexpr double d_dosleads = 0.002;

// What a pass finds as it begins, put back when the pass counts for nothing.
struct passbefore {
  passestimate est;
  int i_loopcount;
};

// A pass held up between its tick boundary and its write writes nothing and counts for
// nothing: its marker is taken out of the estimate, and the next pass measures afresh. goon.
callresult heldup(callstate& cs, const passbefore& s, int64_t l_latens) {
  cs.est = s.est;
  cs.i_loopcount = s.i_loopcount;
  conprintf(" Clock write held up %.3f s: not written, pass not used \n", l_latens * 1e-9);
  return goon;
}

// 1 when the first good pass has been made.
int passed(const callstate& cs) { return cs.i_loopcount > cs.i_loopcountval; }

// 1 when the estimate, d_err seconds within d_unc at 95%, safely meets the accuracy asked for:
// with its uncertainty it lies within half of it, and the uncertainty itself is within a fifth
// of it (or 0.5 ms), so that a port whose stamps are poor gathers the markers its figure needs.
int safelymet(double d_err, double d_unc) {
  const double d_tol = thesettings().d_tolerance;
  return fabs(d_err) + d_unc <= d_tol / 2 && d_unc <= std::max(0.0005, d_tol / 5);
}

// How late a write made next lands after l_due, nanoseconds: the clock read now, and once more
// for what a platform call takes before the write reads the clock itself.
int64_t writelateness(int64_t l_due) {
  const int64_t l_first = monotonicns();
  const int64_t l_now = monotonicns();
  return l_now + (l_now - l_first) - l_due;
}

// Takes d_err seconds off the clock with the BIOS tick count (/B), at the instant after a tick
// boundary that makes the count exact; the pass's error d_shown is shown in between. 1 written
// (l_latens: how late the write began; the platform writes from its reading at the call, so
// the clock went back by as much more), 0 held up past its instant (l_latens: how late), -1
// failed.
int writebios(callstate& cs, double d_err, double d_shown, int64_t& l_latens) {
  const double d_offset = d_err * gd_tickspersec;
  const int32_t l_offseti = static_cast<int32_t>(floor(d_offset));
  const double d_offsetf = d_offset - floor(d_offset);
  // From the tick boundary to the write: only the report and the fractional wait.
  int64_t l_boundary = 0;
  const uint32_t ul_tp = waitfortick(l_boundary);
  sayerror(d_shown);
  const int32_t l_tvar = static_cast<int32_t>(ul_tp) - l_offseti;
  const uint32_t ul_newtp = l_tvar >= 0 ? static_cast<uint32_t>(l_tvar) : 0;
  const int64_t l_write = l_boundary + static_cast<int64_t>(d_offsetf / gd_tickspersec * 1e9);
  sleepuntil(l_write);
  // The count was taken at the boundary: written later, it would step the clock back. The
  // platform writes it from its own reading at the call, so a write that is slow is not late.
  l_latens = writelateness(l_write);
  if (l_latens > l_writeslackns) return 0;
  return writeticks(cs, ul_newtp) < 0 ? -1 : 1;
}

// Takes d_err seconds off the clock with the DOS time, written at the instant its hundredth is
// the true local time, so that it lands exact as the first setting's does; a time past the
// PC's day is written as the next day's. As writebios.
int writedos(callstate& cs, double d_err, double d_shown, int64_t& l_latens) {
  const int64_t l_now = monotonicns();
  const double d_pc = ticksatmono(l_now);
  // A PC fast just past its own midnight, set back into the day before: as the BIOS count is.
  if (d_pc < d_err * gd_tickspersec) return writebios(cs, d_err, d_shown, l_latens);
  sayerror(d_shown);
  const double d_true = d_pc / gd_tickspersec - d_err;  // seconds of the PC's day
  int64_t l_hundredths = static_cast<int64_t>(ceil((d_true + d_dosleads) * 100.0));
  const int64_t l_due = l_now + static_cast<int64_t>((l_hundredths / 100.0 - d_true) * 1e9);
  const int i_wrap = l_hundredths >= int64_t{ul_secsperday} * 100;
  if (i_wrap) l_hundredths -= int64_t{ul_secsperday} * 100;
  dosdate s_day = dateofticks(cs, d_pc);
  const int32_t l_secs = static_cast<int32_t>(l_hundredths / 100);
  const dostime t{static_cast<uint8_t>(l_secs / 3600), static_cast<uint8_t>(l_secs / 60 % 60),
                  static_cast<uint8_t>(l_secs % 60), static_cast<uint8_t>(l_hundredths % 100)};
  sleepuntil(l_due);
  l_latens = writelateness(l_due);
  if (l_latens > l_writeslackns) return 0;
  if (setdostime(&t) < 0) return -1;
  if (!i_wrap) return 1;
  stepdosdate(s_day, 1);
  return setdosdate(&s_day) < 0 ? -1 : 1;
}

}  // namespace

// One pass after a good sample: the marker joins the estimate from all the markers so far. The
// end accuracy when the estimate safely meets it (nothing written), else the estimate's
// correction is written on its instant and goon (or clockfail). A pass that cannot write on its
// instant writes nothing and counts for nothing.
callresult setpass(callstate& cs, const sample& s) {
  const passbefore s_before{cs.est, cs.i_loopcount};
  int i_carry = 0;
  const uint32_t ul_localtimesave = cs.ul_localtime;
  cs.ul_localtime = loctime(s.ul_second, i_carry);
  if (cs.ul_localtime < ul_localtimesave) {
    if (callresult r = steplocaldate(cs); r.ends()) return r;
  }
  const double d_marker = passerror(s, cs.ul_localtime) / gd_tickspersec;
  estimateadd(cs.est, s.l_arrivalns, d_marker, s.d_linedelay, s.d_advance);
  const double d_err = estimateerror(cs.est, s.d_linedelay);
  const double d_unc = estimateuncertainty(cs.est);
  cs.d_retardreqd = d_err;
  cs.d_lasterror = d_err;
  if (cs.i_loopcount == cs.i_loopcountval) cs.t0 = monotonicns();  // the time-out starts
  cs.i_loopcount = cs.i_loopcount + 1;
  transcript_note(
      "pass %d: PC error %+.4f s (positive: fast), +-%.4f s from %d markers; this one %+.4f s",
      cs.i_loopcount, d_err, d_unc, cs.est.n, d_marker);
  if (safelymet(d_err, d_unc)) {
    sayerror(d_err);
    conprintf(" Time precision (%8.3f) reached : ", thesettings().d_tolerance);
    residual(d_err);
    return {callend::accuracy, 0};
  }
  // A clock that runs off at its own rate is set ahead by what it gains until the next marker.
  const double d_write = d_err + estimatetonext(cs.est);
  int64_t l_latens = 0;
  const int i_r = thesettings().i_biostime == 1 ? writebios(cs, d_write, d_err, l_latens)
                                                : writedos(cs, d_write, d_err, l_latens);
  if (i_r == 0) return heldup(cs, s_before, l_latens);
  cs.d_lasterror = NAN;
  if (i_r < 0) return written(-1);
  estimatemoved(cs.est, d_write + static_cast<double>(l_latens) * 1e-9);
  cs.d_retardreqd = estimateerror(cs.est, s.d_linedelay);
  return goon;
}

// Armed by the first good pass, or, when no one can press Esc (an unattended call must end),
// from the loop's entry t_entry: taken after the first setting, so that the clock's own step
// does not count.
// A service that ends calls by itself ends the loop first, while its line still serves the end.
int settimedout(const callstate& cs, int64_t t_entry) {
  if (passed(cs) && cs.i_calllimit > 0 &&
      addstretch(cs.f_connecttime, cs.tstart) >= cs.i_calllimit - d_limitmargin) {
    return 1;
  }
  if (passed(cs)) return secondssince(cs.t0) > thesettings().i_timeout;
  return gfkbnone() && secondssince(t_entry) > thesettings().i_timeout;
}

// Without a good pass nothing confirmed the setting: a failure.
callresult settimeoutend(callstate& cs) {
  if (!passed(cs)) return {callend::nopass, 1};
  residual(cs.d_retardreqd);  // what the markers gathered reached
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
