// Small pieces shared by the modem and time-unit models and their drivers: model time, the
// character time at 300 baud, one direction of a serial line, seeded draws and the naive calendar.
// Model time is whatever the driver counts (virtual or monotonic), in whole microseconds.
#pragma once
#include <cstdint>
#include <limits>
#include <random>

namespace sim {

using usec = int64_t;
constexpr usec never = std::numeric_limits<usec>::max();

// The time that n back-to-back characters of 10 bits take at 300 baud (n/30 s), rounded to the
// microsecond; negative n gives the negative of that.
constexpr usec chars_us(int64_t n) {
  return n >= 0 ? (n * 1000000 + 15) / 30 : -((-n * 1000000 + 15) / 30);
}
constexpr usec char_us = chars_us(1);

// A byte and the moment its stop bit ends at the receiver (or the sender, by context).
struct timed_byte {
  usec at;
  uint8_t c;
};

// One direction of a serial line: characters leave back to back, one character time each.
// A run of back-to-back characters is timed from its start, so n characters take exactly n/30 s.
class serializer {
 public:
  // Sends one character that is ready at `ready`; returns when its stop bit ends.
  usec send(usec ready) {
    if (ready >= idle_from_) {
      start_ = ready;
      n_ = 0;
    }
    ++n_;
    idle_from_ = start_ + chars_us(n_);
    return idle_from_;
  }
  // Holds the line until `start`: the next character starts then at the earliest, and a run
  // sent from there is timed from `start`.
  void begin_run(usec start) {
    start_ = start;
    n_ = 0;
    idle_from_ = start;
  }
  // When the line is idle again (the end of the last character sent).
  usec free_at() const { return idle_from_; }

 private:
  usec start_ = 0;
  int64_t n_ = 0;
  usec idle_from_ = std::numeric_limits<usec>::min();
};

// A uniform draw in [0, 1) from the seeded generator, the same on every standard library.
inline double uniform01(std::mt19937_64& g) { return static_cast<double>(g() >> 11) * 0x1.0p-53; }

// Naive calendar (no time zone): days since 1970-01-01 to and from year, month, day.
struct civil {
  int64_t year;
  unsigned month, day;
};
inline int64_t days_from_civil(int64_t y, unsigned m, unsigned d) {
  y -= m <= 2;
  const int64_t era = (y >= 0 ? y : y - 399) / 400;
  const unsigned yoe = static_cast<unsigned>(y - era * 400);
  const unsigned doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
  const unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
  return era * 146097 + static_cast<int64_t>(doe) - 719468;
}
inline civil civil_from_days(int64_t z) {
  z += 719468;
  const int64_t era = (z >= 0 ? z : z - 146096) / 146097;
  const unsigned doe = static_cast<unsigned>(z - era * 146097);
  const unsigned yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
  const unsigned doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
  const unsigned mp = (5 * doy + 2) / 153;
  const unsigned d = doy - (153 * mp + 2) / 5 + 1;
  const unsigned m = mp < 10 ? mp + 3 : mp - 9;
  return {static_cast<int64_t>(yoe) + era * 400 + (m <= 2), m, d};
}

// Floor division and modulo for day and second arithmetic.
inline int64_t floordiv(int64_t a, int64_t b) {
  return a / b - ((a % b != 0) && ((a < 0) != (b < 0)));
}
inline int64_t floormod(int64_t a, int64_t b) { return a - floordiv(a, b) * b; }

}  // namespace sim
