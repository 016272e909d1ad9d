#include "model_euro_format.h"

#include <cstdio>

#include "ground/calendar.h"
#include "timesource/euro/eurocal.h"

namespace sim {

namespace {

// The next change of summer time after the UTC instant t, as the local month, day and hour in
// force before it (spring 02 MEZ, autumn 03 MESZ).
void next_change(int64_t t, unsigned* month, unsigned* day, unsigned* hour) {
  int64_t y = calendar::civil_from_days(calendar::floordiv(t, 86400)).year;
  int64_t at = eurocal::summer_starts(y);
  bool spring = true;
  if (t >= at) {
    at = eurocal::summer_ends(y);
    spring = false;
    if (t >= at) {
      at = eurocal::summer_starts(y + 1);
      spring = true;
    }
  }
  const int64_t local = at + (spring ? 3600 : 7200);
  const calendar::civil d = calendar::civil_from_days(calendar::floordiv(local, 86400));
  *month = d.month;
  *day = d.day;
  *hour = static_cast<unsigned>(calendar::floormod(local, 86400) / 3600);
}

}  // namespace

std::string euro_line_text(int64_t utc_days, unsigned utc_sec, const euro_format& f) {
  const bool leap_now = utc_sec >= 86400;
  // The zone and the local time follow from the second itself, or for 23:59:60 from the
  // 23:59:59 before it, whose local minute it extends.
  const int64_t t = utc_days * 86400 + (leap_now ? 86399 : utc_sec);
  const bool summer = eurocal::cet_summer(t);
  const int64_t lt = t + (summer ? 7200 : 3600);
  const int64_t ldays = calendar::floordiv(lt, 86400);
  const calendar::civil ld = calendar::civil_from_days(ldays);
  const unsigned lsod = static_cast<unsigned>(calendar::floormod(lt, 86400));
  const unsigned second = leap_now ? 60 : lsod % 60;

  // The repeated hour: the hour before the autumn change (A, MESZ) and the one after (B, MEZ).
  const int64_t ends = eurocal::summer_ends(ld.year);
  char mark = ':';
  if (t >= ends - 3600 && t < ends) mark = 'A';
  if (t >= ends && t < ends + 3600) mark = 'B';

  const calendar::civil ud = calendar::civil_from_days(utc_days);
  const unsigned usod = leap_now ? 86399 : utc_sec;
  unsigned nm, nd, nh;
  next_change(t, &nm, &nd, &nh);
  const int dut1 = f.dut1_tenths < 0 ? -f.dut1_tenths : f.dut1_tenths;
  std::string text = f.text.substr(0, 13);
  text.resize(13, ' ');

  char buf[256];  // 80 in use; the rest quiets the bound the compiler cannot see
  std::snprintf(
      buf, sizeof buf,
      "%04lld-%02u-%02u %02u%c%02u:%02u %-4s %u%02u%03u%02u%02u%02u%04lld%02u%02u%02u%02u%05lld"
      "%c%u%c%02u%04u%c%s%c\r\n",
      static_cast<long long>(ld.year), ld.month, ld.day, lsod / 3600, mark, lsod / 60 % 60, second,
      summer ? "MESZ" : "MEZ", eurocal::iso_weekday(ldays),
      eurocal::iso_week(ld.year, ld.month, ld.day), eurocal::day_of_year(ld.year, ld.month, ld.day),
      nm, nd, nh, static_cast<long long>(ud.year), ud.month, ud.day, usod / 3600, usod / 60 % 60,
      static_cast<long long>(eurocal::mjd_from_days(utc_days) % 100000),
      f.dut1_tenths < 0 ? '-' : '+', static_cast<unsigned>(dut1), f.leap ? f.leap : '0',
      f.leap ? f.leap_month : 0u, f.delay_tenth_ms % 10000, f.text_seq, text.c_str(),
      f.measured ? '#' : '*');
  return buf;
}

std::string euro_line_text(int64_t utc_epoch, const euro_format& f) {
  return euro_line_text(calendar::floordiv(utc_epoch, 86400),
                        static_cast<unsigned>(calendar::floormod(utc_epoch, 86400)), f);
}

}  // namespace sim
