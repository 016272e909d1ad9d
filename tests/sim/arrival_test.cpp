// The world's stamps and waits: a byte's stamp is its arrival in the record, asiwaitc and
// sleepuntil jump virtual time to the next arrival or their deadline, and ticksatmono is the
// simulated PC's exact tick count at a monotonic instant.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

#include "ground/clocksvc.h"
#include "ground/serialkit.h"
#include "support/probe.h"
#include "support/simtest.h"
#include "world.h"

namespace {

using support::scripted;

constexpr int64_t ms_ns = 1000000;
constexpr int64_t s_ns = 1000 * ms_ns;

struct stamped {
  char c;
  int64_t at_ns;
};

// Waits for and takes every byte until the virtual second `until_s`, with its stamp.
std::vector<stamped> take_until(double until_s) {
  std::vector<stamped> got;
  const int64_t deadline = std::llround(until_s * 1e9);
  while (asiwaitc(0, deadline) == 1) {
    int64_t at = -1;
    const int c = asigetcstamp(0, &at);
    if (c >= 0) got.push_back({static_cast<char>(c), at});
  }
  return got;
}

int64_t record_ns(const sim::rxbyte& b) { return std::llround(b.at_s * 1e6) * 1000; }

// Bytes from a script (whole and paced) and from the unit behind a direct line (its reply to a
// status request, after the request went out during the wait): each stamp is the moment the
// record gives for the byte, although the taker was asleep in asiwaitc when it came.
TEST(Arrival, AStampIsTheBytesArrivalInTheRecord) {
  sim::options whole = scripted({{0.5, "ABC"}, {0.9, "D"}});
  sim::options paced = scripted({{0.5, "ABC"}, {0.9, "D"}}, {}, true);
  sim::options direct;
  direct.far = sim::farend::direct;
  direct.line_jitter_ms = 2.0;
  direct.seed = 11;
  for (const auto& [name, o, request] :
       {std::tuple{"whole", whole, ""}, std::tuple{"paced", paced, ""},
        std::tuple{"direct unit", direct, "S\r"}}) {
    SCOPED_TRACE(name);
    std::vector<stamped> got;
    const sim::record r = sim::runfn(o, [&] {
      support::send(request);
      got = take_until(3.0);
    });
    ASSERT_FALSE(got.empty());
    ASSERT_EQ(got.size(), r.received.size());
    for (size_t k = 0; k < got.size(); ++k) {
      EXPECT_EQ(got[k].c, r.received[k].c) << k;
      EXPECT_EQ(got[k].at_ns, record_ns(r.received[k])) << k;
    }
  }
}

// A wait costs one call, then time jumps: to the arrival of a byte, to the deadline when none
// comes, to the device's going; a byte already waiting or a deadline already past returns after
// the call's cost alone.
TEST(Arrival, AWaitJumpsToTheArrivalTheDeadlineOrTheLinesEnd) {
  sim::options o = scripted({{0.5, "AB"}});
  o.device_gone_s = 2.0;
  struct step {
    const char* what;
    int64_t deadline_ns;
    int want;
    double at_s;  // virtual time when the wait returns
  };
  const std::vector<step> steps = {
      {"a byte comes before the deadline", 1 * s_ns, 1, 0.5},
      {"a byte already waits", 1 * s_ns, 1, 0.500003},
      {"nothing comes until the deadline", 1 * s_ns + 250, 0, 1.000001},
      {"a deadline already past", 0, 0, 1.000004},
      {"the device goes before the deadline", 5 * s_ns, asigone, 2.0},
  };
  std::vector<int> got;
  std::vector<double> at;
  std::string taken;
  const sim::record r = sim::runfn(o, [&] {
    for (size_t k = 0; k < steps.size(); ++k) {
      got.push_back(asiwaitc(0, steps[k].deadline_ns));
      at.push_back(sim::now_s());
      if (k == 1) {  // takes both bytes once the second wait found them
        for (int c; (c = asigetc(0)) >= 0;) taken.push_back(static_cast<char>(c));
      }
    }
  });
  ASSERT_EQ(got.size(), steps.size());
  for (size_t k = 0; k < steps.size(); ++k) {
    SCOPED_TRACE(steps[k].what);
    EXPECT_EQ(got[k], steps[k].want);
    EXPECT_NEAR(at[k], steps[k].at_s, 1e-7);
  }
  EXPECT_EQ(taken, "AB");
  EXPECT_NE(r.errors.find("the device went away"), std::string::npos) << r.errors;
}

// A wait or a sleep far beyond the run's limit stops the run at the limit, as a delay does.
TEST(Arrival, AWaitBeyondTheLimitStopsTheRunThere) {
  sim::options o = scripted({});
  o.limit_s = 10;
  for (bool sleep : {false, true}) {
    const sim::record r = sim::runfn(o, [&] {
      if (sleep) {
        sleepuntil(3600 * s_ns);
      } else {
        asiwaitc(0, 3600 * s_ns);
      }
    });
    EXPECT_TRUE(r.limit_hit) << sleep;
    EXPECT_NEAR(r.end_s, 10.0, 1e-5) << sleep;
  }
}

// sleepuntil lands on its deadline's microsecond (rounded up); one already past costs only the
// call. monotonicns reads virtual time in nanoseconds.
TEST(Arrival, SleepUntilLandsOnItsDeadline) {
  std::vector<double> at;
  int64_t mono = -1;
  sim::runfn(sim::options{}, [&] {
    sleepuntil(250 * ms_ns);
    at.push_back(sim::now_s());
    sleepuntil(250 * ms_ns + 1);
    at.push_back(sim::now_s());
    sleepuntil(100 * ms_ns);
    at.push_back(sim::now_s());
    mono = monotonicns();
    at.push_back(sim::now_s());
  });
  ASSERT_EQ(at.size(), 4u);
  EXPECT_DOUBLE_EQ(at[0], 0.25);
  EXPECT_DOUBLE_EQ(at[1], 0.250001);
  EXPECT_DOUBLE_EQ(at[2], 0.250004);
  EXPECT_EQ(mono, std::llround(at[3] * 1e6) * 1000);
}

// ticksatmono of a byte's stamp is the record's tick count at its arrival, on a PC that is off
// and drifts and whose clock was set meanwhile; between microseconds it runs on smoothly.
TEST(Arrival, TicksAtMonoIsThePcsTickCountAtThatInstant) {
  sim::options o = scripted({{0.5, "A"}, {1.5, "B"}});
  o.start_epoch = 946684800.0 + 3600;
  o.pc_error_s = -12.3;
  o.pc_drift_ppm = 150;
  std::vector<stamped> got;
  std::vector<double> ticks;
  double now_ticks = 0, now_exact = 0, between = 0, at_us = 0;
  const sim::record r = sim::runfn(o, [&] {
    delay(1000);
    setticks(1000);  // the second byte's count follows the new setting
    got = take_until(2.0);
    for (const stamped& s : got) ticks.push_back(ticksatmono(s.at_ns));
    const int64_t now = monotonicns();
    now_ticks = ticksatmono(now);
    now_exact = sim::pcticks_exact();  // the call's cost later
    at_us = ticksatmono(now - 1000);
    between = ticksatmono(now - 500);
  });
  ASSERT_EQ(got.size(), 2u);
  ASSERT_EQ(r.received.size(), 2u);
  const double per_s = gd_tickspersec * (1 + 150e-6);
  const double per_us = per_s * 1e-6;
  EXPECT_EQ(ticks[1], r.received[1].pcticks);
  EXPECT_NEAR(ticks[1], 1000 + 0.499997 * per_s, 1e-6);  // set 3 us after the delay
  EXPECT_NEAR(ticks[0], 1000 - 0.500003 * per_s, 1e-6);  // the setting carried back
  EXPECT_NEAR(now_exact - now_ticks, 3 * per_us, 1e-9);
  EXPECT_NEAR(between - at_us, 0.5 * per_us, 1e-10);
}

}  // namespace
