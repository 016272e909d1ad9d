// When a whole call's initial setting asks for its date, for the tests that start a world just
// before a moment (a midnight, an Esc after some passes).
#pragma once
#include "world.h"

namespace support {

// From the start to the initial setting's date request in a world of o's seed and line: the
// loop delay's runs follow the jitter that the line shows, so the time is taken from a calm
// call of the same seed: its last echo, and the date request a fixed time after it.
inline double toinitial(const sim::options& o) {
  sim::options calm;
  calm.seed = o.seed;
  calm.line_jitter_ms = o.line_jitter_ms;
  const sim::record r = sim::run(calm, {"zavtime", "5551234"});
  double d_last = 0.0;
  for (const sim::rxbyte& b : r.received) {
    if (b.c == '$') d_last = b.at_s;
  }
  return d_last + 1.1892;
}

}  // namespace support
