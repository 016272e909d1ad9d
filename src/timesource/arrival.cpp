// The arrival of a line's character from the stamps of all its characters.
#include "timesource/arrival.h"

#include <cmath>

int fittedarrival(const int64_t* l_at, size_t u_n, size_t u_k, double d_char_s, double d_tol_s,
                  int64_t& l_fit) {
  if (u_n == 0) return 0;
  const double d_char_ns = d_char_s * 1e9;
  // Each stamp less its place on the line is an estimate of the first character's arrival,
  // relative to the first stamp (kept small, so that doubles keep the nanoseconds).
  double d_sum = 0.0;
  for (size_t i = 0; i < u_n; ++i) d_sum += static_cast<double>(l_at[i] - l_at[0]) - i * d_char_ns;
  const double d_first = d_sum / static_cast<double>(u_n);
  for (size_t i = 0; i < u_n; ++i) {
    const double d_resid = static_cast<double>(l_at[i] - l_at[0]) - i * d_char_ns - d_first;
    if (std::fabs(d_resid) > d_tol_s * 1e9) return 0;
  }
  l_fit = l_at[0] + static_cast<int64_t>(std::llround(d_first + u_k * d_char_ns));
  return 1;
}
