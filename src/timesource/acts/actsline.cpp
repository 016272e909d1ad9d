#include "timesource/acts/actsline.h"

#include <cstring>

#include "ground/calendar.h"

namespace {

constexpr size_t linelen = 50;

// 1 when the MJD's day is the last of its month.
int lastofmonth(int32_t mjd) {
  return calendar::civil_from_days(mjd - calendar::mjd_of_1970 + 1).day == 1;
}

// The line without CR and LF at either end.
void trim(const char*& s, size_t& n) {
  while (n > 0 && (s[0] == '\r' || s[0] == '\n')) {
    ++s;
    --n;
  }
  while (n > 0 && (s[n - 1] == '\r' || s[n - 1] == '\n')) --n;
}

bool isdigitch(char c) { return c >= '0' && c <= '9'; }

// The decimal value of s[at..at+len), or -1 when a character is not a digit.
int32_t field(const char* s, size_t at, size_t len) {
  int32_t v = 0;
  for (size_t i = at; i < at + len; ++i) {
    if (!isdigitch(s[i])) return -1;
    v = v * 10 + (s[i] - '0');
  }
  return v;
}

// The fixed characters of the layout: separators where they belong and a marker at the end.
bool layoutok(const char* s) {
  static const struct {
    size_t at;
    char c;
  } fixed[] = {{5, ' '},  {8, '-'},  {11, '-'}, {14, ' '}, {17, ':'}, {20, ':'}, {23, ' '},
               {26, ' '}, {28, ' '}, {30, '.'}, {32, ' '}, {36, '.'}, {38, ' '}, {48, ' '}};
  for (const auto& f : fixed) {
    if (s[f.at] != f.c) return false;
  }
  return s[49] == '*' || s[49] == '#';
}

}  // namespace

int isactstimeline(const char* s, size_t n) {
  trim(s, n);
  return n > 0 && (s[n - 1] == '*' || s[n - 1] == '#') ? 1 : 0;
}

actsresult readactsline(const char* s, size_t n, actsline& out) {
  trim(s, n);
  out.result = acts_layout;
  if (n != linelen || !layoutok(s)) return out.result;
  out.c_mark = s[49];
  if (std::memcmp(s + 39, "UTC(NIST)", 9) != 0) return out.result = acts_label;
  const int32_t mjd = field(s, 0, 5), yy = field(s, 6, 2), mo = field(s, 9, 2),
                dd = field(s, 12, 2), hh = field(s, 15, 2), mi = field(s, 18, 2),
                ss = field(s, 21, 2), tt = field(s, 24, 2), ls = field(s, 27, 1),
                dut = field(s, 31, 1), advi = field(s, 33, 3), advf = field(s, 37, 1);
  const char sign = s[29];
  if (mjd < 0 || yy < 0 || mo < 0 || dd < 0 || hh < 0 || mi < 0 || ss < 0 || tt < 0 || ls < 0 ||
      dut < 0 || advi < 0 || advf < 0 || (sign != '+' && sign != '-')) {
    return out.result = acts_digits;
  }
  out.l_mjd = mjd;
  out.u_month = static_cast<uint16_t>(mo);
  out.u_day = static_cast<uint16_t>(dd);
  out.u_hour = static_cast<uint16_t>(hh);
  out.u_min = static_cast<uint16_t>(mi);
  out.u_sec = static_cast<uint16_t>(ss);
  out.u_tt = static_cast<uint16_t>(tt);
  out.u_leap = static_cast<uint16_t>(ls);
  out.i_dut1 = static_cast<int16_t>(sign == '-' ? -dut : dut);
  out.d_advms = advi + advf / 10.0;

  // the MJD gives the century
  const calendar::civil c = calendar::civil_from_days(mjd - calendar::mjd_of_1970);
  const int32_t y = static_cast<int32_t>(c.year);
  out.u_year = static_cast<uint16_t>(y);
  const bool leapsecond = ss == 60 && hh == 23 && mi == 59 && lastofmonth(mjd);
  if (mo < 1 || mo > 12 || dd < 1 || hh > 23 || mi > 59 || (ss > 59 && !leapsecond) || ls > 2) {
    return out.result = acts_range;
  }
  if (static_cast<uint32_t>(dd) >
      calendar::month_length(y - y % 100 + yy, static_cast<unsigned>(mo))) {
    return out.result = acts_range;
  }
  if (y % 100 != yy || c.month != static_cast<unsigned>(mo) || c.day != static_cast<unsigned>(dd)) {
    return out.result = acts_mjd;
  }
  return out.result = acts_good;
}

int actsconsecutive(const actsline& a, const actsline& b) {
  if (a.result != acts_good || b.result != acts_good) return 0;
  const int32_t sa = a.u_hour * 3600 + a.u_min * 60 + a.u_sec;
  const int32_t sb = b.u_hour * 3600 + b.u_min * 60 + b.u_sec;
  const int64_t ta = int64_t{a.l_mjd} * 86400 + sa, tb = int64_t{b.l_mjd} * 86400 + sb;
  const bool monthend = lastofmonth(a.l_mjd) != 0;
  const bool midnight = b.l_mjd == a.l_mjd + 1 && sb == 0;
  if (a.u_sec == 60) return midnight ? 1 : 0;  // 23:59:60, then the next day begins
  if (monthend && sa == 86399 && a.u_leap == 1) return b.l_mjd == a.l_mjd && sb == 86400 ? 1 : 0;
  if (monthend && sa == 86398 && a.u_leap == 2) return midnight ? 1 : 0;
  return tb == ta + 1 && b.u_sec != 60 ? 1 : 0;
}

uint32_t actsdaylength(const actsline& a) {
  if (a.result != acts_good || !lastofmonth(a.l_mjd)) return 86400;
  return a.u_leap == 1 ? 86401 : a.u_leap == 2 ? 86399 : 86400;
}
