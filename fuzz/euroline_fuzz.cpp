// Property: on any bytes, the European time code's line reader never reads outside the line
// (AddressSanitizer sees the input's exact length), and a line it accepts is what its text
// says: 80 characters through CR LF (or the 78 before them), the local and the UTC date and
// time the digits at their columns and real (second 60 only at 23:59 UTC of a month's last
// day), local minus UTC the offset it gives (whole quarter hours within 14 h), the weekday the
// local date's, DUT1 within 0.9 s, and an MJD that is the UTC date's and whose five digits are
// the ones written. Two accepted lines that it calls consecutive name UTC seconds one apart
// (none into 23:59:60, two past a left-out 23:59:59).
//
// Input: one line, or two separated by a NUL (the second then checked against the first).
#include <cstring>
#include <memory>
#include <optional>
#include <string>

#include "fuzzcheck.h"
#include "ground/calendar.h"
#include "timesource/euro/eurocal.h"
#include "timesource/euro/euroline.h"

namespace {

using fuzz::require;

// The digits of s[at..at+len) as a number; -1 when one is no digit.
int64_t digits(const std::string& s, size_t at, size_t len) {
  int64_t v = 0;
  for (size_t i = at; i < at + len; ++i) {
    if (s[i] < '0' || s[i] > '9') return -1;
    v = v * 10 + (s[i] - '0');
  }
  return v;
}

bool realdate(int64_t y, int64_t m, int64_t d) {
  return m >= 1 && m <= 12 && d >= 1 && d <= eurocal::month_length(y, static_cast<unsigned>(m));
}

void checkgood(const std::string& raw, const euro::line& l) {
  require(raw.size() == 78 || (raw.size() == 80 && raw.compare(78, 2, "\r\n") == 0),
          "80 characters through CR LF, or the 78 before them");
  const std::string s = raw.substr(0, 78);
  const int64_t y = digits(s, 0, 4), mo = digits(s, 5, 2), d = digits(s, 8, 2),
                h = digits(s, 11, 2), mi = digits(s, 14, 2), se = digits(s, 17, 2);
  require(y == l.local.year && mo == l.local.month && d == l.local.day && h == l.local.hour &&
              mi == l.local.minute && se == l.local.second,
          "the local date and time as written");
  require(realdate(y, mo, d) && h <= 23 && mi <= 59 && se <= 60, "a real local date and time");
  const int64_t uy = digits(s, 37, 4), um = digits(s, 41, 2), ud = digits(s, 43, 2),
                uh = digits(s, 45, 2), umi = digits(s, 47, 2);
  require(realdate(uy, um, ud) && uh >= 0 && uh <= 23 && umi >= 0 && umi <= 59,
          "a real UTC date and time");
  require(l.utc_days ==
              calendar::days_from_civil(uy, static_cast<unsigned>(um), static_cast<unsigned>(ud)),
          "the UTC date as written");
  require(l.utc_sec == uh * 3600 + umi * 60 + se, "the UTC second of the day as written");
  require(se <= 59 ||
              (uh == 23 && umi == 59 && ud == eurocal::month_length(uy, static_cast<unsigned>(um))),
          "second 60 only at a month's end");
  require(l.mjd == l.utc_days + 40587, "the MJD is the UTC date's");
  require(digits(s, 49, 5) == l.mjd % 100000, "the MJD as written");
  const int64_t local =
      calendar::days_from_civil(y, static_cast<unsigned>(mo), static_cast<unsigned>(d)) * 1440 +
      h * 60 + mi;
  const int64_t utc = l.utc_days * 1440 + uh * 60 + umi;
  require(local - utc == l.offset_min && l.offset_min % 15 == 0 && l.offset_min >= -14 * 60 &&
              l.offset_min <= 14 * 60,
          "local minus UTC is the offset, whole quarter hours within 14 h");
  require(digits(s, 25, 1) == eurocal::iso_weekday(calendar::days_from_civil(
                                  y, static_cast<unsigned>(mo), static_cast<unsigned>(d))),
          "the weekday of the local date");
  require(l.dut1_tenths >= -9 && l.dut1_tenths <= 9, "DUT1 within 0.9 s");
  require(digits(s, 59, 4) == l.delay_tenth_ms, "the delay as written");
  require((s[77] == '#') == (l.mark == euro::marker::measured) && (s[77] == '#' || s[77] == '*'),
          "the marker as written");
}

void checkpair(const euro::line& a, const euro::line& b) {
  if (!euro::follows(a, b)) return;
  const int64_t step = b.utc_epoch() - a.utc_epoch();
  const bool intoleap = b.utc_sec == 86400;
  const bool leftout = a.leap == '-' && a.utc_sec == 86398;
  require((step == 1 && !intoleap) || (step == 0 && intoleap && a.leap == '+') ||
              (step == 2 && leftout),
          "consecutive lines name consecutive seconds");
}

// Reads the n characters at p from a buffer of their exact length and checks what it accepts.
std::optional<euro::line> readone(const char* p, size_t n) {
  std::unique_ptr<char[]> buf(new char[n]);
  std::memcpy(buf.get(), p, n);
  euro::line l{};
  l.utc_days = -12345;  // a refusal leaves it
  const euro::refusal r = euro::parse(std::string_view(buf.get(), n), &l);
  require(euro::refusal_name(r)[0] != '?', "a named result");
  if (r != euro::refusal::none) {
    require(l.utc_days == -12345, "a refused line leaves the output");
    return std::nullopt;
  }
  checkgood(std::string(p, n), l);
  return l;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const char* p = reinterpret_cast<const char*>(data);
  const char* nul = static_cast<const char*>(std::memchr(p, 0, size));
  const size_t n1 = nul != nullptr ? static_cast<size_t>(nul - p) : size;
  const std::optional<euro::line> a = readone(p, n1);
  if (nul == nullptr) return 0;
  const std::optional<euro::line> b = readone(nul + 1, size - n1 - 1);
  if (a && b) checkpair(*a, *b);
  return 0;
}
