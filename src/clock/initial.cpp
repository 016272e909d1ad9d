// The initial setting: date and time read from the unit as a pair, the three midnight guards
// (the source's, the PC's own, the local time's), the PC date, and the first setting.
#include <cmath>

#include "clock/markererror.h"
#include "clock/measuring.h"
#include "clock/setting.h"
#include "driver/tidyup.h"
#include "ground/console.h"
#include "ground/datespp.h"
#include "ground/duration.h"
#include "ground/serialkit.h"
#include "ground/settings.h"
#include "link/dialogue.h"
#include "timesource/unit/unit.h"

namespace {

// One reading of the unit: the date request's tick count and date, and the marker stamp.
struct reading {
  uint32_t ul_temp1;
  uint16_t u_year, u_month, u_date;
  double d_ticktime;
  uint32_t ul_extime;
};

// A pass that found a midnight too close: abort with /A, else report and test for Esc.
// i_mode 2: the source's midnight; 3: the local time's; 4: the PC's own, which a measuring run
// (/Q) waits out instead of moving the clock. h:m:s is the time shown.
void waitformidnight(callstate& cs, int i_mode, uint32_t ul_secstogo, uint16_t u_hr, uint16_t u_min,
                     uint16_t u_sec) {
  if (gi_dontwait) {
    if (i_mode == 2) {
      conprintf(" Too close before midnight on time source ");
      conprintf(" Time Source is [%02u:%02u:%02u] \n", unsigned{u_hr}, unsigned{u_min},
                unsigned{u_sec});
    } else if (i_mode == 4) {
      conprintf(" Too close before midnight on PC clock ");
      conprintf(" PC Time is [%02u:%02u:%02u] \n", unsigned{u_hr}, unsigned{u_min},
                unsigned{u_sec});
    } else {
      conprintf(" Too close before midnight on time setting ");
      conprintf(" Time to be Set is [%02u:%02u:%02u] \n", unsigned{u_hr}, unsigned{u_min},
                unsigned{u_sec});
    }
    endcall(cs, 1, callend::midnight);
  }
  if (gi_verbose)
    conprintf(" %lu seconds before midnight \n", static_cast<unsigned long>(ul_secstogo));
  if (gfkbhit() && getkey() == c_esc) {
    conprintf(" User Terminating Program \n");
    endcall(cs, 1, callend::esc);
  }
}

// Date request, then time request and capture; a failure of either ends the program (the
// line gone, when that is why).
void readunit(callstate& cs, reading& rd) {
  if (getthedate(rd.ul_temp1, rd.u_year, rd.u_month, rd.u_date) == 0) {
    checkline(cs);
    conprintf(" Timed out getting information \n");
    endcall(cs, 1, callend::nodate);
  }
  flush();
  putout("T", 1);
  const int i_r = gettim(rd.d_ticktime, rd.ul_extime);
  if (i_r != 1) {
    checkline(cs);
    conprintf(" Unable to get Time {%1d} \n", i_r);
    endcall(cs, 1, callend::notime);
  }
}

// 1 when more seconds passed since the date request than the source's time of day counts:
// the source passed midnight after its date was read.
int dateisold(const reading& rd) {
  double d_tickdiff;
  if (rd.ul_temp1 < rd.d_ticktime) {
    d_tickdiff = rd.d_ticktime - rd.ul_temp1;
  } else {  // the PC's counter passed its midnight in between
    d_tickdiff = rd.d_ticktime + ul_ticksperday - rd.ul_temp1;
  }
  return d_tickdiff / gd_tickspersec > rd.ul_extime;
}

// The PC's own seconds of day at the marker (tick count d_ticktime).
uint32_t pcsecsofday(double d_ticktime) {
  return static_cast<uint32_t>(static_cast<int32_t>(floor(d_ticktime / gd_tickspersec)));
}

// When the PC's own clock is within gu_beforemidnight of its midnight, moves the tick count
// to gu_beforemidnight seconds after midnight (date untouched) and returns 1.
int movepcfrommidnight(callstate& cs, double d_ticktime) {
  const uint32_t ul_secstogo = ul_secsperday - 1 - pcsecsofday(d_ticktime);
  if (gu_beforemidnight <= ul_secstogo) return 0;
  const uint32_t ul_tp = static_cast<uint32_t>(gu_beforemidnight * gd_tickspersec);
  closestretch(cs);
  const int32_t l_tvar = setticks(ul_tp);
  openstretch(cs);
  checkwritten(cs, l_tvar < 0 ? -1 : 0);
  return 1;
}

// The source's local date of the reading: its date stepped by the local time's day carry.
dosdate sourcedate(reading& rd, int i_datemode) {
  if (i_datemode == 1) nextday(rd.u_date, rd.u_month, rd.u_year);
  if (i_datemode == -1) prevday(rd.u_date, rd.u_month, rd.u_year);
  dosdate s_d;
  s_d.year = fullyear(rd.u_year);
  s_d.month = static_cast<uint8_t>(rd.u_month);
  s_d.day = static_cast<uint8_t>(rd.u_date);
  return s_d;
}

// Sets the PC's DOS date s_dpc to the source's local date s_d when they differ; a measuring
// run (/Q) only says so.
void setdate(callstate& cs, const dosdate& s_dpc, const dosdate& s_d) {
  if (samedate(s_dpc, s_d)) {
    conprintf(" PC Date is [%02u-%02u-%04u] \n", unsigned{s_d.day}, unsigned{s_d.month},
              unsigned{s_d.year});
    return;
  }
  if (gi_measureonly) {
    conprintf(" PC Date is [%02u-%02u-%04u], not [%02u-%02u-%04u] (not set) \n",
              unsigned{s_dpc.day}, unsigned{s_dpc.month}, unsigned{s_dpc.year}, unsigned{s_d.day},
              unsigned{s_d.month}, unsigned{s_d.year});
    return;
  }
  closestretch(cs);
  const int i_r = setdosdate(&s_d);
  openstretch(cs);
  checkwritten(cs, i_r);
  conprintf(" PC Date changed from  [%02u-%02u-%04u]  to [%02u-%02u-%04u] \n", unsigned{s_dpc.day},
            unsigned{s_dpc.month}, unsigned{s_dpc.year}, unsigned{s_d.day}, unsigned{s_d.month},
            unsigned{s_d.year});
}

// Writes the local time of the second group plus one second to the BIOS tick count and the
// DOS time. 24:00:00 is written as 00:00:00 of the day after s_d.
void firstsetting(callstate& cs, uint32_t ul_localtime, const dosdate& s_d, double d_retardreqd) {
  uint16_t u_hr, u_min, u_sec;
  closestretch(cs);
  uint32_t ul_tp = static_cast<uint32_t>(floor(ul_localtime + 1 + 0.5) * gd_tickspersec);
  const int i_wrap = ul_tp >= ul_ticksperday;
  if (i_wrap) ul_tp -= ul_ticksperday;
  int i_r = setticks(ul_tp) < 0 ? -1 : setdosticks(static_cast<int32_t>(ul_tp));
  if (i_r == 0 && i_wrap) {
    dosdate s_next = s_d;
    stepdosdate(s_next, 1);
    i_r = setdosdate(&s_next);
  }
  openstretch(cs);
  checkwritten(cs, i_r);
  cs.i_clockset = 1;
  convert(static_cast<int32_t>((ul_localtime + 1) % ul_secsperday), u_hr, u_min, u_sec);
  conprintf(" PC time set to [%02u:%02u:%02u]", unsigned{u_hr}, unsigned{u_min}, unsigned{u_sec});
  displ(d_retardreqd);
}

// The PC is already within the required accuracy: report and end with exit code 0.
[[noreturn]] void withinaccuracy(callstate& cs, uint32_t ul_localtime, double d_retardreqd) {
  uint16_t u_hr, u_min, u_sec;
  convert(static_cast<int32_t>(ul_localtime + 1), u_hr, u_min, u_sec);
  conprintf(" PC Time is [%02u:%02u:%02u] \n", unsigned{u_hr}, unsigned{u_min}, unsigned{u_sec});
  conprintf(" Time precision (%8.3f) reached : ", gd_tolerance);
  conprintf(" Residual error is %9.3f secs. ", fabs(d_retardreqd));
  conprintf(d_retardreqd >= 0 ? " fast \n" : " slow \n");
  endcall(cs, 0, callend::accuracy);
}

}  // namespace

void initialsetting(callstate& cs) {
  int i_mode = 0;
  uint32_t ul_secstogo = 0;
  uint16_t u_hr = 0, u_min = 0, u_sec = 0;

  // The convergence loop's time-out counts from here; the rest of its state starts as declared.
  cs.t0 = caltime();
  for (;;) {
    if (i_mode >= 2) waitformidnight(cs, i_mode, ul_secstogo, u_hr, u_min, u_sec);
    i_mode = 0;
    reading rd;
    readunit(cs, rd);
    if (dateisold(rd)) {
      i_mode = 1;
      continue;
    }
    ul_secstogo = ul_secsperday - rd.ul_extime - 1;
    if (gu_beforemidnight > ul_secstogo) {  // the source's midnight
      i_mode = 2;
      convert(static_cast<int32_t>(rd.ul_extime), u_hr, u_min, u_sec);
      continue;
    }
    if (gi_measureonly) {  // the PC's own midnight is waited out, not moved away from
      ul_secstogo = ul_secsperday - 1 - pcsecsofday(rd.d_ticktime);
      if (gu_beforemidnight > ul_secstogo) {
        i_mode = 4;
        convert(static_cast<int32_t>(pcsecsofday(rd.d_ticktime)), u_hr, u_min, u_sec);
        continue;
      }
    } else if (movepcfrommidnight(cs, rd.d_ticktime)) {
      continue;
    }
    int i_datemode = 0;
    const uint32_t ul_localtime = loctime(rd.ul_extime, i_datemode);
    const double d_retardreqd = markererror(rd.d_ticktime, ul_localtime, cs.d_loopdelay);
    ul_secstogo = ul_secsperday - 1 - ul_localtime;
    if (gu_beforemidnight > ul_secstogo) {  // the local time's midnight
      i_mode = 3;
      convert(static_cast<int32_t>(ul_localtime), u_hr, u_min, u_sec);
      continue;
    }
    cs.d_initialerror = d_retardreqd;
    const dosdate s_d = sourcedate(rd, i_datemode);
    dosdate s_dpc;
    getdosdate(&s_dpc);
    setdate(cs, s_dpc, s_d);
    if (gi_measureonly) {  // nothing is set: the loop's passes measure
      cs.d_initialerror = fullerror(s_dpc, s_d, d_retardreqd);
      cs.d_dayerror = ul_secsperday * round(cs.d_initialerror / ul_secsperday);
      cs.ul_localtime = ul_localtime;
      cs.s_d = s_d;
      cs.d_retardreqd = d_retardreqd;
      return;
    }
    if (fabs(d_retardreqd) < gd_tolerance) withinaccuracy(cs, ul_localtime, d_retardreqd);
    firstsetting(cs, ul_localtime, s_d, d_retardreqd);
    cs.ul_localtime = ul_localtime;
    cs.s_d = s_d;
    cs.d_retardreqd = d_retardreqd;
    return;
  }
}
