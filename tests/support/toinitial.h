// When a whole call's initial setting asks for its date, for the tests that start a world just
// before a moment (a midnight, an Esc after some passes).
#pragma once
#include <string>
#include <vector>

#include "world.h"

namespace support {

// From the start to the initial setting's date request in a world of o's seed and line: the
// loop delay's runs follow the jitter that the line shows and the accuracy that the options
// ask, so the time is taken from a calm call of the same seed and options: its last echo, and
// the date request a fixed time after it.
inline double toinitial(const sim::options& o, const std::vector<std::string>& opts = {}) {
  sim::options calm;
  calm.seed = o.seed;
  calm.line_jitter_ms = o.line_jitter_ms;
  std::vector<std::string> args{"zavtime"};
  args.insert(args.end(), opts.begin(), opts.end());
  args.push_back("5551234");
  const sim::record r = sim::run(calm, args);
  double d_last = 0.0;
  for (const sim::rxbyte& b : r.received) {
    if (b.c == '$') d_last = b.at_s;
  }
  return d_last + 1.1892;
}

}  // namespace support
