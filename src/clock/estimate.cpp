// The loop's estimate: a least-squares line through the markers' errors, each referred to the
// clock before the loop's writes; its slope is the clock's own rate and is used only where it
// stands well out of the markers' noise (a clock off by a few parts per million would only add
// noise), else their mean. Its 95% bound comes from the spread, with Student's factor for few
// markers.
#include "clock/estimate.h"

#include <algorithm>
#include <cmath>

namespace {

// A marker's spread before there are markers enough to show it, seconds.
constexpr double d_priorsd = 0.005;
// The least spread that a marker's error is taken to have, seconds: what the line's jitter
// leaves after a message's characters are averaged, and the delay's own uncertainty.
constexpr double d_floorsd = 0.00025;
// A marker this far from the estimate (or 5 spreads, when more) is a change, not a sample;
// before the markers can show a rate, further.
constexpr double d_changes = 0.020;
constexpr double d_changesfew = 0.100;
constexpr int i_fewest = 3;         // markers before their spread counts
constexpr int i_fewestrate = 4;     // markers before their rate may count
constexpr double d_ratesure = 4.0;  // a rate counts beyond this many of its standard errors
// The markers that share the noise of one echo in a service's advance: it averages this many.
constexpr double d_advshared = 3.0;

// An advance this far from the mean of the latest ones is the service's new measure of the line.
constexpr double d_advjumps = 0.002;

// The spread that the service's advance leaves in one marker's error, seconds: the advance's
// own since it last jumped, for the markers that share each echo of it.
double advancesd(const passestimate& e) {
  if (e.n_adv < 2) return 0.0;
  const double d_ss = std::max(0.0, e.d_saa - e.d_sa * e.d_sa / e.n_adv);
  return std::sqrt(d_advshared * d_ss / (e.n_adv - 1));
}

// Student's 97.5% factor for k degrees of freedom (1.96 for many).
double studentfactor(int k) {
  static const double d_t[] = {12.71, 4.30, 3.18, 2.78, 2.57, 2.45, 2.36, 2.31, 2.26, 2.23,
                               2.20,  2.18, 2.16, 2.14, 2.13, 2.12, 2.11, 2.10, 2.09, 2.09};
  if (k < 1) return d_t[0];
  if (k <= 20) return d_t[k - 1];
  return k <= 40 ? 2.05 : 1.96;
}

// The fit of the markers so far: the mean time and error, the spread of time, and the slope.
struct fit {
  double d_tmean, d_ymean, d_sxx, d_slope, d_sd;
  int i_rate;  // 1 when the slope counts
};

fit fitof(const passestimate& e) {
  fit f{};
  const double n = e.n;
  f.d_tmean = e.d_st / n;
  f.d_ymean = e.d_sy / n;
  f.d_sxx = e.d_stt - n * f.d_tmean * f.d_tmean;
  const double d_syy = std::max(0.0, e.d_syy - n * f.d_ymean * f.d_ymean);
  const double d_sxy = e.d_sty - n * f.d_tmean * f.d_ymean;
  if (e.n < i_fewest) {
    f.d_sd = d_priorsd;
    return f;
  }
  const double d_adv = advancesd(e);
  const double d_meansd = std::sqrt(d_syy / (n - 1));
  f.d_sd = std::max({d_meansd, d_adv, d_floorsd});
  if (e.n < i_fewestrate || f.d_sxx <= 0) return f;
  const double d_slope = d_sxy / f.d_sxx;
  const double d_linesd = std::sqrt(std::max(0.0, d_syy - d_slope * d_sxy) / (n - 2));
  const double d_se = std::max({d_linesd, d_adv, d_floorsd}) / std::sqrt(f.d_sxx);
  if (std::fabs(d_slope) <= d_ratesure * d_se) return f;
  f.d_slope = d_slope;
  f.d_sd = std::max({d_linesd, d_adv, d_floorsd});
  f.i_rate = 1;
  return f;
}

// The referred error that the fit gives at t seconds (less d_y0).
double fitat(const fit& f, double t) { return f.d_ymean + f.d_slope * (t - f.d_tmean); }

void addpoint(passestimate& e, double t, double y, double a) {
  ++e.n;
  e.d_st += t;
  e.d_stt += t * t;
  e.d_sy += y;
  e.d_sty += t * y;
  e.d_syy += y * y;
  if (e.n_adv > 0 && std::fabs(a - e.d_sa / e.n_adv) > d_advjumps) {
    e.n_adv = 0;
    e.d_sa = 0.0;
    e.d_saa = 0.0;
  }
  ++e.n_adv;
  e.d_sa += a;
  e.d_saa += a * a;
  e.d_tlast = t;
}

}  // namespace

void estimateadd(passestimate& e, int64_t l_atns, double d_error, double d_linedelay,
                 double d_advance) {
  const double d_ref = d_error + d_linedelay + e.d_moved;
  if (e.n > 0) {
    const fit f = fitof(e);
    const double t = static_cast<double>(l_atns - e.l_t0ns) * 1e-9;
    const double d_off = std::fabs(d_ref - e.d_y0 - fitat(f, t));
    const double d_limit = e.n < i_fewest ? d_changesfew : std::max(d_changes, 5 * f.d_sd);
    if (d_off <= d_limit) {
      addpoint(e, t, d_ref - e.d_y0, d_advance);
      return;
    }
  }
  const double d_moved = e.d_moved;
  e = passestimate{};
  e.d_moved = d_moved;
  e.l_t0ns = l_atns;
  e.d_y0 = d_ref;
  addpoint(e, 0.0, 0.0, d_advance);
}

double estimateerror(const passestimate& e, double d_linedelay) {
  if (e.n < 1) return NAN;
  return e.d_y0 + fitat(fitof(e), e.d_tlast) - e.d_moved - d_linedelay;
}

double estimateuncertainty(const passestimate& e) {
  if (e.n < 1) return INFINITY;
  const fit f = fitof(e);
  if (e.n < i_fewest) return 1.96 * f.d_sd / std::sqrt(e.n);
  if (!f.i_rate) return studentfactor(e.n - 1) * f.d_sd / std::sqrt(e.n);
  const double d_dt = e.d_tlast - f.d_tmean;
  return studentfactor(e.n - 2) * f.d_sd * std::sqrt(1.0 / e.n + d_dt * d_dt / f.d_sxx);
}

double estimatetonext(const passestimate& e) {
  if (e.n < 2) return 0.0;
  const fit f = fitof(e);
  return f.i_rate ? f.d_slope * e.d_tlast / (e.n - 1) : 0.0;
}

void estimatemoved(passestimate& e, double d_written) { e.d_moved += d_written; }
