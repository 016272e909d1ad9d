// The loop delay's figure from its runs: trusted echoes, their lower envelope and its band.
#include "timesource/unit/delayfigure.h"

#include <algorithm>
#include <cmath>

#include "timesource/arrival.h"

namespace {

constexpr double d_band_s = 0.006;  // a telephone line's round-trip jitter, both ways
// What a telephone line's run is taken to spread before its own runs show it, one way, and
// how many runs that weighs as.
constexpr double d_spreadprior_s = 0.001;
constexpr double d_priorruns = 4.0;
constexpr double d_errorshare = 1.0 / 20;   // the figure's standard error within this of /E,
constexpr double d_errorleast_s = 0.00005;  // and never asked below this.
// The residual that the loop shows carries the figure's error: it stays true to a tenth of /E,
// or to a millisecond at a fine /E, when the figure is known to a fifth of that.
constexpr double d_shownshare = 1.0 / 10;
constexpr double d_shownleast_s = 0.001;
constexpr double d_shownerrorshare = 1.0 / 5;
constexpr size_t u_leastcounted = 2;

// The lowest round trip with another one within the band above it: a lone early echo (a
// stray "$") is no envelope. -1 when there is none.
double envelope(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  for (size_t i = 0; i + 1 < v.size(); ++i) {
    if (v[i + 1] - v[i] <= d_band_s) return v[i];
  }
  return -1.0;
}

// The highest round trip less a tick with another within the band below it, and the mean of
// those within the band: the envelope of what the rounds bound from below.
double upperenvelope(std::vector<double> v, double d_grid_s) {
  for (double& d : v) d -= d_grid_s;
  std::sort(v.begin(), v.end());
  for (size_t i = v.size(); i-- > 1;) {
    if (v[i] - v[i - 1] > d_band_s) continue;
    double d_sum = 0.0;
    size_t u_n = 0;
    for (double d : v) {
      if (d < v[i] - d_band_s || d > v[i]) continue;
      d_sum += d;
      ++u_n;
    }
    return d_sum / static_cast<double>(u_n);
  }
  return v.empty() ? 0.0 : v.back();
}

}  // namespace

double echogrid(const std::vector<echorun>& v_runs, const std::vector<double>& v_rounds) {
  std::vector<int64_t> v_at;
  for (const echorun& r : v_runs) {
    if (r.l_echons != 0) v_at.push_back(r.l_echons);
  }
  if (v_rounds.empty() || v_at.empty()) return 0.0;
  const auto [lo, hi] = std::minmax_element(v_rounds.begin(), v_rounds.end());
  const double d_range = *hi - *lo;
  const int64_t l_most = static_cast<int64_t>(std::min(d_range + d_band_s, d_range * 4 / 3) * 1e9);
  return static_cast<double>(stampgrid(v_at.data(), v_at.size(), l_most)) * 1e-9;
}

std::vector<double> trustedrounds(const std::vector<echorun>& v_runs) {
  size_t u_echoed = 0;
  int i_shared = 0;
  while (u_echoed < v_runs.size() && v_runs[u_echoed].l_echons != 0) ++u_echoed;
  for (size_t i = 1; i < u_echoed; ++i) {
    if (v_runs[i].l_echons == v_runs[i - 1].l_echons) i_shared = 1;
  }
  std::vector<double> v;
  for (size_t i = 0; i < u_echoed; ++i) {
    const int64_t l_at = v_runs[i].l_echons;
    const int i_later = i + 1 < u_echoed;
    if (i_later && v_runs[i + 1].l_echons == l_at) continue;  // held back for a later one
    // The train's last read: a time-out may have held it, unless the run was sent for that.
    if (!i_later && i_shared && v_runs[i].l_heldns == 0) continue;
    if (v_runs[i].l_heldns < 0) continue;
    v.push_back((l_at - v_runs[i].l_sentns - v_runs[i].l_heldns) * 1e-9);
  }
  return v;
}

double timedoutround(const std::vector<echorun>& v_runs, const std::vector<double>& v_rounds,
                     double d_char_s) {
  size_t u_echoed = 0;
  while (u_echoed < v_runs.size() && v_runs[u_echoed].l_echons != 0) ++u_echoed;
  if (u_echoed < 2 || v_runs[u_echoed - 1].l_echons != v_runs[u_echoed - 2].l_echons) return -1.0;
  const double d_low = envelope(v_rounds);
  if (d_low < 0) return -1.0;
  const echorun& r = v_runs[u_echoed - 1];
  const double d_round = (r.l_echons - r.l_sentns) * 1e-9 - 4 * d_char_s;
  return d_round >= d_low - d_band_s && d_round <= d_low + d_band_s ? d_round : -1.0;
}

delayfigure figureof(const std::vector<double>& v_rounds, double d_char_s, double d_grid_s) {
  delayfigure f;
  f.u_trusted = v_rounds.size();
  const double d_low = envelope(v_rounds);
  if (d_low < 0) return f;
  double d_sum = 0.0, d_sumsq = 0.0;
  for (double d : v_rounds) {
    if (d < d_low || d > d_low + d_band_s) continue;
    d_sum += d;
    d_sumsq += d * d;
    ++f.u_counted;
  }
  const double n = static_cast<double>(f.u_counted);
  const double d_mean = d_sum / n;
  const double d_var = n > 1 ? std::max(0.0, (d_sumsq - n * d_mean * d_mean) / (n - 1)) : 0.0;
  const double d_round = d_grid_s > 0 ? (d_mean + upperenvelope(v_rounds, d_grid_s)) / 2.0 : d_mean;
  // Out and back is the line's delay twice and the echo's character; one way is then the
  // line's delay and one character.
  f.d_oneway = (d_round + d_char_s) / 2.0;
  f.d_spread = std::sqrt(d_var) / 2.0;
  // Most trusted runs agree with the envelope on a line whose bytes come at once or in bursts,
  // a third or so behind an adapter's timer; an eighth is the least that stands for the line
  // rather than for a few stray echoes.
  f.i_ok = f.u_counted >= u_leastcounted && 8 * f.u_counted >= f.u_trusted;
  return f;
}

double errorwanted(double d_tolerance_s, int i_shown) {
  const double d_want = std::max(d_errorshare * d_tolerance_s, d_errorleast_s);
  if (!i_shown) return d_want;
  const double d_shown = std::max(d_shownshare * d_tolerance_s, d_shownleast_s);
  return std::min(d_want, d_shownerrorshare * d_shown);
}

int knownenough(const delayfigure& f, double d_want_s) {
  if (!f.i_ok) return 0;
  // The spread of a few runs is often found smaller than it is: it is pooled with a line's
  // usual one, which weighs less the more runs there are, so that a lucky start does not end
  // the runs early.
  const double n = static_cast<double>(f.u_counted);
  const double d_var =
      (d_priorruns * d_spreadprior_s * d_spreadprior_s + (n - 1.0) * f.d_spread * f.d_spread) /
      (d_priorruns + n - 1.0);
  return std::sqrt(d_var / n) <= d_want_s;
}
