// The setter's first setting: the PC moved away from its own midnight, its date written, and
// the first setting of its time in tries made on their instants.
#include <cmath>

#include "clock/localtime.h"
#include "clock/ontime.h"
#include "clock/setter.h"
#include "clock/written.h"
#include "clock/zoneview.h"
#include "ground/calendar.h"
#include "ground/clockconst.h"
#include "ground/console.h"
#include "ground/datespp.h"
#include "ground/settings.h"

namespace {

// The true local tick count at monotonic instant l_ns, for a PC found d_retardreqd seconds
// fast at the marker (a day or more past the PC's midnight when the local time is).
double truetickat(int64_t l_ns, double d_retardreqd) {
  double d_t = ticksatmono(l_ns) - d_retardreqd * gd_tickspersec;
  if (d_t < 0.0) d_t += ul_ticksperday;
  return d_t;
}

// Tries of the first setting: one held up past a write's instant is made again from its start;
// the last one writes whatever the hold-ups (the loop's passes then measure what it left).
constexpr int i_settingtries = 10;

// One try of the first setting, from the true local tick count d_trueref at monotonic l_ref
// (the PC's error taken out, so that a write of the clock does not change it): the DOS time of a
// tick count at the instant it (whole hundredths) is the true local time, then the tick count
// itself at its instant, a few milliseconds later; each write is exact, and neither steps the
// clock back. A count past the day is written as the next day's, its date the one after s_d.
// The platform writes each from its own reading at the call, so only the moment a write starts
// is checked. l_hundredths gets the time written. 1 when written on their instants (or
// i_force), 0 when a write was held up past its instant (what remains is not written), -1 when
// a write failed.
int settingtry(const dosdate& s_d, int64_t l_ref, double d_trueref, int i_force,
               int32_t& l_hundredths) {
  const int64_t l_now = monotonicns();
  const double d_true = d_trueref + static_cast<double>(l_now - l_ref) * 1e-9 * gd_tickspersec;
  // A count whose DOS time lies ahead of now: at least a quarter tick, for the hundredths.
  uint32_t ul_tp = static_cast<uint32_t>(ceil(d_true + 0.25));
  const int i_wrap = ul_tp >= ul_ticksperday;
  if (i_wrap) ul_tp -= ul_ticksperday;
  l_hundredths = static_cast<int32_t>(floor(ul_tp * 100.0 * ul_secsperday / ul_ticksperday));
  const double d_ahead =
      (i_wrap ? ul_secsperday : 0) + l_hundredths / 100.0 - d_true / gd_tickspersec;
  const int64_t l_dos = l_now + static_cast<int64_t>(d_ahead * 1e9);
  sleepuntil(l_dos);
  if (!i_force && !writeontime(l_dos)) return 0;
  if (setdosticks(static_cast<int32_t>(ul_tp)) < 0) return -1;
  const double d_tickahead = (i_wrap ? ul_secsperday : 0) + (ul_tp - d_true) / gd_tickspersec;
  const int64_t l_tick = l_now + static_cast<int64_t>(d_tickahead * 1e9);
  sleepuntil(l_tick);
  if (!i_force && !writeontime(l_tick)) return 0;
  if (setticks(ul_tp) < 0) return -1;
  if (!i_wrap) return 1;
  dosdate s_next = s_d;
  stepdosdate(s_next, 1);
  return setdosdate(&s_next) < 0 ? -1 : 1;
}

// Sets the PC right, from the error d_retardreqd (seconds, positive: fast) found at the
// marker's stamp, in tries that are made again when held up past a write's instant.
callresult firstsetting(callstate& cs, const dosdate& s_d, double d_retardreqd, int i_utc) {
  uint16_t u_hr, u_min, u_sec;
  const int64_t l_ref = monotonicns();
  const double d_trueref = truetickat(l_ref, d_retardreqd);
  int32_t l_hundredths = 0;
  int i_r = 0;
  for (int i_try = 1; i_r == 0; ++i_try) {
    i_r = settingtry(s_d, l_ref, d_trueref, i_try == i_settingtries, l_hundredths);
    if (i_r == 0) conprintf(" Clock write held up: setting again \n");
  }
  cs.d_lasterror = NAN;
  if (callresult r = written(i_r < 0 ? -1 : 0); r.ends()) return r;
  cs.i_clockset = 1;
  convert(static_cast<int32_t>(shownsecs(i_utc, static_cast<uint32_t>(l_hundredths / 100))), u_hr,
          u_min, u_sec);
  conprintf(" PC time set to [%02u:%02u:%02u]", unsigned{u_hr}, unsigned{u_min}, unsigned{u_sec});
  displ(cs.d_initialerror);
  return goon;
}

// The PC is already within the required accuracy: report, and the end with exit code 0.
callresult withinaccuracy(uint32_t ul_localtime, double d_retardreqd, int i_utc) {
  uint16_t u_hr, u_min, u_sec;
  convert(static_cast<int32_t>(shownsecs(i_utc, (ul_localtime + 1) % ul_secsperday)), u_hr, u_min,
          u_sec);
  conprintf(" PC Time is [%02u:%02u:%02u] \n", unsigned{u_hr}, unsigned{u_min}, unsigned{u_sec});
  conprintf(" Time precision (%8.3f) reached : ", thesettings().d_tolerance);
  conprintf(" Residual error is %9.3f secs. ", fabs(d_retardreqd));
  conprintf(d_retardreqd >= 0 ? " fast \n" : " slow \n");
  return {callend::accuracy, 0};
}

}  // namespace

// Moves the tick count to the settings' u_beforemidnight seconds after midnight (date untouched),
// and the first reading is made again.
callresult setpcmidnight(callstate& cs, pcmidnightstep& e_step) {
  const uint32_t ul_tp = static_cast<uint32_t>(thesettings().u_beforemidnight * gd_tickspersec);
  const int32_t l_tvar = setticks(ul_tp);
  cs.d_lasterror = NAN;
  e_step = pcmidnightstep::readagain;
  return written(l_tvar < 0 ? -1 : 0);
}

callresult setnewdate(const dosdate& s_d, const dosdate& s_shownpc, const dosdate& s_shown) {
  if (!calendar::isdosdate(s_d)) {  // the service would refuse it without a word
    conprintf(" PC Date [%02u-%02u-%04u] is beyond the years %u to %u that the PC clock holds \n",
              unsigned{s_shown.day}, unsigned{s_shown.month}, unsigned{s_shown.year},
              calendar::dos_first_year, calendar::dos_last_year);
    return {callend::clockfail, 1};
  }
  const int i_r = setdosdate(&s_d);
  if (callresult r = written(i_r); r.ends()) return r;
  conprintf(" PC Date changed from  [%02u-%02u-%04u]  to [%02u-%02u-%04u] \n",
            unsigned{s_shownpc.day}, unsigned{s_shownpc.month}, unsigned{s_shownpc.year},
            unsigned{s_shown.day}, unsigned{s_shown.month}, unsigned{s_shown.year});
  return goon;
}

// Within the accuracy only the date, if any, was corrected: the end. Else the first setting.
callresult setfirst(callstate& cs, const firstreading& f) {
  if (fabs(f.d_retardreqd) < thesettings().d_tolerance) {
    cs.d_initialerror -= f.d_retardreqd;
    cs.i_clockset = !samedate(f.s_dpc, f.s_d);
    return withinaccuracy(f.ul_localtime, f.d_retardreqd, f.i_utc);
  }
  return firstsetting(cs, f.s_d, f.d_retardreqd, f.i_utc);
}
