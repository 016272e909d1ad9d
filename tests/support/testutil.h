// Small helpers that tests of every kind share: counting texts, texts in order, the reported
// call duration, a pass's printed error, and percentiles.
#pragma once
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

namespace support {

// The error of the program's last pass (seconds, positive: PC fast), as its line "PC is fast by"
// or "PC is slow by" gives it to the tenth of a millisecond; NaN when it made no pass.
inline double lastpasserror(const std::string& console) {
  const size_t s = console.rfind(" PC is slow by "), f = console.rfind(" PC is fast by ");
  if (s == std::string::npos && f == std::string::npos) return NAN;
  if (f == std::string::npos || (s != std::string::npos && s > f)) {
    return -std::atof(console.c_str() + s + 15);
  }
  return std::atof(console.c_str() + f + 15);
}

// How often `needle` stands in `hay` (overlapping places counted).
inline size_t count(const std::string& hay, const std::string& needle) {
  size_t n = 0;
  for (size_t i = hay.find(needle); i != std::string::npos; i = hay.find(needle, i + 1)) ++n;
  return n;
}

// The lines on stderr before the failed call's closing reason ("zavtime: the call failed: ..."),
// which may repeat what an earlier line said.
inline std::string beforereason(const std::string& errors) {
  return errors.substr(0, errors.find("zavtime: the call failed: "));
}

// Success when `hay` holds every one of `texts` in this order, each after the end of the one
// before; otherwise a failure that names each text missing at its place.
inline ::testing::AssertionResult inorder(const std::string& hay,
                                          const std::vector<std::string>& texts) {
  std::string missing;
  size_t pos = 0;
  for (const std::string& s : texts) {
    const size_t at = hay.find(s, pos);
    if (at == std::string::npos) {
      missing += "\n  [" + s + "]";
    } else {
      pos = at + s.size();
    }
  }
  if (missing.empty()) return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure() << "missing, in order:" << missing;
}

// The seconds of the program's call-duration line in `console`; none when it has no such line.
inline std::optional<double> callduration(const std::string& console) {
  const std::string tag = "Call duration was approximately ";
  const size_t i = console.find(tag);
  if (i == std::string::npos) return std::nullopt;
  return std::atof(console.c_str() + i + tag.size());
}

// The p-quantile of v (0 < p <= 1) by the nearest-rank rule; 0 for no values.
inline double percentile(std::vector<double> v, double p) {
  if (v.empty()) return 0;
  std::sort(v.begin(), v.end());
  const size_t i = static_cast<size_t>(std::ceil(p * static_cast<double>(v.size()))) - 1;
  return v[std::min(i, v.size() - 1)];
}

// The call log's line as columns (the header skipped); empty when there is no line.
inline std::vector<std::string> logcolumns(const std::string& log) {
  std::vector<std::string> cols;
  const size_t nl = log.find('\n');
  if (nl == std::string::npos) return cols;
  std::istringstream in(log.substr(nl + 1));
  for (std::string c; in >> c;) cols.push_back(c);
  return cols;
}

// Each of the call log's lines as columns (the header skipped), in order.
inline std::vector<std::vector<std::string>> loglines(const std::string& log) {
  std::vector<std::vector<std::string>> out;
  std::istringstream in(log);
  std::string line;
  std::getline(in, line);  // the header
  while (std::getline(in, line)) {
    std::istringstream cols(line);
    out.emplace_back();
    for (std::string c; cols >> c;) out.back().push_back(c);
  }
  return out;
}

}  // namespace support
