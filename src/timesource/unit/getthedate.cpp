// The date request: "D" CR, answered by YYMMDD CR.
#include <cctype>

#include "ground/clocksvc.h"
#include "ground/datespp.h"
#include "ground/fullyear.h"
#include "link/dialogue.h"
#include "timesource/unit/unit.h"

namespace {

// 1 when c_datestr starts with six digits naming a real calendar day (30 February is none; 29
// February only in a leap year, of the four-digit year that fullyear reads the two digits as:
// 00 in 2100 is none). A reply that does not is treated as no reply: no date is ever set, nor
// reported set, from a garbled one.
int validdate(const char* c_datestr, uint16_t& u_year, uint16_t& u_month, uint16_t& u_date) {
  for (int i = 0; i < 6; ++i) {
    if (!isdigit(static_cast<unsigned char>(c_datestr[i]))) return 0;
  }
  auto pair = [c_datestr](int i) {
    return static_cast<uint16_t>((c_datestr[i] - '0') * 10 + (c_datestr[i + 1] - '0'));
  };
  const uint16_t u_m = pair(2), u_d = pair(4);
  const uint16_t u_y = pair(0);
  if (u_m < 1 || u_m > 12 || u_d < 1) return 0;
  if (u_d > monthlength(u_m, fullyear(u_y))) return 0;
  u_year = u_y;
  u_month = u_m;
  u_date = u_d;
  return 1;
}

}  // namespace

int getthedate(int64_t& l_tt, uint16_t& u_yr1, uint16_t& u_mn1, uint16_t& u_dt1) {
  char c_datestr[8] = {0};  // seven characters and the NUL that getstr does not write
  uint16_t u_year = 0, u_month = 0, u_date = 0;

  drain();  // an echo still on its way is dropped as soon as the line falls quiet
  putout("D", 1);
  l_tt = monotonicns();  // read before any reply: it dates the request
  const int i_got = getstr(c_datestr, 7);
  if (i_got == getstr_gone) return getthedate_gone;
  if (i_got == 0) return 0;
  if (validdate(c_datestr, u_year, u_month, u_date) == 0) return 0;
  u_yr1 = u_year;
  u_mn1 = u_month;
  u_dt1 = u_date;
  return 1;
}
