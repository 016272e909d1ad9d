// Helpers of the tests that run in the simulated world: scripted far ends, seeded calls, the
// unknown-reply text, DOS dates as printed.
#pragma once
#include <cstdint>
#include <cstdio>
#include <random>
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

// A world of seed `seed` whose call starts at a random hour of a day (01:00 to 21:00), the PC's
// clock off by up to a minute either way and running at up to 20 ppm either way, all drawn from
// the seed: the runs of an accuracy table.
inline sim::options seededcall(uint64_t seed) {
  std::mt19937_64 rng(seed);
  std::uniform_real_distribution<double> u(0.0, 1.0);
  sim::options o;
  o.seed = seed;
  o.start_epoch = 1797984000.0 + 3600.0 + u(rng) * 20 * 3600.0;
  o.pc_error_s = (u(rng) - 0.5) * 120.0;
  o.pc_drift_ppm = (u(rng) - 0.5) * 40.0;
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
