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
// leaves the clock alone (as chronyd -x does) is no reason to warn; nor is this program's own
// mark from an earlier call, unless an offset is being slewed; a daemon found then runs but has
// not steered the clock.
TEST(NtpCheck, WarnsWhenTheKernelClockIsSteered) {
  using pcclock::kernelclock;
  const std::string undo = " and may undo this setting";
  const struct {
    const char* name;
    kernelclock k;
    const char* daemon;
    bool ours;
    std::string warning;
  } cases[] = {
      {"free running, no daemon", {true, true, 0, 0}, nullptr, false, ""},
      {"free running, chronyd -x", {true, true, 0, 0}, "chronyd", false, ""},
      {"synchronized by chronyd",
       {true, false, 0, 0},
       "chronyd",
       false,
       "warning: chronyd is steering the system clock" + undo},
      {"slewing by the kernel PLL",
       {true, true, 1200, 0},
       "ntpd",
       false,
       "warning: ntpd is steering the system clock" + undo},
      {"an adjtime slew left, no daemon found",
       {true, true, 0, -350},
       nullptr,
       false,
       "warning: the kernel reports the system clock as steered (synchronized or slewing)" + undo},
      {"kernel state unknown, a daemon runs",
       {false, true, 0, 0},
       "systemd-timesyncd",
       false,
       "warning: systemd-timesyncd runs; it may steer the system clock" + undo},
      {"kernel state unknown, no daemon", {false, true, 0, 0}, nullptr, false, ""},
      {"synchronized by our mark, no daemon", {true, false, 0, 0}, nullptr, true, ""},
      {"synchronized, not our mark",
       {true, false, 0, 0},
       nullptr,
       false,
       "warning: the kernel reports the system clock as steered (synchronized or slewing)" + undo},
      {"our mark, but chronyd runs",
       {true, false, 0, 0},
       "chronyd",
       true,
       "warning: chronyd runs; it may steer the system clock" + undo},
      {"our mark, an offset slewed",
       {true, false, 800, 0},
       nullptr,
       true,
       "warning: the kernel reports the system clock as steered (synchronized or slewing)" + undo},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(pcclock::ntp_warning(c.k, c.daemon, c.ours), c.warning) << c.name;
  }
  EXPECT_TRUE(pcclock::read_kernel_clock().known);  // reading needs no privilege
}

}  // namespace
