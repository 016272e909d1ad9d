// The correction of the PC clock's rate on the real platform: the kernel's frequency for the
// system clock, unless an NTP daemon runs (it owns the frequency); the clock file's correction
// for the file clock.
#include "platform/clockrate_posix.h"

#include <cstring>
#include <string>

#include "ground/clockrate.h"
#include "platform/clockbackend_posix.h"
#include "platform/console_posix.h"
#include "platform/ntpcheck_posix.h"

namespace {

std::string g_procdir = "/proc";
std::string g_rundir = "/run";

}  // namespace

void pcclock::set_daemon_dirs(const char* procdir, const char* rundir) {
  g_procdir = procdir != nullptr ? procdir : "/proc";
  g_rundir = rundir != nullptr ? rundir : "/run";
}

double clockrate() { return pcclock::pc_rate_correction(); }

int setclockrate(double d_ppm, const char** c_who) {
  if (pcclock::pc_rate_is_host()) {
    if (const char* c_daemon = pcclock::ntp_daemon_running(g_procdir.c_str(), g_rundir.c_str())) {
      *c_who = c_daemon;
      return 1;
    }
  }
  const int e = pcclock::pc_set_rate_correction(d_ppm);
  if (e == 0) return 0;
  if (pcclock::pc_rate_is_host()) {
    errline("cannot set the system clock's frequency: %s", std::strerror(e));
  }
  return -1;
}
