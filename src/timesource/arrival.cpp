// The arrival of a line's character from the stamps of all its characters.
#include "timesource/arrival.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace {

// The place of character i on the line, ns after the first.
int64_t placens(size_t i, double d_char_ns) {
  return static_cast<int64_t>(std::llround(static_cast<double>(i) * d_char_ns));
}

}  // namespace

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
  a.i_backtoback = l_below == INT64_MIN || l_below - l_above <= 2 * l_width;
  const int64_t l_start = (l_below != INT64_MIN && l_below > l_above - placens(1, d_char_ns) / 4)
                              ? l_above + (l_below - l_above) / 2
                              : lowerenvelope(v_start.data(), u_n, l_width);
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
