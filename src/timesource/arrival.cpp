// The arrival of a line's character from the stamps of all its characters.
#include "timesource/arrival.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <vector>

namespace {

// The place of character i on the line, ns after the first.
int64_t placens(size_t i, double d_char_ns) {
  return static_cast<int64_t>(std::llround(static_cast<double>(i) * d_char_ns));
}

constexpr size_t u_gridreads = 12;        // reads that must show a grid
constexpr int64_t l_gridleast = 800'000;  // the shortest grid period looked for, ns
constexpr int64_t l_gridslack = 100'000;  // a read's wake-up after the tick, ns

// 1 when every gap between the reads is a whole number of *l_p ticks within the slack; *l_p is
// then refined to the mean tick.
int ongrid(const int64_t* l_at, size_t u_n, int64_t* l_p) {
  int64_t l_sum = 0, l_ticks = 0;
  for (size_t i = 1; i < u_n; ++i) {
    const int64_t l_gap = l_at[i] - l_at[i - 1];
    const int64_t l_n = (l_gap + *l_p / 2) / *l_p;
    if (l_n < 1 || std::llabs(l_gap - l_n * *l_p) > l_gridslack) return 0;
    l_sum += l_gap;
    l_ticks += l_n;
  }
  if (l_ticks == 0) return 0;
  *l_p = l_sum / l_ticks;
  return 1;
}

}  // namespace

int64_t stampgrid(const int64_t* l_at, size_t u_n, int64_t l_most_ns) {
  std::vector<int64_t> v_reads;
  for (size_t i = 0; i < u_n; ++i) {
    if (v_reads.empty() || l_at[i] != v_reads.back()) v_reads.push_back(l_at[i]);
  }
  if (v_reads.size() < u_gridreads) return 0;
  int64_t l_gapmin = INT64_MAX;
  for (size_t i = 1; i < v_reads.size(); ++i)
    l_gapmin = std::min(l_gapmin, v_reads[i] - v_reads[i - 1]);
  for (int64_t k = 1; l_gapmin / k >= l_gridleast; ++k) {
    int64_t l_p = l_gapmin / k;
    if (l_p > l_most_ns + l_gridslack) continue;
    if (ongrid(v_reads.data(), v_reads.size(), &l_p) &&
        ongrid(v_reads.data(), v_reads.size(), &l_p))
      return l_p;
  }
  return 0;
}

int64_t gridmiddle(const int64_t* l_up, const int64_t* l_down, size_t u_n, int64_t l_width_ns) {
  // A bound from below above every bound from above by more than the jitter is a read that
  // woke after its tick: it bounds nothing.
  const int64_t l_least = *std::min_element(l_up, l_up + u_n) + l_width_ns;
  std::vector<int64_t> v_below;
  for (size_t i = 0; i < u_n; ++i) {
    if (l_down[i] <= l_least) v_below.push_back(-l_down[i]);
  }
  const int64_t l_above = lowerenvelope(l_up, u_n, l_width_ns);
  if (v_below.empty()) return l_above;
  const int64_t l_below = -lowerenvelope(v_below.data(), v_below.size(), l_width_ns);
  return l_above + (l_below - l_above) / 2;
}

// What each stamp bounds the line's start by from below on a timer of period l_grid: its byte
// came after the tick before its read, and after the read before.
static std::vector<int64_t> tickbelow(const int64_t* l_at, size_t u_n, int64_t l_grid,
                                      double d_char_ns) {
  std::vector<int64_t> v(u_n);
  int64_t l_before = INT64_MIN;
  for (size_t i = 0; i < u_n; ++i) {
    if (i > 0 && l_at[i] != l_at[i - 1]) l_before = l_at[i - 1];
    v[i] = std::max(l_at[i] - l_grid, l_before) - placens(i, d_char_ns);
  }
  return v;
}

// How many lengths the gaps between reads come in, as far as the grid's slack tells.
static size_t gapkinds(const std::vector<int64_t>& v_reads) {
  std::vector<int64_t> v_gaps;
  for (size_t i = 1; i < v_reads.size(); ++i) v_gaps.push_back(v_reads[i] - v_reads[i - 1]);
  std::sort(v_gaps.begin(), v_gaps.end());
  size_t u_kinds = 0;
  for (size_t i = 0; i < v_gaps.size(); ++i) {
    if (i == 0 || v_gaps[i] - v_gaps[i - 1] > l_gridslack) ++u_kinds;
  }
  return u_kinds;
}

// The timer's period that a line's reads show (stampgrid), 0 when none. Reads a whole number of
// characters apart are the line's own pace, not a timer's ticks; and stamps less their places
// (v_start) that spread no more than the jitter show a fine timer only by gaps of many lengths,
// not by a pattern of two that a grid finer than the jitter fits by chance.
static int64_t linegrid(const int64_t* l_at, size_t u_n, const std::vector<int64_t>& v_start,
                        double d_char_ns) {
  std::vector<int64_t> v_reads(l_at, l_at + u_n);
  v_reads.erase(std::unique(v_reads.begin(), v_reads.end()), v_reads.end());
  int64_t l_pace = placens(1, d_char_ns);
  if (ongrid(v_reads.data(), v_reads.size(), &l_pace)) return 0;
  const auto [lo, hi] = std::minmax_element(v_start.begin(), v_start.end());
  const int64_t l_range = *hi - *lo;
  if (l_range <= l_envelopewidthns && gapkinds(v_reads) < 3) return 0;
  return stampgrid(l_at, u_n, std::min(l_range + l_envelopewidthns, l_range * 4 / 3));
}

// The envelope of the starts v_start, and with it the line's last byte where a receive time-out
// handed it over: a burst that a FIFO let go the time-out's 4 characters after its last byte
// came, so that this byte's start less the time-out agrees with the envelope of the others.
static int64_t withtimeout(std::vector<int64_t> v_start, const int64_t* l_at, double d_char_ns) {
  const size_t u_n = v_start.size();
  const int64_t l_env = lowerenvelope(v_start.data(), u_n, l_envelopewidthns);
  if (u_n < 2 || l_at[u_n - 2] != l_at[u_n - 1]) return l_env;
  const int64_t l_out = v_start[u_n - 1] - placens(4, d_char_ns);
  if (std::llabs(l_out - l_env) > l_envelopewidthns) return l_env;
  v_start[u_n - 1] = l_out;
  return lowerenvelope(v_start.data(), u_n, l_envelopewidthns);
}

// The mean of the figures within l_from_ns below and l_to_ns above l_mid.
static int64_t meanaround(const int64_t* l_v, size_t u_n, int64_t l_mid, int64_t l_from_ns,
                          int64_t l_to_ns) {
  int64_t l_sum = 0;
  int64_t l_count = 0;
  for (size_t i = 0; i < u_n; ++i) {
    if (l_v[i] - l_mid < -l_from_ns || l_v[i] - l_mid > l_to_ns) continue;
    l_sum += l_v[i] - l_mid;
    ++l_count;
  }
  return l_count == 0 ? l_mid : l_mid + l_sum / l_count;
}

// The mean of the figures within the width of the lowest, then of those within five eighths of
// the width either side of that mean: a late figure that the first mean took in is left out.
int64_t lowerenvelope(const int64_t* l_v, size_t u_n, int64_t l_width_ns) {
  const int64_t l_low = *std::min_element(l_v, l_v + u_n);
  const int64_t l_first = meanaround(l_v, u_n, l_low, 0, l_width_ns);
  return meanaround(l_v, u_n, l_first, l_width_ns * 5 / 8, l_width_ns * 5 / 8);
}

// The line's start, from above: each stamp less its place (the envelope of those); from below:
// a read that ended before the next byte came (the next stamp more than half a character later,
// so not a read cut short by the kit's buffer) says that byte came after it. Where the two
// bounds pinch to within a quarter character or cross by the jitter (bursts that the path
// handed over on its own clock), their middle is the start; elsewhere the envelope is, as a
// read of each byte on its arrival bounds the start only a character early.
linearrival arrivalofline(const int64_t* l_at, size_t u_n, size_t u_k, double d_char_s) {
  const double d_char_ns = d_char_s * 1e9;
  const int64_t l_width = l_envelopewidthns;
  std::vector<int64_t> v_start(u_n);
  int64_t l_below = INT64_MIN;
  linearrival a;
  size_t u_inread = 0;
  for (size_t i = 0; i < u_n; ++i) {
    v_start[i] = l_at[i] - placens(i, d_char_ns);
    ++u_inread;
    if (i + 1 < u_n && l_at[i + 1] == l_at[i]) continue;
    ++a.u_reads;
    a.u_largest = std::max(a.u_largest, u_inread);
    u_inread = 0;
    if (i + 1 < u_n && static_cast<double>(l_at[i + 1] - l_at[i]) > d_char_ns / 2) {
      l_below = std::max(l_below, l_at[i] - placens(i + 1, d_char_ns));
    }
  }
  const int64_t l_above = *std::min_element(v_start.begin(), v_start.end());
  const int64_t l_grid = linegrid(l_at, u_n, v_start, d_char_ns);
  a.i_backtoback = l_below == INT64_MIN || l_below - l_above <= 2 * l_width;
  const int64_t l_start =
      l_grid != 0
          ? gridmiddle(v_start.data(), tickbelow(l_at, u_n, l_grid, d_char_ns).data(), u_n, l_width)
      : (l_below != INT64_MIN && l_below > l_above - placens(1, d_char_ns) / 4)
          ? l_above + (l_below - l_above) / 2
          : withtimeout(v_start, l_at, d_char_ns);
  a.l_at = l_start + placens(u_k, d_char_ns);
  return a;
}

linearrival arrivalofmarker(const int64_t* l_at, size_t u_n, size_t u_k, double d_char_s,
                            int* i_whole) {
  const linearrival a = arrivalofline(l_at, u_n, u_k, d_char_s);
  *i_whole = a.i_backtoback;
  if (a.i_backtoback) return a;
  return arrivalofline(l_at + u_k, u_n - u_k, 0, d_char_s);
}
