// The fitted arrival of a line's character from the stamps of all of them: exact at their
// spacing, the mean of their jitter, and no fit for a gap, a shared stamp or an outlier.
#include "timesource/arrival.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

namespace {

constexpr double char_s = 10.0 / 300.0;
constexpr int64_t char_ns = 33'333'333;
constexpr double tol_s = char_s / 4 + 0.002;

struct fitcase {
  const char* name;
  std::vector<int64_t> offsets_ns;  // added to character i's place at i * char_ns
  size_t k;
  int fits;
  int64_t want_ns;  // character k's fitted arrival, from the first character's place
};

const int64_t ms = 1'000'000;

const fitcase fitcases[] = {
    {"back to back: character k at k characters", std::vector<int64_t>(22, 0), 13, 1, 13 * char_ns},
    {"one late by 2 ms: the mean moves by 2/22 ms",
     [] {
       std::vector<int64_t> v(22, 0);
       v[5] = 2 * ms;
       return v;
     }(),
     13, 1, 13 * char_ns + 2 * ms / 22},
    {"jitter of both signs averages out",
     [] {
       std::vector<int64_t> v(22, 0);
       for (size_t i = 0; i < v.size(); ++i) v[i] = (i % 2 ? 2 : -2) * ms;
       return v;
     }(),
     0, 1, 0},
    {"a gap of five characters before the 13th",
     [] {
       std::vector<int64_t> v(22, 0);
       for (size_t i = 13; i < v.size(); ++i) v[i] = 5 * char_ns;
       return v;
     }(),
     13, 0, 0},
    {"one outlier beyond the tolerance",
     [] {
       std::vector<int64_t> v(22, 0);
       v[21] = 20 * ms;
       return v;
     }(),
     13, 0, 0},
    {"a single character fits itself", {0}, 0, 1, 0},
    {"nothing does not fit", {}, 0, 0, 0},
};

TEST(FittedArrival, FittedFromAllCharacters) {
  const int64_t base = 5'000'000'000'000LL;
  for (const fitcase& c : fitcases) {
    std::vector<int64_t> at;
    for (size_t i = 0; i < c.offsets_ns.size(); ++i) {
      at.push_back(base + static_cast<int64_t>(i) * char_ns + c.offsets_ns[i]);
    }
    int64_t fit = -7;
    EXPECT_EQ(fittedarrival(at.data(), at.size(), c.k, char_s, tol_s, fit), c.fits) << c.name;
    if (c.fits) {
      EXPECT_NEAR(static_cast<double>(fit - base), static_cast<double>(c.want_ns), 20.0) << c.name;
    } else {
      EXPECT_EQ(fit, -7) << c.name;
    }
  }
}

// Stamps that one read shared (a process stopped while its bytes came) span no time at all.
TEST(FittedArrival, SharedStampsDoNotFit) {
  const std::vector<int64_t> at(9, 42 * ms);
  int64_t fit = 0;
  EXPECT_EQ(fittedarrival(at.data(), at.size(), 0, char_s, tol_s, fit), 0);
}

}  // namespace
