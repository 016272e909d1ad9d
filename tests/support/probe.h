// Helpers for tests of the simulated world's mechanics: send a text, and collect what arrives
// with the virtual time at which each character was first seen (polling without pause, so the
// stamps are good to a few microseconds).
#pragma once
#include <string>
#include <vector>

#include "ground/clocksvc.h"
#include "ground/serialkit.h"
#include "world.h"

namespace support {

struct arrival {
  double at_s;
  char c;
};

inline void send(const std::string& s) {
  for (char ch : s) asiputc(0, static_cast<unsigned char>(ch));
}

// Polls asigetc until now_s() reaches until_s, pausing pause_ms between empty polls (0: the
// stamps are good to a few microseconds); a NUL is kept as a character.
inline std::vector<arrival> collect(double until_s, unsigned pause_ms = 0) {
  std::vector<arrival> got;
  while (sim::now_s() < until_s) {
    const int c = asigetc(0);
    if (c >= 0) {
      got.push_back({sim::now_s(), static_cast<char>(c)});
    } else if (pause_ms > 0) {
      delay(pause_ms);
    }
  }
  return got;
}

inline std::string text(const std::vector<arrival>& a) {
  std::string s;
  for (const arrival& x : a) s.push_back(x.c);
  return s;
}

}  // namespace support
