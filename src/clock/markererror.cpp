// The PC's error at the on-time marker, from the marker stamp, the loop delay and /M.
#include "clock/markererror.h"

#include "ground/clockconst.h"
#include "ground/settings.h"

double onewaydelay(double d_loopdelay) { return d_loopdelay - d_loopdelaybias; }

double markererror(double d_ticktime, uint32_t ul_localtime, double d_loopdelay) {
  const double d_truetime = ul_localtime + onewaydelay(d_loopdelay) - gd_markeradvance;
  return d_ticktime / gd_tickspersec - d_truetime;
}
