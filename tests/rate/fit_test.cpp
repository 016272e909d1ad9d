// The history's and the drift file's texts, and the fit over them: the rate a run of calls
// shows, where the fit starts, a jump told from the wander, the error bound ahead.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "rate/history.h"
#include "rate/ratefit.h"
#include "rate/ratestate.h"

namespace {

constexpr int64_t t0 = 1798000000;
constexpr int64_t day = 86400;

// Daily calls on a clock of rate ppm, each leaving it exact and applying `applied` from the
// second on: what each call finds before it sets the clock.
std::vector<ratecall> dailycalls(int n, double ppm, double applied) {
  std::vector<ratecall> calls;
  for (int i = 0; i < n; ++i) {
    ratecall c;
    c.l_at = t0 + i * day;
    c.d_before = i == 0 ? 0.3 : (ppm - calls.back().d_applied) * 1e-6 * day;
    c.d_applied = i == 0 ? 0.0 : applied;
    c.i_restart = i == 0;
    calls.push_back(c);
  }
  return calls;
}

TEST(RateHistory, TextReadsBackAndDamageIsRefused) {
  const std::vector<ratecall> calls = dailycalls(3, 50.0, 49.5);
  std::vector<ratecall> back;
  std::string why;
  ASSERT_TRUE(parsehistory(formathistory(calls), back, why)) << why;
  ASSERT_EQ(back.size(), 3u);
  EXPECT_EQ(back[2].l_at, calls[2].l_at);
  EXPECT_NEAR(back[1].d_before, calls[1].d_before, 1e-6);
  EXPECT_NEAR(back[2].d_applied, 49.5, 1e-4);
  EXPECT_EQ(back[0].i_restart, 1);
  ASSERT_TRUE(parsehistory(formathistory({}), back, why));
  EXPECT_TRUE(back.empty());

  const std::string head = "zavtime rate history 1\n";
  const struct {
    std::string text, why;
  } damaged[] = {
      {"", "not a rate history"},
      {"zavtime rate history 2\n", "not a rate history"},
      {head + "1798000000 0.1 0 0 1\nx\n", "line 3 is damaged"},
      {head + "1798000000 0.1 0 0 1 7\n", "line 2 is damaged"},
      {head + "1798000000 0.1 0 600 1\n", "line 2 is damaged"},  // beyond the kernel's
      {head + "1798000000 nan 0 0 1\n", "line 2 is damaged"},
      {head + "1798000000 0.1 0 0 1\n1797000000 0.1 0 0 0\n", "line 3 is damaged"},  // back
      {head + "1798000000 0.1 0 0 1", "its last line is cut short"},
  };
  for (const auto& d : damaged) {
    EXPECT_FALSE(parsehistory(d.text, back, why)) << d.text;
    EXPECT_EQ(why, d.why) << d.text;
    EXPECT_TRUE(back.empty()) << d.text;
  }
}

TEST(RateHistory, DriftFileReadsBackAndDamageIsRefused) {
  driftrecord d{-12.3456, 0.75}, back;
  EXPECT_EQ(formatdrift(d), "-12.3456 0.7500\n");
  ASSERT_TRUE(parsedrift(formatdrift(d), back));
  EXPECT_DOUBLE_EQ(back.d_ppm, -12.3456);
  EXPECT_DOUBLE_EQ(back.d_bound, 0.75);
  for (const char* text : {"", "12\n", "12 x\n", "12 1 3\n", "700 1\n", "12 -1\n", "nan 1\n"}) {
    EXPECT_FALSE(parsedrift(text, back)) << text;
  }
}

// A steady rate comes back from the calls whatever was applied meanwhile, and with it the
// drift that the correction in force leaves ahead.
TEST(RateFit, SteadyRateIsFoundAndPredictsTheDriftLeft) {
  for (double applied : {0.0, 49.0, 50.0}) {
    const rateestimate e = fitrate(dailycalls(5, 50.0, applied));
    EXPECT_EQ(e.i_samples, 4) << applied;
    EXPECT_NEAR(e.d_ppm, 50.0, 1e-4) << applied;
    EXPECT_LT(ratebound(e), 1.0) << applied;
    const double drift = (50.0 - applied) * 1e-6 * day;
    EXPECT_GE(predictederror(e, day), drift) << applied;
    EXPECT_LE(predictederror(e, day), drift + 0.1) << applied;
    EXPECT_LE(predictederror(e, 0), 0.0011) << applied;
    EXPECT_LT(predictederror(e, day / 2), predictederror(e, day)) << applied;
  }
}

// Before a rate is known there is no bound ahead; the fit starts at the last restart.
TEST(RateFit, FitStartsAtTheLastRestartAndKnowsNothingBeforeASample) {
  EXPECT_TRUE(std::isinf(predictederror(fitrate({}), 0)));
  std::vector<ratecall> calls = dailycalls(1, 50.0, 0.0);
  rateestimate e = fitrate(calls);
  EXPECT_EQ(e.i_samples, 0);
  EXPECT_NEAR(predictederror(e, 0), 0.001, 1e-9);
  EXPECT_TRUE(std::isinf(predictederror(e, 3600)));
  EXPECT_TRUE(std::isinf(ratebound(e)));

  calls = dailycalls(6, 50.0, 50.0);
  // a new machine from the fourth call on: 20 ppm, the history restarted there
  calls[3].i_restart = 1;
  calls[4].d_before = (20.0 - 50.0) * 1e-6 * day;
  calls[5].d_before = (20.0 - 50.0) * 1e-6 * day;
  e = fitrate(calls);
  EXPECT_EQ(e.i_samples, 2);
  EXPECT_NEAR(e.d_ppm, 20.0, 1e-4);
}

// A sample within the wander is no jump; one a clock step or a new machine makes is.
TEST(RateFit, JumpIsToldFromTheWander) {
  const rateestimate e = fitrate(dailycalls(4, 50.0, 50.0));
  EXPECT_EQ(ratejumped(fitrate(dailycalls(1, 50.0, 0.0)), 90.0, day), 0);  // nothing to jump from
  const struct {
    double sample;
    int jumped;
  } cases[] = {{50.0, 0}, {51.5, 0}, {48.0, 0}, {56.0, 1}, {50.0 + 3.0 / day * 1e6, 1}, {0.0, 1}};
  for (const auto& c : cases) EXPECT_EQ(ratejumped(e, c.sample, day), c.jumped) << c.sample;
}

}  // namespace
