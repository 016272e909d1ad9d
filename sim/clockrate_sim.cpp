// The correction of the simulated PC's rate: it runs at its drift less the correction, which
// takes effect at the instant it is set, as the kernel's frequency does.
#include <cmath>

#include "ground/clockrate.h"
#include "world_state.h"

double clockrate() {
  sim::call();
  return sim::world().pc_correction_ppm;
}

int setclockrate(double d_ppm, const char** c_who) {
  sim::call();
  sim::world_state& w = sim::world();
  if (!w.o.rate_owner.empty()) {
    *c_who = w.o.rate_owner.c_str();
    return 1;
  }
  // the PC's reading now becomes the base from which the new rate runs
  const double s = w.pc_sod + sim::us_secs(w.now - w.pc_base_t) * w.pc_rate;
  const double carry = std::floor(s / ul_secsperday);
  w.pc_day += static_cast<int64_t>(carry);
  w.pc_sod = s - carry * ul_secsperday;
  w.pc_base_t = w.now;
  w.pc_correction_ppm = d_ppm;
  w.pc_rate = 1.0 + (w.o.pc_drift_ppm - d_ppm) * 1e-6;
  ++w.rec.rate_sets;
  return 0;
}
