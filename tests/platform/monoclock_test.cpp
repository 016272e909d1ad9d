// The monotonic clock services of the real platform: monotonicns reads the clock of delays and
// of the standard library's steady clock, and sleepuntil wakes just after its absolute deadline
// without using the processor.
#include <gtest/gtest.h>
#include <sys/resource.h>

#include <algorithm>
#include <chrono>
#include <vector>

#include "ground/clocksvc.h"

namespace {

constexpr int64_t kMs = 1000000;

int64_t thread_cpu_ns() {
  rusage ru;
  getrusage(RUSAGE_THREAD, &ru);
  return (static_cast<int64_t>(ru.ru_utime.tv_sec + ru.ru_stime.tv_sec) * 1000000 +
          ru.ru_utime.tv_usec + ru.ru_stime.tv_usec) *
         1000;
}

int64_t steady_ns() {
  return std::chrono::duration_cast<std::chrono::nanoseconds>(
             std::chrono::steady_clock::now().time_since_epoch())
      .count();
}

TEST(MonotonicNs, IsTheSteadyClockAndTheClockOfDelays) {
  const int64_t before = steady_ns();
  const int64_t mono = monotonicns();
  const int64_t after = steady_ns();
  EXPECT_LE(before, mono);
  EXPECT_LE(mono, after);
  delay(20);
  EXPECT_GE(monotonicns() - mono, 20 * kMs);
}

// Twenty sleeps of 10 ms each to an absolute deadline: none wakes early, and the median wakes
// within 0.2 ms after its deadline (the closest of up to five rounds, so that a second of load
// does not count: a sleep that counts from its call or rounds to a millisecond is late in every
// round). A sleep of a second uses next to no processor; a past instant returns at once.
TEST(SleepUntil, WakesJustAfterItsDeadlineWithoutProcessor) {
  auto median_late = [] {
    std::vector<int64_t> late;
    int64_t deadline = monotonicns();
    for (int i = 0; i < 20; ++i) {
      deadline += 10 * kMs;
      sleepuntil(deadline);
      late.push_back(monotonicns() - deadline);
    }
    EXPECT_GE(*std::min_element(late.begin(), late.end()), 0);
    std::sort(late.begin(), late.end());
    return late[10];
  };
  int64_t closest = median_late();
  for (int round = 1; round < 5 && closest > kMs / 5; ++round) {
    closest = std::min(closest, median_late());
  }
  EXPECT_LT(closest, kMs / 5);

  const int64_t cpu0 = thread_cpu_ns();
  const int64_t deadline = monotonicns() + 1000 * kMs;
  sleepuntil(deadline);
  EXPECT_GE(monotonicns(), deadline);
  EXPECT_LT(thread_cpu_ns() - cpu0, 5 * kMs);

  const int64_t t0 = monotonicns();
  sleepuntil(t0 - 5 * kMs);
  EXPECT_LT(monotonicns() - t0, kMs);
}

}  // namespace
