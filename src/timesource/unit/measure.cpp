// Loop-delay measurement: a "$" echoed by the time unit, timed in polls of a nominal u_pollms.
#include <ctime>

#include "ground/clocksvc.h"
#include "ground/console.h"
#include "ground/serialkit.h"
#include "ground/settings.h"
#include "link/dialogue.h"
#include "timesource/unit/unit.h"

int measure(double& d_d) {
  int i_n = 0;
  int i_stat = 0;
  const int32_t ta = caltime();  // before the discard and the pause: both count to the limit

  flush();
  putout("L", 1);
  delay(300);
  uint16_t u_count = 0;
  int i_c = 0;
  const int i_cc = '$';
  putout("$", 0);
  while (i_c != i_cc) {
    i_c = asigetc(gi_port);  // anything but "$" is dropped
    if (i_c == asigone) {
      i_stat = 1;
      break;
    }
    delay(u_pollms);
    u_count = static_cast<uint16_t>(u_count + 1);
    i_n = i_n + 1;
    if (i_n == 400) {
      i_n = 0;
      const int32_t tb = caltime();
      if (difftime(tb, ta) > 3.0) {
        i_stat = 1;
        break;
      }
    }
  }
  d_d = u_count / (1000.0 / u_pollms);  // every poll counts as a whole one
  d_d = d_d / 2.0;                      // out and back
  return i_stat;
}

double unbiaseddelay(double d_loopdelay) { return d_loopdelay - d_loopdelaybias; }

callresult loopdelay(callstate& cs) {
  double d_looptime = 0.0;

  if (gi_verbose) conprintf(" Measuring Loop Delay ");
  cs.d_loopdelay = 0.0;
  for (uint16_t u_k = 0; u_k < 3; ++u_k) {
    if (gi_verbose) conprintf("#");
    if (measure(d_looptime) != 0) {
      if (linegone()) return {callend::linegone, 1};
      conprintf("\n Connection lost while measuring loop time \n");
      return {callend::nodelay, 1};
    }
    cs.d_loopdelay = cs.d_loopdelay + d_looptime;
  }
  cs.d_loopdelay = cs.d_loopdelay / 3.0;
  cs.d_linedelay = unbiaseddelay(cs.d_loopdelay);
  cs.i_delayknown = 1;
  if (gi_verbose) conprintf(" Loopdelay is %6.3f seconds                \n", cs.d_loopdelay);
  return goon;
}
