// Whether an NTP daemon steers the host clock (it would undo or fight a step of it).
#pragma once

namespace pcclock {

// The name of an NTP daemon that runs (chronyd, ntpd, systemd-timesyncd), or nullptr. Looks at
// PROCDIR/<pid>/comm of every process, then at the daemons' pid files under RUNDIR ("/run"
// when nullptr) whose process still has a PROCDIR entry.
const char* ntp_daemon_running(const char* procdir, const char* rundir);

}  // namespace pcclock
