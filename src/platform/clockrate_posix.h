// Where the correction of the clock's rate looks for a running NTP daemon: /proc and /run by
// default; tests point it at folders of their own, so that a daemon on the test machine does
// not decide the result.
#pragma once

namespace pcclock {

// nullptr restores the default folder.
void set_daemon_dirs(const char* procdir, const char* rundir);

}  // namespace pcclock
