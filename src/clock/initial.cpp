// The first reading: a date paired with a sample from the source, the three midnight guards
// (the source's, the PC's own, the local time's), the PC's date, and the reading handed to the
// consumer, which sets the clock or keeps it for the passes that measure.
#include <cmath>

#include "clock/consumer.h"
#include "clock/localtime.h"
#include "clock/markererror.h"
#include "clock/measuring.h"
#include "clock/setting.h"
#include "clock/userexit.h"
#include "clock/zoneview.h"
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
  if (thesettings().i_dontwait) {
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
  if (thesettings().i_verbose)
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

// The source's local date of the reading: its date stepped by the local time's day carry.
dosdate localdate(const sourcedate& sd, int i_datemode) {
  dosdate s_d;
  s_d.year = sd.u_year;
  s_d.month = static_cast<uint8_t>(sd.u_month);
  s_d.day = static_cast<uint8_t>(sd.u_date);
  stepdosdate(s_d, i_datemode);
  return s_d;
}

// The PC's DOS date s_dpc against the source's local date s_d: said when they are the same,
// else handed to the consumer. The dates are shown as the user reads them at seconds of day
// ul_secs.
callresult seedate(const consumer& use, const dosdate& s_dpc, const dosdate& s_d, int i_utc,
                   uint32_t ul_secs) {
  dosdate s_shownpc = s_dpc, s_shown = s_d;
  uint32_t ul_pcat = ul_secs, ul_at = ul_secs;
  shownlocal(i_utc, ul_pcat, s_shownpc);
  shownlocal(i_utc, ul_at, s_shown);
  if (samedate(s_dpc, s_d)) {
    conprintf(" PC Date is [%02u-%02u-%04u] \n", unsigned{s_shown.day}, unsigned{s_shown.month},
              unsigned{s_shown.year});
    return goon;
  }
  return use.newdate(s_d, s_shownpc, s_shown);
}

}  // namespace

callresult initialsetting(callstate& cs, service& src, const consumer& use) {
  const settings& set = thesettings();
  midnight e_wait = midnight_none;
  uint32_t ul_secstogo = 0;
  uint16_t u_hr = 0, u_min = 0, u_sec = 0;
  const int i_utc = src.table().i_utc;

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
    if (set.u_beforemidnight > ul_secstogo) {  // the source's midnight
      e_wait = midnight_source;
      convert(static_cast<int32_t>(rd.m.ul_second), u_hr, u_min, u_sec);
      continue;
    }
    ul_secstogo = ul_secsperday - 1 - pcsecsofday(d_ticktime);
    if (set.u_beforemidnight > ul_secstogo) {  // the PC's own midnight
      pcmidnightstep e_step = pcmidnightstep::readagain;
      if (callresult r = use.pcmidnight(cs, e_step); r.ends()) return r;
      if (e_step == pcmidnightstep::waitout) {
        e_wait = midnight_pc;
        convert(static_cast<int32_t>(pcsecsofday(d_ticktime)), u_hr, u_min, u_sec);
      }
      continue;
    }
    int i_datemode = 0;
    const uint32_t ul_localtime = loctime(rd.m.ul_second, i_datemode);
    const double d_retardreqd = markererror(d_ticktime, ul_localtime, rd.m.d_linedelay);
    ul_secstogo = ul_secsperday - 1 - ul_localtime;
    if (set.u_beforemidnight > ul_secstogo) {  // the local time's midnight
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
    cs.d_firsterror = cs.d_initialerror;
    if (callresult r = seedate(use, s_dpc, s_d, i_utc, ul_localtime); r.ends()) return r;
    if (callresult r = use.first(cs, {s_dpc, s_d, ul_localtime, d_retardreqd, i_utc}); r.ends()) {
      return r;
    }
    cs.ul_localtime = ul_localtime;
    cs.s_d = s_d;
    cs.d_retardreqd = d_retardreqd;
    return goon;
  }
}
