// Finds a running NTP daemon by process name, or by a pid file whose process lives, and reads
// from the kernel whether the clock is being steered.
#include "platform/ntpcheck_posix.h"

#include <dirent.h>
#include <sys/stat.h>
#include <sys/timex.h>

#include <cstdio>
#include <cstring>
#include <string>

namespace pcclock {
namespace {

// Process names as /proc shows them (cut to 15 characters) and the names reported.
struct Daemon {
  const char* comm;
  const char* name;
};
const Daemon kDaemons[] = {
    {"chronyd", "chronyd"},
    {"ntpd", "ntpd"},
    {"openntpd", "openntpd"},
    {"systemd-timesyn", "systemd-timesyncd"},
};

// Pid files, relative to the run folder.
struct PidFile {
  const char* path;
  const char* name;
};
const PidFile kPidFiles[] = {
    {"/chrony/chronyd.pid", "chronyd"},
    {"/chronyd.pid", "chronyd"},
    {"/ntpd.pid", "ntpd"},
    {"/openntpd.pid", "openntpd"},
};

bool read_line(const std::string& path, char* buf, size_t size) {
  FILE* f = std::fopen(path.c_str(), "r");
  if (f == nullptr) return false;
  bool ok = std::fgets(buf, static_cast<int>(size), f) != nullptr;
  std::fclose(f);
  if (ok) buf[std::strcspn(buf, "\n")] = '\0';
  return ok;
}

bool all_digits(const char* s) {
  if (*s == '\0') return false;
  for (; *s; s++) {
    if (*s < '0' || *s > '9') return false;
  }
  return true;
}

const char* daemon_named(const char* comm) {
  for (const Daemon& d : kDaemons) {
    if (std::strcmp(comm, d.comm) == 0) return d.name;
  }
  return nullptr;
}

const char* scan_proc(const std::string& procdir) {
  DIR* dir = opendir(procdir.c_str());
  if (dir == nullptr) return nullptr;
  const char* found = nullptr;
  while (found == nullptr) {
    dirent* e = readdir(dir);
    if (e == nullptr) break;
    if (!all_digits(e->d_name)) continue;
    char comm[64];
    if (read_line(procdir + "/" + e->d_name + "/comm", comm, sizeof comm)) {
      found = daemon_named(comm);
    }
  }
  closedir(dir);
  return found;
}

const char* scan_pidfiles(const std::string& procdir, const std::string& rundir) {
  for (const PidFile& p : kPidFiles) {
    char pid[32];
    struct stat st;
    if (read_line(rundir + p.path, pid, sizeof pid) && all_digits(pid) &&
        stat((procdir + "/" + pid).c_str(), &st) == 0) {
      return p.name;
    }
  }
  return nullptr;
}

}  // namespace

const char* ntp_daemon_running(const char* procdir, const char* rundir) {
  std::string proc = procdir ? procdir : "/proc";
  if (const char* name = scan_proc(proc)) return name;
  return scan_pidfiles(proc, rundir ? rundir : "/run");
}

kernelclock read_kernel_clock() {
  kernelclock k;
  timex tx{};  // modes 0: only reads
  if (adjtimex(&tx) < 0) return k;
  k.known = true;
  k.unsync = (tx.status & STA_UNSYNC) != 0;
  k.offset = tx.offset;
  timex left{};
  left.modes = ADJ_OFFSET_SS_READ;  // reads what adjtime() has still to slew
  if (adjtimex(&left) >= 0) k.adjtime_left = left.offset;
  return k;
}

bool disciplined(const kernelclock& k) {
  return k.known && (!k.unsync || k.offset != 0 || k.adjtime_left != 0);
}

std::string ntp_warning(const kernelclock& k, const char* daemon) {
  const std::string undo = " and may undo this setting";
  if (!k.known) {
    if (daemon == nullptr) return "";
    return std::string("warning: ") + daemon + " runs; it may steer the system clock" + undo;
  }
  if (!disciplined(k)) return "";
  if (daemon) return std::string("warning: ") + daemon + " is steering the system clock" + undo;
  return "warning: the kernel reports the system clock as steered (synchronized or slewing)" + undo;
}

}  // namespace pcclock
