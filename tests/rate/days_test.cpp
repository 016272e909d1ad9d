// Ten days of a drifting PC in virtual time, the program started at set times against it: once a
// day, and hourly in --when-due mode. Each cell runs 100 seeds (each its own wander and start),
// side by side in child processes; each prints its figures and checks the clock between calls
// against the bounds a user is promised, and the printed prediction against the true error.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "driftclock.h"
#include "support/celltable.h"
#include "support/testutil.h"

namespace {

using support::column;
using support::percentile;

constexpr int seeds_per_cell = 100;
constexpr int days = 10;
constexpr double day_s = 86400.0;

struct dailycell {
  const char* name;
  double wander_ppm;
  const char* rate_owner;  // an NTP daemon owns the frequency: nothing is applied
  double bound_s;          // the error just before each call from the third on
};

// One seed's figures: the largest error before a call from the third on, the calls whose
// printed prediction covered the error before the next, of those that printed one, the calls
// that failed and the correction at the end.
struct dailyfigures {
  double worst_s, covered, predicted, failed, rate_ppm;
};

// The error the call printed to expect over the next 24 h, s; NAN when it printed none.
double printedahead(const std::string& console) {
  const char key[] = " Predicted error: within ";
  const size_t i = console.rfind(key);
  return i == std::string::npos ? NAN : std::atof(console.c_str() + i + sizeof key - 1) / 1e3;
}

dailyfigures dailyseed(const dailycell& c, int k) {
  const uint64_t seed = 2900 + static_cast<uint64_t>(k);
  const sim::driftclock clock(50.0, c.wander_ppm, seed, days);
  sim::daysplan plan;
  for (int d = 0; d < days; ++d) plan.starts.push_back(3 * 3600.0 + d * day_s + k * 60.0);
  plan.args = {"/E5", "/B", "5551234"};
  plan.base.seed = seed;
  plan.base.pc_error_s = 0.2 + 0.01 * k;
  plan.base.rate_owner = c.rate_owner;
  plan.base.system_clock = true;
  const std::vector<sim::dayrun> runs = sim::rundays(clock, plan);
  dailyfigures f{0, 0, 0, 0, runs.back().rate_ppm};
  for (size_t i = 0; i < runs.size(); ++i) {
    if (runs[i].exitcode != 0) ++f.failed;
    if (i >= 2) f.worst_s = std::max(f.worst_s, std::fabs(runs[i].before_s));
    const double ahead = printedahead(runs[i].console);
    if (i + 1 < runs.size() && !std::isnan(ahead)) {
      ++f.predicted;
      if (std::fabs(runs[i + 1].before_s) <= ahead) ++f.covered;
    }
  }
  return f;
}

// The daily call: the rate learnt from the first two calls keeps the clock within its bound
// before each call after; with an NTP daemon owning the frequency nothing is applied and the
// whole day's drift is there at each call.
TEST(RateDays, DailyCallKeepsTheClockWithinItsBoundAndThePredictionCoversIt) {
  const std::vector<dailycell> cells{
      {"50 ppm, +-1 ppm a day", 1.0, "", 0.150},
      {"steady 50 ppm", 0.0, "", 0.005},
      {"50 ppm, a daemon owns the rate", 1.0, "chronyd", 5.0},
  };
  const auto figures =
      support::runcells<dailyfigures>(cells, seeds_per_cell, [](const dailycell& c) {
        std::vector<dailyfigures> v;
        for (int k = 0; k < seeds_per_cell; ++k) v.push_back(dailyseed(c, k));
        return v;
      });
  std::printf("  %-32s | %9s %9s | %8s | %6s\n", "daily call, 10 days", "worst50", "worst",
              "covered", "rate");
  for (size_t i = 0; i < cells.size(); ++i) {
    const dailycell& c = cells[i];
    const std::vector<dailyfigures>& v = figures[i];
    const auto worst = column(v, [](const dailyfigures& f) { return f.worst_s; });
    double covered = 0, predicted = 0;
    for (const dailyfigures& f : v) {
      covered += f.covered;
      predicted += f.predicted;
      EXPECT_EQ(f.failed, 0) << c.name;
    }
    std::printf("  %-32s | %7.1fms %7.1fms | %7.1f%% | %6.2f\n", c.name,
                1e3 * percentile(worst, 0.5), 1e3 * percentile(worst, 1.0),
                predicted > 0 ? 100 * covered / predicted : 0.0, v.front().rate_ppm);
    if (*c.rate_owner != '\0') {
      // without the rate: the day's 4.3 s, and no prediction that would not hold
      EXPECT_GE(percentile(worst, 0.5), 4.0) << c.name;
      for (const dailyfigures& f : v) EXPECT_EQ(f.rate_ppm, 0.0) << c.name;
      continue;
    }
    EXPECT_LE(percentile(worst, 1.0), c.bound_s) << c.name;
    EXPECT_GT(predicted, 0) << c.name;
    EXPECT_GE(covered, 0.95 * predicted) << c.name;
  }
}

constexpr double target_s = 0.020;

// One seed hourly in --when-due mode: the hours the error stayed within the target, the calls.
struct duefigures {
  double within, hours, calls, failed;
};

duefigures dueseed(double wander, int k) {
  const uint64_t seed = 2950 + static_cast<uint64_t>(k);
  const sim::driftclock clock(50.0, wander, seed, days);
  sim::daysplan plan;
  for (int h = 0; h < days * 24; ++h) plan.starts.push_back(h * 3600.0 + 600.0 + k * 7.0);
  plan.args = {"/E5", "/B", "--when-due", "20", "5551234"};
  plan.base.seed = seed;
  plan.base.pc_error_s = 0.2 + 0.01 * k;
  const std::vector<sim::dayrun> runs = sim::rundays(clock, plan);
  duefigures f{0, 0, 0, 0};
  // the first day learns the rate; the hours after it are the ones held to the target
  for (size_t i = 0; i < runs.size(); ++i) {
    if (runs[i].exitcode != 0) ++f.failed;
    if (runs[i].called) ++f.calls;
    if (runs[i].at_s < day_s) continue;
    ++f.hours;
    if (std::fabs(runs[i].before_s) <= target_s) ++f.within;
  }
  return f;
}

// Started hourly with a 20 ms target, the program calls only when the clock would pass it
// before the next hour: the error stays within the target in nearly every hour, with few calls.
TEST(RateDays, WhenDueHourlyKeepsTheTargetWithFewCalls) {
  const std::vector<double> cells{1.0, 0.0};
  const auto figures = support::runcells<duefigures>(cells, seeds_per_cell, [](double w) {
    std::vector<duefigures> v;
    for (int k = 0; k < seeds_per_cell; ++k) v.push_back(dueseed(w, k));
    return v;
  });
  std::printf("  %-26s | %8s | %10s %10s\n", "--when-due 20, hourly", "within", "calls/day",
              "95th");
  for (size_t i = 0; i < cells.size(); ++i) {
    double within = 0, hours = 0;
    for (const duefigures& f : figures[i]) {
      within += f.within;
      hours += f.hours;
      EXPECT_EQ(f.failed, 0);
    }
    const auto perday = column(figures[i], [](const duefigures& f) { return f.calls / days; });
    std::printf("  50 ppm, +-%.0f ppm a day       | %7.2f%% | %10.2f %10.2f\n", cells[i],
                100 * within / hours, percentile(perday, 0.5), percentile(perday, 0.95));
    EXPECT_GE(within, 0.99 * hours) << cells[i];
    EXPECT_LT(percentile(perday, 0.5), 24.0) << cells[i];
  }
}

}  // namespace
