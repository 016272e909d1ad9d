// The correction of the PC clock's rate on the real platform: the kernel's frequency for the
// system clock, unless an NTP daemon runs (it owns the frequency); the clock file's correction
// for the file clock.
#include <cstring>

#include "ground/clockrate.h"
#include "platform/clockbackend_posix.h"
#include "platform/console_posix.h"
#include "platform/ntpcheck_posix.h"

double clockrate() { return pcclock::pc_rate_correction(); }

int setclockrate(double d_ppm, const char** c_who) {
  if (pcclock::pc_rate_is_host()) {
    if (const char* c_daemon = pcclock::ntp_daemon_running("/proc", nullptr)) {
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
