// Small pieces shared by the modem and time-unit models and their drivers: model time, the
// character time at a baud rate, one direction of a serial line, seeded draws and the naive
// calendar. Model time is whatever the driver counts (virtual or monotonic), in whole microseconds.
#pragma once
#include <cmath>
#include <cstdint>
#include <limits>
#include <random>

#include "ground/calendar.h"

namespace sim {

using usec = int64_t;
constexpr usec never = std::numeric_limits<usec>::max();

// The microseconds in a second (model time's unit) and the nanoseconds in a microsecond (for
// the platform's clocks in nanoseconds).
constexpr usec us_per_sec = 1000000;
constexpr int64_t ns_per_us = 1000;

// Seconds as model time, rounded to the microsecond; and model time in seconds.
inline usec secs_us(double s) { return static_cast<usec>(std::llround(s * us_per_sec)); }
constexpr double us_secs(usec t) { return static_cast<double>(t) * (1.0 / us_per_sec); }

// The line's rates (10 bits a character: start, 8 data, stop); 300 unless a rate is given.
constexpr int default_baud = 300;
constexpr bool known_baud(int b) {
  return b == 300 || b == 1200 || b == 2400 || b == 4800 || b == 9600;
}

// The time that n back-to-back characters of 10 bits take at `baud` (n/30 s at 300), rounded to
// the microsecond; negative n gives the negative of that.
constexpr usec chars_us(int64_t n, int baud = default_baud) {
  const int64_t b = baud;
  return n >= 0 ? (n * 10 * us_per_sec + b / 2) / b : -((-n * 10 * us_per_sec + b / 2) / b);
}
constexpr usec char_us = chars_us(1);

// A byte and the moment its stop bit ends at the receiver (or the sender, by context).
struct timed_byte {
  usec at;
  uint8_t c;
};

// One direction of a serial line: characters leave back to back, one character time each.
// A run of back-to-back characters is timed from its start, so n characters take exactly n
// character times at the serializer's rate.
class serializer {
 public:
  explicit serializer(int baud = default_baud) : baud_(baud) {}
  // A new rate from the next run on (the run in progress keeps its timing up to now).
  void set_baud(int baud) {
    if (baud == baud_) return;
    if (n_ > 0) begin_run(idle_from_);
    baud_ = baud;
  }
  int baud() const { return baud_; }
  usec char_time() const { return chars_us(1, baud_); }

  // Sends one character that is ready at `ready`; returns when its stop bit ends.
  usec send(usec ready) {
    if (ready >= idle_from_) {
      start_ = ready;
      n_ = 0;
    }
    ++n_;
    idle_from_ = start_ + chars_us(n_, baud_);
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
  int baud_;
  usec start_ = 0;
  int64_t n_ = 0;
  usec idle_from_ = std::numeric_limits<usec>::min();
};

// A uniform draw in [0, 1) from the seeded generator, the same on every standard library.
inline double uniform01(std::mt19937_64& g) { return static_cast<double>(g() >> 11) * 0x1.0p-53; }

// Naive calendar (no time zone) and floor division, shared with the real platform.
using calendar::civil;
using calendar::civil_from_days;
using calendar::days_from_civil;
using calendar::floordiv;
using calendar::floormod;

}  // namespace sim
