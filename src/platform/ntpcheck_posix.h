// Whether something steers the host clock (it would undo or fight a step of it): the kernel's
// own state says so; the running NTP daemon, when one is found, is named. Also this program's
// own mark of the kernel clock as synchronised after a setting, and the record of that mark
// that tells it apart from a daemon's at the next call.
#pragma once
#include <sys/timex.h>

#include <string>

namespace pcclock {

// The kernel clock's discipline, as adjtimex reads it (no privilege needed).
struct kernelclock {
  bool known = false;     // false: adjtimex could not be read
  bool unsync = true;     // STA_UNSYNC: nobody claims the clock is synchronized
  long offset = 0;        // the kernel PLL's offset still to be slewed (0: none)
  long adjtime_left = 0;  // what is left of an adjtime() slew, microseconds (0: none)
  long maxerror = 0;      // maximum error, microseconds (the kernel adds 500 a second)
  long esterror = 0;      // estimated error, microseconds (the kernel leaves it alone)
};

// Every adjtimex call of the platform goes through this; tests replace it so that nothing
// reads or sets the host's kernel clock, and the record's path (kSyncMarkPath by default).
// nullptr restores the real call or the default path.
using AdjtimexFn = int (*)(timex*);
void set_kernel_hooks(AdjtimexFn adjtimex_fn, const char* markpath);

// Reads the state now.
kernelclock read_kernel_clock();

// The kernel's frequency correction, ppm (positive: the clock is slowed, the opposite sign of
// the kernel's own); 0 when it cannot be read.
double kernel_frequency_ppm();

// Sets it (ADJ_FREQUENCY, in units of 2^-16 ppm, within +-500 ppm). 0 or the errno value (EPERM
// without the right to set the clock).
int set_kernel_frequency(double ppm);

// What this program's mark set: the kernel's maximum and estimated error (microseconds) and
// the CLOCK_MONOTONIC seconds of the mark. /run is emptied at boot, as the kernel's flag is.
struct syncmark {
  long maxerror = 0;
  long esterror = 0;
  double mono_s = 0.0;
};
constexpr const char* kSyncMarkPath = "/run/zavtime/synced";

// Beyond this maximum error (16 s, microseconds) the kernel itself marks the clock
// unsynchronised again.
constexpr long kKernelPhaseLimitUs = 16000000;

// Marks the kernel clock synchronised to within accuracy_us (below kKernelPhaseLimitUs): reads
// the status, then writes it back with STA_UNSYNC cleared and sets maxerror and esterror
// (ADJ_STATUS | ADJ_MAXERROR | ADJ_ESTERROR; no offset, frequency or other bit changes). 0 and
// *mark filled in, or the errno value of the failed call. Needs CAP_SYS_TIME.
int mark_kernel_synced(long accuracy_us, double mono_now_s, syncmark* mark);

// The record of a mark at the hooked path, one line "MAXERROR ESTERROR MONOTONIC" (its folder
// made when missing), replaced atomically. False with a one-line reason in *err.
bool write_syncmark(const syncmark& m, std::string* err);

// Reads the record; false when there is none or it is not one.
bool read_syncmark(syncmark* m);

// True when the kernel's errors are those of the mark, the maximum error grown since only by
// the kernel's own 500 microseconds a second: nobody has told the kernel anything after us.
bool mark_is_ours(const kernelclock& k, const syncmark& m, double mono_now_s);

// True when the kernel clock is being disciplined: marked synchronized, or an offset is being
// slewed.
bool disciplined(const kernelclock& k);

// The warning to print before the system clock is set, or "" for none. `daemon` is a running
// NTP daemon's name or nullptr. A daemon that leaves the clock alone (chronyd -x) is no reason
// to warn; when the kernel state cannot be read, a running daemon is. `ours` (mark_is_ours):
// a synchronised flag with no offset being slewed is this program's own mark from an earlier
// call, no reason to warn either; a daemon found then is said to run, not to steer.
std::string ntp_warning(const kernelclock& k, const char* daemon, bool ours);

// The name of an NTP daemon that runs (chronyd, ntpd, systemd-timesyncd), or nullptr. Looks at
// PROCDIR/<pid>/comm of every process, then at the daemons' pid files under RUNDIR ("/run"
// when nullptr) whose process still has a PROCDIR entry.
const char* ntp_daemon_running(const char* procdir, const char* rundir);

}  // namespace pcclock
