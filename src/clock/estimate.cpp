// The loop's estimate: a least-squares line through the markers' errors, each referred to the
// clock before the loop's writes; its slope is the clock's own rate and is used only where it
// stands well out of the markers' noise (a clock off by a few parts per million would only add
// noise), else their mean. Its 95% bound comes from the spread, with Student's factor for few
// markers. A marker far from the fit is never averaged in: it starts the estimate afresh, the
// one before kept for one more marker in case it was stray.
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
// from one marker alone, which cannot show a rate, further.
constexpr double d_changes = 0.020;
constexpr double d_changesfew = 0.100;
constexpr int i_fewest = 3;         // markers before their spread counts
constexpr int i_fewestrate = 4;     // markers before their rate may count
constexpr double d_ratesure = 4.0;  // a rate counts beyond this many of its standard errors
// The markers that share the noise of one echo in a service's advance: it averages this many.
constexpr double d_advshared = 3.0;

// A change this large is the clock stepped by someone else, never the line's delay that moved.
constexpr double d_linemoves = 1.0;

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

// How far a marker's referred error y at t lies from what the markers so far give, and how far
// it may lie before it is a change: their fit, within its spread (or 5 of them); one marker
// alone cannot tell a clock's own rate from a step, and two are judged by their line, along
// which such a rate runs before the markers can show it beyond doubt. Two that differ by a
// change are a rate or a step between them: a marker that repeats the second rather than
// following their line shows the step, and is a change.
struct judged {
  double d_off, d_limit;
};

judged judge(const passestimate& e, double t, double y) {
  if (e.n < 2) return {std::fabs(y), d_changesfew};
  const fit f = fitof(e);
  if (e.n >= i_fewest) return {std::fabs(y - fitat(f, t)), std::max(d_changes, 5 * f.d_sd)};
  if (f.d_sxx <= 0) return {std::fabs(y - f.d_ymean), d_changes};
  const double d_slope = (e.d_sty - e.n * f.d_tmean * f.d_ymean) / f.d_sxx;
  const double d_off = std::fabs(y - f.d_ymean - d_slope * (t - f.d_tmean));
  const double d_second = e.d_sy;  // the first lies at 0
  const int i_stepped = std::fabs(d_second) > d_changes && std::fabs(y - d_second) < d_off;
  return {d_off, i_stepped ? 0.0 : d_changes};
}

double sincefirst(const passestimate& e, int64_t l_atns) {
  return static_cast<double>(l_atns - e.l_t0ns) * 1e-9;
}

// The estimate starts afresh from a marker of referred error d_ref, d_off from the estimate
// before; that one is kept until the next marker, which may show this one stray.
void restart(passestimate& e, int64_t l_atns, double d_ref, double d_off, double d_advance) {
  passestimate s;
  s.d_moved = e.d_moved;
  s.i_changes = e.i_changes + (e.n > 0 && d_off < d_linemoves ? 1 : 0);
  s.l_t0ns = l_atns;
  s.d_y0 = d_ref;
  if (e.n > 0) {
    e.v_before.clear();
    s.v_before.push_back(std::move(e));
  }
  addpoint(s, 0.0, 0.0, d_advance);
  e = std::move(s);
}

// With an estimate that a change replaced: 1 when the marker lies with it, within its limit and
// nearer than to the new one; the change was a stray marker, and the estimate before takes it
// back with this marker.
int backtobefore(passestimate& e, int64_t l_atns, double d_ref, double d_advance) {
  if (e.v_before.empty()) return 0;
  passestimate b = std::move(e.v_before.front());
  e.v_before.clear();
  const double tb = sincefirst(b, l_atns);
  const judged jb = judge(b, tb, d_ref - b.d_y0);
  const judged jc = judge(e, sincefirst(e, l_atns), d_ref - e.d_y0);
  if (jb.d_off > jb.d_limit || jb.d_off >= jc.d_off) return 0;
  b.d_moved = e.d_moved;
  addpoint(b, tb, d_ref - b.d_y0, d_advance);
  e = std::move(b);
  return 1;
}

}  // namespace

void estimateadd(passestimate& e, int64_t l_atns, double d_error, double d_linedelay,
                 double d_advance) {
  const double d_ref = d_error + d_linedelay + e.d_moved;
  if (backtobefore(e, l_atns, d_ref, d_advance)) return;
  double d_off = 0.0;
  if (e.n > 0) {
    const double t = sincefirst(e, l_atns);
    const judged j = judge(e, t, d_ref - e.d_y0);
    if (j.d_off <= j.d_limit) {
      addpoint(e, t, d_ref - e.d_y0, d_advance);
      return;
    }
    d_off = j.d_off;
  }
  restart(e, l_atns, d_ref, d_off, d_advance);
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

void estimateafresh(passestimate& e) {
  passestimate s;
  s.d_moved = e.d_moved;
  e = std::move(s);
}
