// Property: getthedate gives a date (1) only when the first six characters of the reply, as the
// reply reader stores them (printable characters before the CR, at most seven), are digits
// YYMMDD naming a real calendar day (29 February only in a leap year of the four-digit year),
// and then gives exactly those numbers; otherwise 0 with the date outputs left alone. So no
// date is ever set, or reported set, from a garbled reply. No crash, no read past its buffer.
//
// Input: the unit's reply bytes, arriving back to back at 300 baud after the request's flush.
#include <cctype>
#include <string>

#include "fuzzcheck.h"
#include "ground/fullyear.h"
#include "timesource/unit/unit.h"
#include "world.h"

namespace {

using fuzz::require;

constexpr uint16_t kUnset = 7777;

bool leap(int y) { return (y % 4 == 0 && y % 100 != 0) || y % 400 == 0; }

int days_in(int month, int year) {
  if (month == 2) return leap(year) ? 29 : 28;
  return month == 4 || month == 6 || month == 9 || month == 11 ? 30 : 31;
}

// The date that the stored reply names, if it names one.
bool names_a_day(const std::string& stored, int* y, int* m, int* d) {
  if (stored.size() < 6) return false;
  for (int i = 0; i < 6; ++i) {
    if (!isdigit(static_cast<unsigned char>(stored[i]))) return false;
  }
  *y = (stored[0] - '0') * 10 + (stored[1] - '0');
  *m = (stored[2] - '0') * 10 + (stored[3] - '0');
  *d = (stored[4] - '0') * 10 + (stored[5] - '0');
  const int year = fullyear(static_cast<uint16_t>(*y));  // in the build's window
  return *m >= 1 && *m <= 12 && *d >= 1 && *d <= days_in(*m, year);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > 200) return 0;  // all of it within the reply's time limit of 8 s
  const std::string bytes(reinterpret_cast<const char*>(data), size);
  sim::options o;
  o.far = sim::farend::script;
  o.script = {{0.3, bytes}};  // after the flush's 250 ms
  o.script_paced = true;
  o.call_cost_us = 1000;  // fewer polls of the reply reader's busy loop: faster runs
  int64_t tt = 0;
  uint16_t y = kUnset, m = kUnset, d = kUnset;
  int result = -1;
  sim::runfn(o, [&] { result = getthedate(tt, y, m, d); });

  std::string stored;
  bool ended = false;
  for (char c : bytes) {
    if (c == '\r') {
      ended = true;
      break;
    }
    if (static_cast<unsigned char>(c) >= 32) stored += c;
    if (stored.size() == 7) {
      ended = true;
      break;
    }
  }
  int wy, wm, wd;
  if (ended && names_a_day(stored, &wy, &wm, &wd)) {
    require(result == 1, "a reply naming a real day is a date");
    require(y == wy && m == wm && d == wd, "the date it names");
  } else {
    require(result == 0, "anything else is no date");
    require(y == kUnset && m == kUnset && d == kUnset, "outputs left alone");
  }
  return 0;
}
