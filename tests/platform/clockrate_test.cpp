// The correction of the clock's rate on the real platform: the clock file's rate beside its
// offset (the old file of an offset alone still read), and the kernel's frequency through a
// fake adjtimex; the real adjtimex only from a user namespace, where it is refused.
#include "ground/clockrate.h"

#include <gtest/gtest.h>
#include <sched.h>
#include <sys/timex.h>

#include <cerrno>
#include <cstdlib>
#include <string>
#include <vector>

#include "platform/clockbackend_posix.h"
#include "platform/clockrate_posix.h"
#include "platform/ntpcheck_posix.h"
#include "platform/offsetfile_posix.h"
#include "platform/pcclock_posix.h"
#include "support/tempdir.h"

namespace {

using namespace pcclock;
constexpr int64_t kSec = kNsPerSec;
constexpr int64_t kStart = int64_t{1798000000} * kSec;

int64_t g_now = kStart;
int64_t fake_now() { return g_now; }
int no_step(int64_t) { return EPERM; }

TEST(ClockFile, OffsetAloneOrWithItsRateReadsBackAndDamageIsRefused) {
  const struct {
    const char* text;
    bool ok;
    int64_t offset_ns;
    double correction;
    int64_t since_ns;
  } cases[] = {
      {"-12.500000000\n", true, -12500000000, 0.0, 0},  // the old file: an offset alone
      {"", true, 0, 0.0, 0},
      {"-12.5 50.0000 1798000000.25\n", true, -12500000000, 50.0, kStart + 250000000},
      {"3 -7.5 1798000000\n", true, 3 * kSec, -7.5, kStart},
      {"3 x 1798000000\n", false, 0, 0, 0},
      {"3 600 1798000000\n", false, 0, 0, 0},  // beyond what a clock's rate can be moved
      {"3 50\n", false, 0, 0, 0},              // the time of the offset is missing
      {"3 50 1798000000 4\n", false, 0, 0, 0},
  };
  for (const auto& c : cases) {
    clockfile f;
    EXPECT_EQ(parse_clockfile(c.text, &f), c.ok) << c.text;
    if (!c.ok) continue;
    EXPECT_EQ(f.offset_ns, c.offset_ns) << c.text;
    EXPECT_DOUBLE_EQ(f.correction_ppm, c.correction) << c.text;
    EXPECT_EQ(f.since_ns, c.since_ns) << c.text;
    clockfile back;
    ASSERT_TRUE(parse_clockfile(format_clockfile(f), &back)) << format_clockfile(f);
    EXPECT_EQ(back.offset_ns, f.offset_ns);
    EXPECT_DOUBLE_EQ(back.correction_ppm, f.correction_ppm);
  }
  // without a correction the file is written as before, an offset alone
  EXPECT_EQ(format_clockfile(clockfile{-12500000000, 0.0, kStart}), "-12.500000000\n");
}

class ClockRate : public ::testing::Test {
 protected:
  void SetUp() override {
    g_now = kStart;
    set_host_hooks(fake_now, no_step);
    dir_.write("proc/1/comm", "init\n");  // no NTP daemon runs
    set_daemon_dirs(dir_.file("proc").c_str(), dir_.file("run").c_str());
  }
  void TearDown() override {
    unsetenv("ZAVTIME_CLOCK");
    set_host_hooks(nullptr, nullptr);
    set_kernel_hooks(nullptr, nullptr);
    set_daemon_dirs(nullptr, nullptr);
    reload_clock();
  }
  void use(const std::string& name) {
    setenv("ZAVTIME_CLOCK", name.c_str(), 1);
    reload_clock();
  }
  support::TempDir dir_;
};

// The file clock slowed by 50 ppm falls behind the host by 50 us a second from the moment it
// was set; a write of the clock keeps the correction, and a new process reads it back.
TEST_F(ClockRate, FileClockRunsAtItsCorrectionAndKeepsItAcrossWrites) {
  dir_.write("pc.offset", "2.000000000\n");
  use("file:" + dir_.file("pc.offset"));
  EXPECT_DOUBLE_EQ(clockrate(), 0.0);
  const char* who = nullptr;
  ASSERT_EQ(setclockrate(50.0, &who), 0);
  EXPECT_DOUBLE_EQ(clockrate(), 50.0);
  g_now += 1000 * kSec;
  EXPECT_EQ(pc_read().pc - g_now, 2 * kSec - 50000000);
  const Reading r = pc_read();
  ASSERT_TRUE(pc_write(r.pc + kSec, r));  // a step forward by a second
  g_now += 1000 * kSec;
  reload_clock();  // as the next run reads it
  EXPECT_DOUBLE_EQ(clockrate(), 50.0);
  EXPECT_EQ(pc_read().pc - g_now, 3 * kSec - 100000000);
  clockfile f;
  std::string err;
  ASSERT_TRUE(read_clockfile(dir_.file("pc.offset"), &f, &err)) << err;
  EXPECT_DOUBLE_EQ(f.correction_ppm, 50.0);
}

// A kernel that keeps its frequency; every call kept.
struct FakeKernel {
  long freq = 0;
  int write_errno = 0;
  std::vector<timex> calls;
};
FakeKernel g_kernel;

int fake_adjtimex(timex* tx) {
  g_kernel.calls.push_back(*tx);
  if (tx->modes != 0 && g_kernel.write_errno != 0) {
    errno = g_kernel.write_errno;
    return -1;
  }
  if (tx->modes & ADJ_FREQUENCY) g_kernel.freq = tx->freq;
  tx->freq = g_kernel.freq;
  return TIME_OK;
}

// The system clock's correction is the kernel's frequency, in 2^-16 ppm of the opposite sign,
// clamped to the kernel's +-500 ppm, and nothing else is asked of the kernel; a refusal is said.
TEST_F(ClockRate, SystemClockSetsTheKernelsFrequencyAndOnlyThat) {
  set_kernel_hooks(fake_adjtimex, dir_.file("synced").c_str());
  use("system");
  const struct {
    double ppm;
    long freq;
    double back;
  } cases[] = {{50.0, -50L * 65536, 50.0}, {-12.25, 802816, -12.25}, {600.0, -500L * 65536, 500.0}};
  for (const auto& c : cases) {
    g_kernel = FakeKernel{};
    const char* who = nullptr;
    ASSERT_EQ(setclockrate(c.ppm, &who), 0) << c.ppm;
    ASSERT_EQ(g_kernel.calls.size(), 1u) << c.ppm;
    EXPECT_EQ(g_kernel.calls[0].modes, static_cast<unsigned>(ADJ_FREQUENCY)) << c.ppm;
    EXPECT_EQ(g_kernel.freq, c.freq) << c.ppm;
    EXPECT_DOUBLE_EQ(clockrate(), c.back) << c.ppm;
  }
  g_kernel = FakeKernel{};
  g_kernel.write_errno = EPERM;
  testing::internal::CaptureStderr();
  const char* who = nullptr;
  EXPECT_EQ(setclockrate(50.0, &who), -1);
  EXPECT_EQ(testing::internal::GetCapturedStderr(),
            "zavtime: cannot set the system clock's frequency: Operation not permitted\n");
  EXPECT_EQ(g_kernel.freq, 0);
}

// A running NTP daemon owns the system clock's frequency: nothing is asked of the kernel. The
// file clock is the program's own, whatever runs.
TEST_F(ClockRate, RunningDaemonKeepsTheSystemClocksFrequency) {
  set_kernel_hooks(fake_adjtimex, dir_.file("synced").c_str());
  dir_.write("proc/412/comm", "chronyd\n");
  g_kernel = FakeKernel{};
  use("system");
  const char* who = nullptr;
  EXPECT_EQ(setclockrate(50.0, &who), 1);
  EXPECT_STREQ(who, "chronyd");
  EXPECT_TRUE(g_kernel.calls.empty());
  use("file:" + dir_.file("pc.offset"));
  EXPECT_EQ(setclockrate(50.0, &who), 0);
  EXPECT_DOUBLE_EQ(clockrate(), 50.0);
}

// The real adjtimex from a user namespace, where the kernel refuses CAP_SYS_TIME for the host's
// clock: the refusal is said and the call reports it. The child goes on only once inside the
// namespace, so the host's frequency is never touched.
TEST_F(ClockRate, RefusedByTheRealKernelInAUserNamespace) {
  use("system");
  EXPECT_EXIT(
      {
        if (unshare(CLONE_NEWUSER) != 0) std::_Exit(3);
        const char* who = nullptr;
        std::_Exit(setclockrate(50.0, &who) == -1 ? 0 : 1);
      },
      testing::ExitedWithCode(0),
      "^zavtime: cannot set the system clock's frequency: Operation not permitted\n$");
}

}  // namespace
