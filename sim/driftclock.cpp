// The drifting oscillator and the runs at set times over it.
#include "driftclock.h"

#include <algorithm>
#include <cmath>
#include <random>

namespace sim {
namespace {

constexpr double day_s = 86400.0;

}  // namespace

driftclock::driftclock(double ppm, double wander, uint64_t seed, int days) {
  std::mt19937_64 rng(seed);
  std::uniform_real_distribution<double> u(-wander, wander);
  knots_.push_back(ppm);
  for (int d = 0; d <= days; ++d) knots_.push_back(knots_.back() + u(rng));
}

double driftclock::ppm_at(double t) const {
  const double d = std::clamp(t / day_s, 0.0, static_cast<double>(knots_.size() - 2));
  const size_t i = static_cast<size_t>(std::floor(d));
  const double f = d - static_cast<double>(i);
  return knots_[i] + (knots_[std::min(i + 1, knots_.size() - 1)] - knots_[i]) * f;
}

// The rate is straight within a day: the integral over whole pieces, each by its mean.
double driftclock::gained(double t0, double t1, double correction) const {
  double sum = 0.0;
  for (double t = t0; t < t1;) {
    const double end = std::min(t1, (std::floor(t / day_s) + 1) * day_s);
    sum += ((ppm_at(t) + ppm_at(end)) / 2 - correction) * 1e-6 * (end - t);
    t = end;
  }
  return sum;
}

std::vector<dayrun> rundays(const driftclock& clock, const daysplan& plan) {
  std::vector<dayrun> runs;
  std::map<std::string, std::string> state = plan.base.state;
  double error = plan.base.pc_error_s, correction = plan.base.pc_correction_ppm, since = 0.0;
  size_t step = 0;
  std::vector<std::string> args{"zavtime"};
  args.insert(args.end(), plan.args.begin(), plan.args.end());
  for (size_t k = 0; k < plan.starts.size(); ++k) {
    const double at = plan.starts[k];
    error += clock.gained(since, at, correction);
    for (; step < plan.steps.size() && plan.steps[step].first <= at; ++step) {
      error += plan.steps[step].second;
    }
    options o = plan.base;
    o.seed = plan.base.seed + k;
    o.start_epoch = plan.epoch + at;
    o.pc_error_s = error;
    o.pc_drift_ppm = clock.ppm_at(at);
    o.pc_correction_ppm = correction;
    o.state = state;
    const record r = run(o, args);
    runs.push_back(
        {at, error, r.true_error_s, r.exitcode, !r.asiopen.empty(), r.rate_ppm, r.console});
    error = r.true_error_s;
    correction = r.rate_ppm;
    since = at + r.end_s;
    state = r.state;
  }
  return runs;
}

}  // namespace sim
