// The fit: the rate samples of consecutive calls, weighted by their interval and by how recent
// they are (a clock's rate wanders, so the latest calls count most), and their scatter from one
// call to the next as the rate's wander.
#include "rate/ratefit.h"

#include <cmath>
#include <limits>

namespace {

constexpr double d_day = 86400.0;
constexpr double d_halflife = 43200.0;  // a sample's weight halves with every 12 hours of age
constexpr double d_priorwander = 0.5;   // ppm a day, assumed until the calls show their own
constexpr double d_callerror = 0.001;   // what a call's own measurement may be off, s
constexpr double d_sigmas = 2.5;        // the bounds are this many standard deviations
constexpr double d_jumpfloor = 5.0;     // a sample this far (ppm) from the fit is a jump at least

// The index of the call the fit starts from: the last restart.
size_t fitstart(const std::vector<ratecall>& calls) {
  size_t i = calls.size();
  while (i > 0 && !calls[i - 1].i_restart) --i;
  return i > 0 ? i - 1 : 0;
}

}  // namespace

double ratesample(const ratecall& a, const ratecall& b) {
  const double d_dt = static_cast<double>(b.l_at - a.l_at);
  return (b.d_before - a.d_left) / d_dt * 1e6 + a.d_applied;
}

rateestimate fitrate(const std::vector<ratecall>& calls) {
  rateestimate e;
  if (calls.empty()) return e;
  const ratecall& last = calls.back();
  e.l_last = last.l_at;
  e.d_left = last.d_left;
  e.d_applied = last.d_applied;
  double d_sumw = 0.0, d_sumwf = 0.0, d_sumwage = 0.0, d_sumdiff2 = 0.0;
  double d_prev = NAN, d_prevmid = 0.0;
  for (size_t i = fitstart(calls) + 1; i < calls.size(); ++i) {
    const ratecall& a = calls[i - 1];
    const double d_dt = static_cast<double>(calls[i].l_at - a.l_at);
    if (d_dt <= 0.0) continue;
    const double d_f = ratesample(a, calls[i]);
    const double d_mid = static_cast<double>(a.l_at) + d_dt / 2;
    const double d_age = static_cast<double>(last.l_at) - d_mid;
    const double d_w = d_dt * std::exp2(-d_age / d_halflife);
    d_sumw += d_w;
    d_sumwf += d_w * d_f;
    d_sumwage += d_w * d_age;
    if (!std::isnan(d_prev)) {
      // the scatter from the previous sample, less what the calls' own errors explain, per day
      const double d_noise = 2 * d_callerror * 1e6 / d_dt;
      const double d_diff2 = std::pow(d_f - d_prev, 2) - d_noise * d_noise;
      d_sumdiff2 += std::max(d_diff2, 0.0) / std::max((d_mid - d_prevmid) / d_day, 1.0 / 24);
    }
    d_prev = d_f;
    d_prevmid = d_mid;
    ++e.i_samples;
  }
  if (e.i_samples == 0) return e;
  e.d_ppm = d_sumwf / d_sumw;
  e.d_lagdays = d_sumwage / d_sumw / d_day;
  // the prior counts as one observation of the day's wander beside the calls' own
  e.d_wander = std::sqrt((d_priorwander * d_priorwander + d_sumdiff2) / e.i_samples);
  return e;
}

double ratesigma(const rateestimate& e, double d_ahead) {
  return e.d_wander * std::sqrt(e.d_lagdays + d_ahead / d_day / 2);
}

double ratebound(const rateestimate& e) {
  if (e.i_samples == 0) return std::numeric_limits<double>::infinity();
  return d_sigmas * ratesigma(e, d_day);
}

double predictederror(const rateestimate& e, double d_ahead) {
  if (e.l_last == 0) return std::numeric_limits<double>::infinity();
  if (d_ahead < 0) d_ahead = 0;
  if (e.i_samples == 0) {
    return d_ahead > 0 ? std::numeric_limits<double>::infinity()
                       : std::fabs(e.d_left) + d_callerror;
  }
  const double d_drift = e.d_left + (e.d_ppm - e.d_applied) * 1e-6 * d_ahead;
  return std::fabs(d_drift) + d_callerror + d_sigmas * ratesigma(e, d_ahead) * 1e-6 * d_ahead;
}

int ratejumped(const rateestimate& e, double d_sample, double d_interval) {
  if (e.i_samples == 0) return 0;
  const double d_allowed = std::max(d_jumpfloor, 2 * d_sigmas * ratesigma(e, d_interval));
  return std::fabs(d_sample - e.d_ppm) > d_allowed;
}
