// Prints the first correction of the PC clock as a signed h:m:s, its whole days before it.
#include <cmath>
#include <cstdint>

#include "clock/localtime.h"
#include "ground/console.h"
#include "ground/datespp.h"

void displ(double d_r) {
  uint16_t u_h = 0, u_m = 0, u_s = 0;

  conprintf(" Initial correction ");
  if (d_r < 0) {  // the PC is behind: the clock is moved forward
    conprintf("+");
    d_r = -d_r;
  } else {
    conprintf("-");
  }
  const double d_whole = floor(d_r);
  const int64_t l_days = static_cast<int64_t>(floor(d_whole / ul_secsperday));
  if (l_days > 0) conprintf("%lldd ", static_cast<long long>(l_days));
  convert(static_cast<int32_t>(d_whole - static_cast<double>(l_days) * ul_secsperday), u_h, u_m,
          u_s);
  conprintf("%02u:", static_cast<unsigned>(u_h));
  conprintf("%02u:", static_cast<unsigned>(u_m));
  conprintf("%06.3f \n", u_s + (d_r - d_whole));
}
