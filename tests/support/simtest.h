// Helpers of the tests that run in the simulated world: scripted far ends, the unknown-reply
// text, DOS dates as printed.
#pragma once
#include <cstdio>
#include <string>
#include <utility>
#include <vector>

#include "ground/clocksvc.h"
#include "world.h"

namespace support {

using script = std::vector<std::pair<double, std::string>>;

// A world whose far end is only these scripted texts: each arrives whole at its time, or,
// paced, character k at k/30 s after it; keys as given.
inline sim::options scripted(script s, std::vector<std::pair<double, int>> keys = {},
                             bool paced = false) {
  sim::options o;
  o.far = sim::farend::script;
  o.script = std::move(s);
  o.script_paced = paced;
  o.keys = std::move(keys);
  return o;
}

// The program's report of a reply line that no one expected.
inline std::string unknown(const std::string& line) {
  return "\n Unknown String [" + line + "] From Modem \n";
}

// A DOS date as the program prints it, dd-mm-yyyy.
inline std::string datetext(const dosdate& d) {
  char c[16];
  std::snprintf(c, sizeof c, "%02u-%02u-%04u", unsigned{d.day}, unsigned{d.month},
                unsigned{d.year});
  return c;
}

}  // namespace support
