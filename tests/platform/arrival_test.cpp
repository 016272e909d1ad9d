// The real serial kit's stamps and wait on a pseudo-terminal: a byte is stamped within a fraction
// of a millisecond of its write by the far end, the wait sleeps in poll (no processor) until a
// byte, the deadline or the line's end, and queued output goes on leaving meanwhile.
#include <gtest/gtest.h>
#include <sys/resource.h>

#include <algorithm>
#include <atomic>
#include <string>
#include <thread>
#include <vector>

#include "ground/clocksvc.h"
#include "support/ptyfixture.h"

namespace {

using namespace support;

using Arrival = PtyPort;

constexpr int64_t kMs = 1000000;

// Processor time used by this thread so far, nanoseconds.
int64_t thread_cpu_ns() {
  rusage ru;
  getrusage(RUSAGE_THREAD, &ru);
  return (static_cast<int64_t>(ru.ru_utime.tv_sec + ru.ru_stime.tv_sec) * 1000000 +
          ru.ru_utime.tv_usec + ru.ru_stime.tv_usec) *
         1000;
}

// The far end writes one byte at each of `at` (monotonic ns), noting when each write began.
std::thread writer(int fd, std::string bytes, std::vector<int64_t> at,
                   std::vector<int64_t>* began) {
  began->assign(at.size(), 0);
  return std::thread([fd, bytes, at, began] {
    for (size_t k = 0; k < at.size(); ++k) {
      sleepuntil(at[k]);
      (*began)[k] = monotonicns();
      if (write(fd, &bytes[k], 1) != 1) return;
    }
  });
}

// Five bytes 60 ms apart, each taken by a wait that sleeps until it comes, every other one taken
// only 25 ms after the wait returned: every stamp is no earlier than its write and is the read's
// moment, not the take's (all within 10 ms), and their median within 0.5 ms of the write. Each
// bound holds in the closest of up to eight rounds (0.3 s each; the first that meets both ends
// the test), so that a stretch of load on the machine, which delays the reader's wake-up in
// every round of it, does not count: a stamp that the kit takes late is late in every round.
TEST_F(Arrival, ABytesStampIsItsArrival) {
  ASSERT_EQ(open_com(0), 0);
  int64_t best_median = -1, best_worst = -1;
  for (int round = 0;
       round < 8 && (best_median < 0 || best_median > kMs / 2 || best_worst > 10 * kMs); ++round) {
    const int64_t t0 = monotonicns();
    std::vector<int64_t> at, began;
    for (int k = 1; k <= 5; ++k) at.push_back(t0 + k * 60 * kMs);
    std::thread far = writer(master_, "GHIJK", at, &began);
    std::string got;
    std::vector<int64_t> stamps;
    while (got.size() < 5 && asiwaitc(0, t0 + 800 * kMs) == 1) {
      if (got.size() % 2 == 1) sleepuntil(monotonicns() + 25 * kMs);
      int64_t stamp = 0;
      const int c = asigetcstamp(0, &stamp);
      if (c < 0) continue;
      got.push_back(static_cast<char>(c));
      stamps.push_back(stamp);
    }
    far.join();
    ASSERT_EQ(got, "GHIJK");
    std::vector<int64_t> late;
    for (size_t k = 0; k < 5; ++k) {
      late.push_back(stamps[k] - began[k]);
      ASSERT_GE(late[k], 0) << k;
    }
    std::sort(late.begin(), late.end());
    if (best_median < 0 || late[2] < best_median) best_median = late[2];
    if (best_worst < 0 || late[4] < best_worst) best_worst = late[4];
  }
  EXPECT_LT(best_median, kMs / 2);
  EXPECT_LT(best_worst, 10 * kMs);
}

// With nothing coming, a wait of 1 s returns 0 at its deadline (not before; within 5 ms after,
// the closest of three: poll's slack is a thousandth of the wait) and uses next to no
// processor; a deadline already past returns at once.
TEST_F(Arrival, AWaitSleepsUntilItsDeadline) {
  ASSERT_EQ(open_com(0), 0);
  int64_t late = -1, cpu = 0;
  for (int round = 0; round < 3 && (late < 0 || late > 5 * kMs); ++round) {
    const int64_t cpu0 = thread_cpu_ns();
    const int64_t deadline = monotonicns() + 1000 * kMs;
    ASSERT_EQ(asiwaitc(0, deadline), 0);
    const int64_t l = monotonicns() - deadline;
    cpu = thread_cpu_ns() - cpu0;
    ASSERT_GE(l, 0);
    if (late < 0 || l < late) late = l;
  }
  EXPECT_LT(late, 5 * kMs);
  EXPECT_LT(cpu, 10 * kMs);  // a spin would use most of the second

  const int64_t t0 = monotonicns();
  EXPECT_EQ(asiwaitc(0, t0 - 1000 * kMs), 0);
  EXPECT_LT(monotonicns() - t0, kMs);
  EXPECT_EQ(asiwaitc(1, t0 + 1000 * kMs), -1);  // a port that is not open
}

// A byte already in the kit's buffer, or in the device, answers the wait at once; the far end
// closing during a wait ends it at once with asigone, after what came before is taken; a wait on
// a line already gone returns asigone without waiting.
TEST_F(Arrival, AWaitEndsAtAWaitingByteOrAGoneLine) {
  ASSERT_EQ(open_com(0), 0);
  far_write("AB");
  const int64_t t0 = monotonicns();
  EXPECT_EQ(asiwaitc(0, t0 + 1000 * kMs), 1);  // in the device
  EXPECT_EQ(asigetc(0), 'A');
  EXPECT_EQ(asiwaitc(0, t0 + 1000 * kMs), 1);  // in the buffer
  EXPECT_LT(monotonicns() - t0, 100 * kMs);

  testing::internal::CaptureStderr();
  const int fd = master_;
  std::thread far([fd] {
    sleepuntil(monotonicns() + 100 * kMs);
    close(fd);
  });
  EXPECT_EQ(asigetc(0), 'B');
  const int64_t t1 = monotonicns();
  const int r = asiwaitc(0, t1 + 3000 * kMs);
  const int64_t took = monotonicns() - t1;
  far.join();
  master_ = -1;
  EXPECT_EQ(r, asigone);
  EXPECT_GE(took, 90 * kMs);
  EXPECT_LT(took, 1000 * kMs);
  const int64_t t2 = monotonicns();
  EXPECT_EQ(asiwaitc(0, t2 + 1000 * kMs), asigone);
  EXPECT_LT(monotonicns() - t2, 100 * kMs);
  EXPECT_EQ(asiline(0), 1);
  const std::string err = testing::internal::GetCapturedStderr();
  EXPECT_NE(err.find("the device went away"), std::string::npos) << err;
}

// Output queued beyond what the device takes goes on leaving while the kit waits for input: the
// far end, reading meanwhile, has every byte by the end of the wait.
TEST_F(Arrival, QueuedOutputLeavesDuringAWait) {
  ASSERT_EQ(open_com(0), 0);
  size_t queued = 0;
  while (asiputc(0, 'x') == 0) ++queued;  // the device's buffer full, then the kit's queue
  ASSERT_GT(queued, 4096u);
  std::atomic<size_t> got{0};
  const int fd = master_;
  std::thread far([fd, queued, &got] {
    const int64_t until = monotonicns() + 3000 * kMs;
    while (got < queued && monotonicns() < until) {
      pollfd p{fd, POLLIN, 0};
      if (poll(&p, 1, 100) <= 0) continue;
      char buf[4096];
      const ssize_t n = read(fd, buf, sizeof buf);
      if (n > 0) got += static_cast<size_t>(n);
    }
  });
  EXPECT_EQ(asiwaitc(0, monotonicns() + 1000 * kMs), 0);
  const size_t by_deadline = got;
  far.join();
  EXPECT_EQ(by_deadline, queued);
}

}  // namespace
