// Whether something steers the host clock (it would undo or fight a step of it): the kernel's
// own state says so; the running NTP daemon, when one is found, is named.
#pragma once
#include <string>

namespace pcclock {

// The kernel clock's discipline, as adjtimex reads it (no privilege needed).
struct kernelclock {
  bool known = false;     // false: adjtimex could not be read
  bool unsync = true;     // STA_UNSYNC: nobody claims the clock is synchronized
  long offset = 0;        // the kernel PLL's offset still to be slewed (0: none)
  long adjtime_left = 0;  // what is left of an adjtime() slew, microseconds (0: none)
};

// Reads the state now.
kernelclock read_kernel_clock();

// True when the kernel clock is being disciplined: marked synchronized, or an offset is being
// slewed.
bool disciplined(const kernelclock& k);

// The warning to print before the system clock is set, or "" for none. `daemon` is a running
// NTP daemon's name or nullptr. A daemon that leaves the clock alone (chronyd -x) is no reason
// to warn; when the kernel state cannot be read, a running daemon is.
std::string ntp_warning(const kernelclock& k, const char* daemon);

// The name of an NTP daemon that runs (chronyd, ntpd, systemd-timesyncd), or nullptr. Looks at
// PROCDIR/<pid>/comm of every process, then at the daemons' pid files under RUNDIR ("/run"
// when nullptr) whose process still has a PROCDIR entry.
const char* ntp_daemon_running(const char* procdir, const char* rundir);

}  // namespace pcclock
