// Finding an NTP daemon in a made-up /proc and /run.
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "platform/ntpcheck_posix.h"
#include "support/tempdir.h"

namespace {

using namespace support;

struct NtpCase {
  const char* name;
  std::vector<std::pair<std::string, std::string>> files;  // relative path, text
  const char* found;
};

TEST(NtpCheck, FindsADaemonByNameOrLivePidFile) {
  const NtpCase cases[] = {
      {"none", {{"proc/1/comm", "init\n"}, {"proc/77/comm", "bash\n"}}, nullptr},
      {"chronyd", {{"proc/1/comm", "init\n"}, {"proc/412/comm", "chronyd\n"}}, "chronyd"},
      {"timesyncd, cut to 15", {{"proc/9/comm", "systemd-timesyn\n"}}, "systemd-timesyncd"},
      {"ntpd", {{"proc/50/comm", "ntpd\n"}}, "ntpd"},
      {"a name that only starts alike", {{"proc/50/comm", "ntpdate\n"}}, nullptr},
      {"not a process folder", {{"proc/self-ish/comm", "chronyd\n"}}, nullptr},
      {"pid file of a live process",
       {{"proc/300/comm", "x\n"}, {"run/chrony/chronyd.pid", "300\n"}},
       "chronyd"},
      {"pid file of a dead process",
       {{"proc/1/comm", "init\n"}, {"run/ntpd.pid", "300\n"}},
       nullptr},
  };
  for (const NtpCase& c : cases) {
    TempDir dir;
    dir.write("proc/.keep", "");
    dir.write("run/.keep", "");
    for (const auto& [path, text] : c.files) dir.write(path, text);
    const char* got =
        pcclock::ntp_daemon_running(dir.file("proc").c_str(), dir.file("run").c_str());
    EXPECT_STREQ(got, c.found) << c.name;
  }
}

// The warning follows the kernel's clock discipline; a daemon found is named, and one that
// leaves the clock alone (as chronyd -x does) is no reason to warn.
TEST(NtpCheck, WarnsWhenTheKernelClockIsSteered) {
  using pcclock::kernelclock;
  const std::string undo = " and may undo this setting";
  const struct {
    const char* name;
    kernelclock k;
    const char* daemon;
    std::string warning;
  } cases[] = {
      {"free running, no daemon", {true, true, 0, 0}, nullptr, ""},
      {"free running, chronyd -x", {true, true, 0, 0}, "chronyd", ""},
      {"synchronized by chronyd",
       {true, false, 0, 0},
       "chronyd",
       "warning: chronyd is steering the system clock" + undo},
      {"slewing by the kernel PLL",
       {true, true, 1200, 0},
       "ntpd",
       "warning: ntpd is steering the system clock" + undo},
      {"an adjtime slew left, no daemon found",
       {true, true, 0, -350},
       nullptr,
       "warning: the kernel reports the system clock as steered (synchronized or slewing)" + undo},
      {"kernel state unknown, a daemon runs",
       {false, true, 0, 0},
       "systemd-timesyncd",
       "warning: systemd-timesyncd runs; it may steer the system clock" + undo},
      {"kernel state unknown, no daemon", {false, true, 0, 0}, nullptr, ""},
  };
  for (const auto& c : cases) EXPECT_EQ(pcclock::ntp_warning(c.k, c.daemon), c.warning) << c.name;
  EXPECT_TRUE(pcclock::read_kernel_clock().known);  // reading needs no privilege
}

}  // namespace
