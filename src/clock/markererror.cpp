// The PC's error at the on-time marker, from the marker stamp, the line's delay and /M.
#include "clock/markererror.h"

#include "ground/clockconst.h"
#include "ground/settings.h"

double markererror(double d_ticktime, uint32_t ul_localtime, double d_linedelay) {
  const double d_truetime = ul_localtime + d_linedelay - thesettings().d_markeradvance;
  return d_ticktime / gd_tickspersec - d_truetime;
}
