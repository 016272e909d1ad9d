// Small helpers that tests of every kind share: counting texts and taking percentiles.
#pragma once
#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

namespace testutil {

// How often `needle` stands in `hay` (overlapping places counted).
inline size_t count(const std::string& hay, const std::string& needle) {
  size_t n = 0;
  for (size_t i = hay.find(needle); i != std::string::npos; i = hay.find(needle, i + 1)) ++n;
  return n;
}

// The p-quantile of v (0 < p <= 1) by the nearest-rank rule; 0 for no values.
inline double percentile(std::vector<double> v, double p) {
  if (v.empty()) return 0;
  std::sort(v.begin(), v.end());
  const size_t i = static_cast<size_t>(std::ceil(p * static_cast<double>(v.size()))) - 1;
  return v[std::min(i, v.size() - 1)];
}

}  // namespace testutil
