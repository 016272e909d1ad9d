// The initial setting: a date paired with a marker from the source, the three midnight guards
// (the source's, the PC's own, the local time's), the PC date, and the first setting.
#include <cmath>

#include "clock/localtime.h"
#include "clock/markererror.h"
#include "clock/measuring.h"
#include "clock/ontime.h"
#include "clock/setting.h"
#include "clock/userexit.h"
#include "clock/written.h"
#include "clock/zoneview.h"
#include "ground/calendar.h"
#include "ground/clocksvc.h"
#include "ground/console.h"
#include "ground/datespp.h"
#include "ground/serialkit.h"
#include "ground/settings.h"
#include "ground/transcript.h"
#include "timesource/reading.h"

namespace {

// Which midnight a reading found too close, if any.
enum midnight {
  midnight_none,
  midnight_source,  // the source's time of day
  midnight_local,   // the local time to be set
  midnight_pc,      // the PC's own, which a measuring run (/Q) waits out instead of moving
};

// A pass that found a midnight too close: the end with /A, else a report and goon, or the end
// when Esc was pressed. h:m:s is the time shown.
callresult waitformidnight(midnight e_which, uint32_t ul_secstogo, uint16_t u_hr, uint16_t u_min,
                           uint16_t u_sec) {
  if (gi_dontwait) {
    if (e_which == midnight_source) {
      conprintf(" Too close before midnight on time source ");
      conprintf(" Time Source is [%02u:%02u:%02u] \n", unsigned{u_hr}, unsigned{u_min},
                unsigned{u_sec});
    } else if (e_which == midnight_pc) {
      conprintf(" Too close before midnight on PC clock ");
      conprintf(" PC Time is [%02u:%02u:%02u] \n", unsigned{u_hr}, unsigned{u_min},
                unsigned{u_sec});
    } else {
      conprintf(" Too close before midnight on time setting ");
      conprintf(" Time to be Set is [%02u:%02u:%02u] \n", unsigned{u_hr}, unsigned{u_min},
                unsigned{u_sec});
    }
    return {callend::midnight, 1};
  }
  if (gi_verbose)
    conprintf(" %lu seconds before midnight \n", static_cast<unsigned long>(ul_secstogo));
  if (gfkbhit() && getkey() == c_esc) {
    conprintf(" User Terminating Program \n");
    return {callend::esc, 1};
  }
  return goon;
}

// The PC's own seconds of day at the marker (tick count d_ticktime).
uint32_t pcsecsofday(double d_ticktime) {
  return static_cast<uint32_t>(static_cast<int32_t>(floor(d_ticktime / gd_tickspersec)));
}

// When the PC's own clock is within gu_beforemidnight of its midnight, moves the tick count
// to gu_beforemidnight seconds after midnight (date untouched) and sets i_moved.
callresult movepcfrommidnight(callstate& cs, double d_ticktime, int& i_moved) {
  const uint32_t ul_secstogo = ul_secsperday - 1 - pcsecsofday(d_ticktime);
  i_moved = 0;
  if (gu_beforemidnight <= ul_secstogo) return goon;
  const uint32_t ul_tp = static_cast<uint32_t>(gu_beforemidnight * gd_tickspersec);
  const int32_t l_tvar = setticks(ul_tp);
  cs.d_lasterror = NAN;
  i_moved = 1;
  return written(l_tvar < 0 ? -1 : 0);
}

// The source's local date of the reading: its date stepped by the local time's day carry.
dosdate localdate(const sourcedate& sd, int i_datemode) {
  dosdate s_d;
  s_d.year = sd.u_year;
  s_d.month = static_cast<uint8_t>(sd.u_month);
  s_d.day = static_cast<uint8_t>(sd.u_date);
  stepdosdate(s_d, i_datemode);
  return s_d;
}

// Sets the PC's DOS date s_dpc to the source's local date s_d when they differ; a measuring
// run (/Q) only says so. The dates are shown as the user reads them at seconds of day ul_secs.
callresult setdate(const dosdate& s_dpc, const dosdate& s_d, int i_utc, uint32_t ul_secs) {
  dosdate s_shownpc = s_dpc, s_shown = s_d;
  uint32_t ul_pcat = ul_secs, ul_at = ul_secs;
  shownlocal(i_utc, ul_pcat, s_shownpc);
  shownlocal(i_utc, ul_at, s_shown);
  if (samedate(s_dpc, s_d)) {
    conprintf(" PC Date is [%02u-%02u-%04u] \n", unsigned{s_shown.day}, unsigned{s_shown.month},
              unsigned{s_shown.year});
    return goon;
  }
  if (gi_measureonly) {
    conprintf(" PC Date is [%02u-%02u-%04u], not [%02u-%02u-%04u] (not set) \n",
              unsigned{s_shownpc.day}, unsigned{s_shownpc.month}, unsigned{s_shownpc.year},
              unsigned{s_shown.day}, unsigned{s_shown.month}, unsigned{s_shown.year});
    return goon;
  }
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
  conprintf(" Time precision (%8.3f) reached : ", gd_tolerance);
  conprintf(" Residual error is %9.3f secs. ", fabs(d_retardreqd));
  conprintf(d_retardreqd >= 0 ? " fast \n" : " slow \n");
  return {callend::accuracy, 0};
}

}  // namespace

callresult initialsetting(callstate& cs, service& src) {
  midnight e_wait = midnight_none;
  uint32_t ul_secstogo = 0;
  uint16_t u_hr = 0, u_min = 0, u_sec = 0;

  // The convergence loop's time-out counts from here; the rest of its state starts as declared.
  cs.t0 = monotonicns();
  for (;;) {
    if (e_wait != midnight_none) {
      if (callresult r = waitformidnight(e_wait, ul_secstogo, u_hr, u_min, u_sec); r.ends()) {
        return r;
      }
    }
    e_wait = midnight_none;
    reading rd;
    if (callresult r = readdated(src, rd); r.ends()) return r;
    rd.m.d_linedelay = cs.d_linedelay;
    const double d_ticktime = ticksatmono(rd.m.l_arrivalns);
    // a leap second is the day's last
    ul_secstogo = rd.m.ul_daylength - rd.m.ul_second - 1;
    if (gu_beforemidnight > ul_secstogo) {  // the source's midnight
      e_wait = midnight_source;
      convert(static_cast<int32_t>(rd.m.ul_second), u_hr, u_min, u_sec);
      continue;
    }
    if (gi_measureonly) {  // the PC's own midnight is waited out, not moved away from
      ul_secstogo = ul_secsperday - 1 - pcsecsofday(d_ticktime);
      if (gu_beforemidnight > ul_secstogo) {
        e_wait = midnight_pc;
        convert(static_cast<int32_t>(pcsecsofday(d_ticktime)), u_hr, u_min, u_sec);
        continue;
      }
    } else {
      int i_moved = 0;
      if (callresult r = movepcfrommidnight(cs, d_ticktime, i_moved); r.ends()) return r;
      if (i_moved) continue;
    }
    int i_datemode = 0;
    const uint32_t ul_localtime = loctime(rd.m.ul_second, i_datemode);
    const double d_retardreqd = markererror(d_ticktime, ul_localtime, rd.m.d_linedelay);
    ul_secstogo = ul_secsperday - 1 - ul_localtime;
    if (gu_beforemidnight > ul_secstogo) {  // the local time's midnight
      e_wait = midnight_local;
      convert(static_cast<int32_t>(ul_localtime), u_hr, u_min, u_sec);
      continue;
    }
    if (escwaiting()) return userexit();  // typed while the date and the time were read
    transcript_note("first reading: PC error %+.4f s (positive: fast)", d_retardreqd);
    cs.d_lasterror = d_retardreqd;
    const dosdate s_d = localdate(rd.sd, i_datemode);
    dosdate s_dpc;
    getdosdate(&s_dpc);
    // the whole correction, the days by which the PC's date was off included
    cs.d_initialerror = fullerror(s_dpc, s_d, d_retardreqd);
    if (callresult r = setdate(s_dpc, s_d, src.table().i_utc, ul_localtime); r.ends()) return r;
    if (gi_measureonly) {  // nothing is set: the loop's passes measure
      cs.d_dayerror = ul_secsperday * round(cs.d_initialerror / ul_secsperday);
      cs.ul_localtime = ul_localtime;
      cs.s_d = s_d;
      cs.d_retardreqd = d_retardreqd;
      return goon;
    }
    if (fabs(d_retardreqd) < gd_tolerance) {  // only the date, if any, was corrected
      cs.d_initialerror -= d_retardreqd;
      cs.i_clockset = !samedate(s_dpc, s_d);
      return withinaccuracy(ul_localtime, d_retardreqd, src.table().i_utc);
    }
    if (callresult r = firstsetting(cs, s_d, d_retardreqd, src.table().i_utc); r.ends()) return r;
    cs.ul_localtime = ul_localtime;
    cs.s_d = s_d;
    cs.d_retardreqd = d_retardreqd;
    return goon;
  }
}
