// The marker stamp against the world's truth: over many seeded runs, the stamp of the on-time
// marker against the PC's exact tick time at the marker's arrival, in polls.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <random>
#include <string>
#include <vector>

#include "support/testutil.h"
#include "timesource/unit/unit.h"
#include "world.h"

namespace {

using support::percentile;

constexpr double char_s = 10.0 / 300.0;     // one character at 300 baud
constexpr double poll_s = 1e-3 + 3 * 3e-6;  // reading, kit poll, clock or reading, 1 ms pause

struct stampresult {
  uint64_t seed;
  double err_polls;  // stamp minus truth, in polls
};

// One capture: a digit-first message whose characters arrive one character time apart, the
// marker at a random instant; the PC clock starts at a random phase of its tick.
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
    o.script.push_back({d_marker + (i - 13) * char_s, std::string(1, msg[i])});
  }
  double d_ticktime = 0, d_truth = 0;
  uint32_t ul_extime = 0;
  int i_r = -1;
  sim::runfn(o, [&] {
    const double d_now = sim::now_s();
    d_truth = sim::pcticks_exact() + (d_marker - d_now) * gd_tickspersec;
    i_r = gettim(d_ticktime, ul_extime);
  });
  EXPECT_EQ(i_r, 1) << "seed " << seed;
  return {seed, (d_ticktime - d_truth) * (1.0 / gd_tickspersec) / poll_s};
}

TEST(StampAccuracy, WithinTwoPollsOfTheTruth) {
  const int n = 3000;
  std::vector<double> abserr;
  double d_sum = 0;
  stampresult worst{0, 0};
  int within = 0;
  for (int k = 0; k < n; ++k) {
    const stampresult r = onecapture(1000 + static_cast<uint64_t>(k));
    abserr.push_back(std::fabs(r.err_polls));
    d_sum += r.err_polls;
    if (std::fabs(r.err_polls) <= 2.0) ++within;
    if (std::fabs(r.err_polls) > std::fabs(worst.err_polls)) worst = r;
  }
  std::printf(
      "  stamp - truth, |polls| over %d runs (1 poll = %.3f ms): median %.2f, 95%% %.2f, "
      "99%% %.2f, worst %.2f (seed %llu); mean signed %+.2f; within 2 polls: %.2f%%\n",
      n, poll_s * 1e3, percentile(abserr, 0.5), percentile(abserr, 0.95), percentile(abserr, 0.99),
      std::fabs(worst.err_polls), static_cast<unsigned long long>(worst.seed), d_sum / n,
      100.0 * within / n);
  EXPECT_GE(within, n * 99 / 100);
}

}  // namespace
