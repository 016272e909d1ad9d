// A pass's error from its sample: the tick count appears here, where the marker meets the clock.
#include "clock/passerror.h"

#include "clock/markererror.h"
#include "ground/clockconst.h"
#include "ground/clocksvc.h"
#include "ground/console.h"
#include "ground/settings.h"

double passerror(const sample& s, uint32_t ul_localtime) {
  const double d_ticktime = ticksatmono(s.l_arrivalns);
  double d_e = markererror(d_ticktime, ul_localtime, s.d_linedelay) * gd_tickspersec;
  const double d_halfday = ul_ticksperday / 2.0;
  if (d_e > d_halfday) d_e -= ul_ticksperday;
  if (d_e < -d_halfday) d_e += ul_ticksperday;
  return d_e;
}

void sayerror(double d_secs) {
  if (!thesettings().i_verbose) return;
  if (d_secs < 0) {
    conprintf(" PC is slow by %8.4f secs. \n", -d_secs);
  } else {
    conprintf(" PC is fast by %8.4f secs. \n", d_secs);
  }
}
