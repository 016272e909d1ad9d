// The marker stamp against the world's truth: over many seeded runs of a message whose characters
// each arrive up to 2 ms early or late, the stamp of the on-time marker against the PC's exact
// tick time at the marker's place on the line: the fit over 22 characters averages the jitter.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <random>
#include <string>
#include <vector>

#include "support/gettimticks.h"
#include "support/testutil.h"
#include "timesource/unit/unit.h"
#include "world.h"

namespace {

using support::percentile;

constexpr double char_s = 10.0 / 300.0;  // one character at 300 baud
constexpr double jitter_s = 0.002;       // +- uniform, each character

struct stampresult {
  uint64_t seed;
  double err_ms;  // stamp minus truth
};

// One capture: a digit-first message whose characters arrive one character time apart, each
// with its jitter, the marker at a random instant; the PC clock starts at a random phase of its
// tick.
stampresult onecapture(uint64_t seed) {
  std::mt19937_64 rng(seed);
  std::uniform_real_distribution<double> u(0.0, 1.0);
  sim::options o;
  o.seed = seed;
  o.far = sim::farend::script;
  o.script_paced = false;
  o.start_epoch += 3600.0 * u(rng) * 20;  // any time of day but the last hours
  const double d_marker = 0.6 + 0.3 * u(rng);
  const std::string msg = "100000\r100001\r100002\rZ";
  for (int i = 0; i < 22; ++i) {
    const double d_jitter = (2 * u(rng) - 1) * jitter_s;
    o.script.push_back({d_marker + (i - 13) * char_s + d_jitter, std::string(1, msg[i])});
  }
  double d_ticktime = 0, d_truth = 0;
  uint32_t ul_extime = 0;
  int i_r = -1;
  sim::runfn(o, [&] {
    const double d_now = sim::now_s();
    d_truth = sim::pcticks_exact() + (d_marker - d_now) * gd_tickspersec;
    i_r = support::gettimticks(d_ticktime, ul_extime);
  });
  EXPECT_EQ(i_r, 1) << "seed " << seed;
  return {seed, (d_ticktime - d_truth) / gd_tickspersec * 1e3};
}

TEST(StampAccuracy, TheFitAveragesTheJitter) {
  const int n = 3000;
  std::vector<double> abserr;
  double d_sum = 0;
  stampresult worst{0, 0};
  for (int k = 0; k < n; ++k) {
    const stampresult r = onecapture(1000 + static_cast<uint64_t>(k));
    abserr.push_back(std::fabs(r.err_ms));
    d_sum += r.err_ms;
    if (std::fabs(r.err_ms) > std::fabs(worst.err_ms)) worst = r;
  }
  std::printf(
      "  stamp - truth, |ms| over %d runs, jitter +-%.0f ms a character: median %.3f, 95%% %.3f, "
      "99%% %.3f, worst %.3f (seed %llu); mean signed %+.3f\n",
      n, jitter_s * 1e3, percentile(abserr, 0.5), percentile(abserr, 0.95),
      percentile(abserr, 0.99), std::fabs(worst.err_ms),
      static_cast<unsigned long long>(worst.seed), d_sum / n);
  // The marker's own stamp would be off by up to the whole jitter, 1.9 ms at the 95th percentile.
  EXPECT_LE(percentile(abserr, 0.95), 0.6);
  EXPECT_LE(std::fabs(d_sum / n), 0.05);  // no bias
}

}  // namespace
