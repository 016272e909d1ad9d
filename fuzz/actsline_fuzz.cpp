// Property: on any bytes, the ACTS line reader never reads outside the line (AddressSanitizer
// sees the input's exact length), and a line it accepts is what its text says: 50 characters
// once CR and LF are taken off its ends, every field the digits at its column and in range
// (23:59:60 only on a month's last day), the label UTC(NIST), a marker '*' or '#', and an MJD
// that names the date given (the year's century from the MJD). Two accepted lines that it calls
// consecutive are one UTC second apart, or two across a deleted leap second.
//
// Input: one line, or two separated by a NUL (the second then checked against the first).
#include <cstring>
#include <memory>
#include <string>

#include "fuzzcheck.h"
#include "ground/calendar.h"
#include "timesource/acts/actsline.h"

namespace {

using fuzz::require;

std::string trimmed(std::string s) {
  while (!s.empty() && (s.front() == '\r' || s.front() == '\n')) s.erase(0, 1);
  while (!s.empty() && (s.back() == '\r' || s.back() == '\n')) s.pop_back();
  return s;
}

// The digits of s[at..at+len) as a number; -1 when one is no digit.
int digits(const std::string& s, size_t at, size_t len) {
  int v = 0;
  for (size_t i = at; i < at + len; ++i) {
    if (s[i] < '0' || s[i] > '9') return -1;
    v = v * 10 + (s[i] - '0');
  }
  return v;
}

unsigned monthlen(int64_t y, unsigned m) {
  const int64_t first = calendar::days_from_civil(y, m, 1);
  const calendar::civil next = calendar::civil_from_days(first + 31);
  return static_cast<unsigned>(calendar::days_from_civil(next.year, next.month, 1) - first);
}

// The UTC second that a good line names, counting 23:59:60 as the second after 23:59:59.
int64_t secondof(const actsline& l) {
  return int64_t{l.l_mjd} * 86400 + l.u_hour * 3600 + l.u_min * 60 + l.u_sec;
}

void checkgood(const std::string& raw, const actsline& l) {
  const std::string s = trimmed(raw);
  require(s.size() == 50, "50 characters between the CRs and LFs");
  require(s.compare(39, 9, "UTC(NIST)") == 0, "the label");
  require(l.c_mark == s[49] && (l.c_mark == '*' || l.c_mark == '#'), "the marker");
  require(digits(s, 0, 5) == l.l_mjd, "the MJD as written");
  require(digits(s, 6, 2) == l.u_year % 100, "the year as written");
  require(digits(s, 9, 2) == l.u_month && digits(s, 12, 2) == l.u_day, "the month and day");
  require(
      digits(s, 15, 2) == l.u_hour && digits(s, 18, 2) == l.u_min && digits(s, 21, 2) == l.u_sec,
      "the time as written");
  require(digits(s, 24, 2) == l.u_tt && digits(s, 27, 1) == l.u_leap, "TT and L as written");
  require(l.u_month >= 1 && l.u_month <= 12, "a month");
  require(l.u_day >= 1 && l.u_day <= monthlen(l.u_year, l.u_month), "a day of the month");
  require(l.u_hour <= 23 && l.u_min <= 59, "hours and minutes in range");
  const bool lastday = l.u_day == monthlen(l.u_year, l.u_month);
  require(l.u_sec <= 59 || (l.u_sec == 60 && l.u_hour == 23 && l.u_min == 59 && lastday),
          "second 60 only at a month's end");
  require(l.u_tt <= 99 && l.u_leap <= 2 && l.i_dut1 >= -9 && l.i_dut1 <= 9,
          "TT, L and DUT1 in range");
  require(l.d_advms >= 0 && l.d_advms <= 999.9, "the advance in range");
  require(calendar::days_from_civil(l.u_year, l.u_month, l.u_day) + 40587 == l.l_mjd,
          "the MJD names the date");
}

void checkpair(const actsline& a, const actsline& b) {
  if (!actsconsecutive(a, b)) return;
  const int64_t step = secondof(b) - secondof(a);
  const bool deleted = a.u_leap == 2 && a.u_hour == 23 && a.u_min == 59 && a.u_sec == 58;
  const bool afterleap = a.u_sec == 60;  // 23:59:60 counts as 86400: the next day's 0 is 0
  require(step == 1 || (deleted && step == 2) || (afterleap && step == 0),
          "consecutive lines name consecutive seconds");
  require(b.u_sec != 60 || a.u_leap == 1, "23:59:60 only after a notice");
}

// Reads the n characters at p from a buffer of their exact length, so that a read past the
// line is seen, and checks what it accepts.
actsline readone(const char* p, size_t n, bool again) {
  std::unique_ptr<char[]> buf(new char[n]);
  std::memcpy(buf.get(), p, n);
  actsline l;
  const int timeline = isactstimeline(buf.get(), n);
  if (readactsline(buf.get(), n, l) == acts_good) {
    require(timeline == 1, "an accepted line is a time line");
    checkgood(std::string(p, n), l);
  }
  if (again) {
    actsline m;
    require(readactsline(buf.get(), n, m) == l.result, "the same result again");
  }
  return l;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const char* p = reinterpret_cast<const char*>(data);
  const char* nul = static_cast<const char*>(std::memchr(p, 0, size));
  const size_t n1 = nul != nullptr ? static_cast<size_t>(nul - p) : size;
  const actsline a = readone(p, n1, true);
  if (nul != nullptr) checkpair(a, readone(nul + 1, size - n1 - 1, false));
  return 0;
}
