// Calendar arithmetic (one day forward or back, seconds split into h:m:s) and writing the
// DOS time from a tick count.
#include "ground/datespp.h"

#include <cmath>

#include "ground/calendar.h"
#include "ground/clocksvc.h"

namespace {
const uint16_t md[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};  // February 28
}  // namespace

uint16_t monthlength(uint16_t m, uint16_t y) {
  if (m == 2 && calendar::is_leap_year(y)) return 29;
  return md[m - 1];
}

namespace {

// Days from 1 January 1970 to date s; a month outside 1..12 counts as January.
int32_t daynumber(const dosdate& s) {
  const unsigned u_month = s.month >= 1 && s.month <= 12 ? s.month : 1;
  return static_cast<int32_t>(calendar::days_from_civil(s.year, u_month, 1)) + s.day - 1;
}

}  // namespace

int32_t daysbetween(const dosdate& a, const dosdate& b) { return daynumber(a) - daynumber(b); }

void nextday(uint16_t& d, uint16_t& m, uint16_t& y) {
  if (m < 1 || m > 12) return;  // not a date: left as it is
  d = static_cast<uint16_t>(d + 1);
  if (d > monthlength(m, y)) {
    d = 1;
    m = static_cast<uint16_t>(m + 1);
    if (m > 12) {
      m = 1;
      y = static_cast<uint16_t>(y + 1);
    }
  }
}

void prevday(uint16_t& d, uint16_t& m, uint16_t& y) {
  if (m < 1 || m > 12) return;  // not a date: left as it is
  d = static_cast<uint16_t>(d - 1);
  if (d < 1) {
    m = static_cast<uint16_t>(m - 1);
    if (m < 1) {
      m = 12;
      y = static_cast<uint16_t>(y - 1);
    }
    d = monthlength(m, y);
  }
}

void stepdosdate(dosdate& s, int i_days) {
  uint16_t d = s.day, m = s.month, y = s.year;
  if (i_days > 0) nextday(d, m, y);
  if (i_days < 0) prevday(d, m, y);
  s.day = static_cast<uint8_t>(d);
  s.month = static_cast<uint8_t>(m);
  s.year = y;
}

int samedate(const dosdate& a, const dosdate& b) {
  return a.year == b.year && a.month == b.month && a.day == b.day;
}

void convert(int32_t ss, uint16_t& h, uint16_t& m, uint16_t& s) {
  const uint32_t ul_ss = static_cast<uint32_t>(ss);
  const uint32_t ul_mins = ul_ss / 60;
  s = static_cast<uint16_t>(ul_ss - 60 * ul_mins);
  const uint32_t ul_hrs = ul_mins / 60;
  m = static_cast<uint16_t>(ul_mins - 60 * ul_hrs);
  h = static_cast<uint16_t>(ul_hrs);
}

int setdosticks(int32_t x) {
  const int32_t l_hundredths =
      static_cast<int32_t>(floor(x * 100.0 * ul_secsperday / ul_ticksperday));
  const int32_t l_secs = l_hundredths / 100;
  const int32_t l_mins = l_secs / 60;
  dostime t;
  t.hundredths = static_cast<uint8_t>(l_hundredths % 100);
  t.second = static_cast<uint8_t>(l_secs % 60);
  t.minute = static_cast<uint8_t>(l_mins % 60);
  t.hour = static_cast<uint8_t>(l_mins / 60);
  return setdostime(&t);
}
