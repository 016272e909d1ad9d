// Marking the kernel clock synchronised after a setting, through a fake adjtimex: nothing reads
// or sets the host's kernel clock. And the record of the mark, which tells the program's own
// flag from an NTP daemon's at the next call.
#include <gtest/gtest.h>
#include <sched.h>
#include <sys/timex.h>
#include <time.h>

#include <cerrno>
#include <cstdlib>
#include <string>
#include <vector>

#include "ground/clocksvc.h"
#include "platform/clockbackend_posix.h"
#include "platform/ntpcheck_posix.h"
#include "support/tempdir.h"

namespace {

using namespace pcclock;

// A kernel clock that applies the modes that matter here, as the kernel does: ADJ_STATUS
// replaces the writable status bits. Every call is kept.
struct FakeKernel {
  int status = STA_UNSYNC | STA_PLL | STA_NANO;
  long maxerror = kKernelPhaseLimitUs, esterror = kKernelPhaseLimitUs;
  long offset = 0, freq = 123456;
  int write_errno = 0;  // nonzero: every call that sets something fails with it
  std::vector<timex> calls;
};
FakeKernel g_kernel;

int fake_adjtimex(timex* tx) {
  g_kernel.calls.push_back(*tx);
  const unsigned writes = tx->modes & ~static_cast<unsigned>(ADJ_OFFSET_SS_READ);
  if (writes != 0 && g_kernel.write_errno != 0) {
    errno = g_kernel.write_errno;
    return -1;
  }
  if (tx->modes & ADJ_STATUS)
    g_kernel.status = (g_kernel.status & STA_NANO) | (tx->status & ~STA_NANO);
  if (tx->modes & ADJ_MAXERROR) g_kernel.maxerror = tx->maxerror;
  if (tx->modes & ADJ_ESTERROR) g_kernel.esterror = tx->esterror;
  tx->status = g_kernel.status;
  tx->maxerror = g_kernel.maxerror;
  tx->esterror = g_kernel.esterror;
  tx->offset = g_kernel.offset;
  tx->freq = g_kernel.freq;
  return TIME_OK;
}

double mono_now() {
  timespec ts;
  clock_gettime(CLOCK_MONOTONIC, &ts);
  return static_cast<double>(ts.tv_sec) + static_cast<double>(ts.tv_nsec) * 1e-9;
}

class KernelSync : public ::testing::Test {
 protected:
  void SetUp() override {
    g_kernel = FakeKernel{};
    set_kernel_hooks(fake_adjtimex, mark_.c_str());
  }
  void TearDown() override {
    set_kernel_hooks(nullptr, nullptr);
    unsetenv("ZAVTIME_CLOCK");
    reload_clock();
  }
  void use(const std::string& name) {
    setenv("ZAVTIME_CLOCK", name.c_str(), 1);
    reload_clock();
  }
  // Calls clocksynced and returns what it said on stderr.
  std::string synced(double accuracy_s, int expect) {
    testing::internal::CaptureStderr();
    EXPECT_EQ(clocksynced(accuracy_s), expect) << accuracy_s;
    return testing::internal::GetCapturedStderr();
  }

  support::TempDir dir_;
  const std::string mark_ = dir_.file("run/synced");  // its folder is made by the mark
};

// One read, then one write of the status with only STA_UNSYNC cleared and both errors in
// microseconds; the offset and the frequency are never part of the request.
TEST_F(KernelSync, SystemClockIsMarkedWithTheAccuracyAndOnlyThat) {
  use("system");
  const double before = mono_now();
  EXPECT_EQ(synced(0.0504, 1), "");
  ASSERT_EQ(g_kernel.calls.size(), 2u);
  EXPECT_EQ(g_kernel.calls[0].modes, 0u);
  const timex& set = g_kernel.calls[1];
  EXPECT_EQ(set.modes, static_cast<unsigned>(ADJ_STATUS | ADJ_MAXERROR | ADJ_ESTERROR));
  EXPECT_EQ(set.status, STA_PLL | STA_NANO);
  EXPECT_EQ(set.maxerror, 50400);
  EXPECT_EQ(set.esterror, 50400);
  EXPECT_EQ(g_kernel.freq, 123456);

  syncmark m;
  ASSERT_TRUE(read_syncmark(&m));
  EXPECT_EQ(m.maxerror, 50400);
  EXPECT_EQ(m.esterror, 50400);
  EXPECT_GE(m.mono_s, before - 1e-6);
  EXPECT_LE(m.mono_s, mono_now());
  // The next call reads the kernel as the mark left it and finds the flag its own.
  g_kernel.calls.clear();
  const kernelclock k = read_kernel_clock();
  EXPECT_FALSE(k.unsync);
  EXPECT_TRUE(mark_is_ours(k, m, mono_now()));
  for (const timex& tx : g_kernel.calls) EXPECT_EQ(tx.modes & ~ADJ_OFFSET_SS_READ, 0u);
}

// Nothing is asked of the kernel on the file clock or in a run that writes nothing; an
// accuracy the kernel would not keep as synchronised, or a refused request, is said and
// leaves no record.
TEST_F(KernelSync, NotMarkedWhenTheClockIsNotTheHostsOrCannotBeTold) {
  const struct {
    const char* name;
    std::string clock;
    bool readonly;
    double accuracy_s;
    int write_errno;
    size_t calls;
    std::string said;
  } cases[] = {
      {"file clock", "file:" + dir_.file("pc.offset"), false, 0.05, 0, 0, ""},
      {"a run that writes nothing", "system", true, 0.05, 0, 0, ""},
      {"accuracy of 16 s", "system", false, 16.0, 0, 0,
       "zavtime: the system clock is not marked synchronised: an accuracy of 16.000 s is beyond "
       "the 16 s the kernel keeps as synchronised\n"},
      {"no right", "system", false, 0.05, EPERM, 2,
       "zavtime: cannot mark the system clock synchronised: Operation not permitted\n"},
  };
  for (const auto& c : cases) {
    g_kernel = FakeKernel{};
    g_kernel.write_errno = c.write_errno;
    use(c.clock);
    if (c.readonly) pc_set_readonly();
    EXPECT_EQ(synced(c.accuracy_s, 0), c.said) << c.name;
    EXPECT_EQ(g_kernel.calls.size(), c.calls) << c.name;
    EXPECT_TRUE(g_kernel.status & STA_UNSYNC) << c.name;
    EXPECT_FALSE(dir_.exists("run/synced")) << c.name;
    EXPECT_FALSE(dir_.exists("pc.offset")) << c.name;
  }
}

// A record that cannot be written is said, but the kernel was told.
TEST_F(KernelSync, UnwritableRecordIsSaidAndTheMarkStands) {
  dir_.write("run", "a file where the folder should be");
  use("system");
  EXPECT_EQ(synced(0.02, 1),
            "zavtime: " + mark_ + ": cannot record the clock's mark: Not a directory\n");
  EXPECT_FALSE(g_kernel.status & STA_UNSYNC);
}

// The real adjtimex, from a user namespace, where the kernel refuses CAP_SYS_TIME for the host's
// clock: the refusal is said and nothing is recorded. The child goes on only once it is inside
// the namespace, so the host's clock is never told anything.
TEST_F(KernelSync, RefusedByTheRealKernelInAUserNamespace) {
  set_kernel_hooks(nullptr, mark_.c_str());
  use("system");
  EXPECT_EXIT(
      {
        if (unshare(CLONE_NEWUSER) != 0) std::_Exit(3);
        std::_Exit(clocksynced(0.05) == 0 && !dir_.exists("run/synced") ? 0 : 1);
      },
      testing::ExitedWithCode(0),
      "^zavtime: cannot mark the system clock synchronised: Operation not permitted\n$");
}

TEST_F(KernelSync, RecordReadsBackOrIsNone) {
  const syncmark m{250000, 240000, 86400.5};
  std::string err;
  ASSERT_TRUE(write_syncmark(m, &err)) << err;
  EXPECT_EQ(dir_.read("run/synced"), "250000 240000 86400.500000\n");
  EXPECT_EQ(dir_.count(), 1);
  syncmark back;
  ASSERT_TRUE(read_syncmark(&back));
  EXPECT_EQ(back.maxerror, m.maxerror);
  EXPECT_EQ(back.esterror, m.esterror);
  EXPECT_DOUBLE_EQ(back.mono_s, m.mono_s);
  for (const char* text :
       {"", "50000\n", "50000 50000\n", "50000 50000 x\n", "50000 50000 12.5 7\n", "a b c\n"}) {
    dir_.write("run/synced", text);
    EXPECT_FALSE(read_syncmark(&back)) << text;
  }
  set_kernel_hooks(fake_adjtimex, dir_.file("none").c_str());
  EXPECT_FALSE(read_syncmark(&back));
}

// The flag is ours while the errors are the mark's, the maximum error grown by the kernel's
// 500 us a second and nothing else.
TEST(KernelMark, TellsTheProgramsFlagFromADaemons) {
  const syncmark m{50000, 50000, 1000.0};
  const auto synced = [](long maxerror, long esterror) {
    kernelclock k{true, false, 0, 0};
    k.maxerror = maxerror;
    k.esterror = esterror;
    return k;
  };
  const struct {
    const char* name;
    kernelclock k;
    double now_s;
    bool ours;
  } cases[] = {
      {"at once", synced(50000, 50000), 1000.0, true},
      {"an hour on, grown by the kernel", synced(1850000, 50000), 4600.0, true},
      {"an hour on, a second's growth off", synced(1850500, 50000), 4600.0, true},
      {"an hour on, grown too little", synced(1845000, 50000), 4600.0, false},
      {"an hour on, a daemon's fresh errors", synced(20000, 15000), 4600.0, false},
      {"the mark's maximum error, another estimate", synced(50000, 49000), 1000.0, false},
      {"a mark from the future", synced(50000, 50000), 900.0, false},
      {"kernel not read", kernelclock{}, 1000.0, false},
  };
  for (const auto& c : cases) EXPECT_EQ(mark_is_ours(c.k, m, c.now_s), c.ours) << c.name;
}

}  // namespace
