// Finds a running NTP daemon by process name, or by a pid file whose process lives, and reads
// from the kernel whether the clock is being steered; marks it synchronised after a setting
// and keeps the record of that mark.
#include "platform/ntpcheck_posix.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

namespace pcclock {
namespace {

int real_adjtimex(timex* tx) { return ::adjtimex(tx); }

AdjtimexFn g_adjtimex = real_adjtimex;
std::string g_markpath = kSyncMarkPath;

// The kernel adds this to the maximum error every second (500 ppm, microseconds).
constexpr double kMaxErrorGrowthUs = 500.0;
// How far the maximum error may be from the mark's grown value and still be ours: the second
// boundaries on either side and the reading's rounding (microseconds).
constexpr double kMaxErrorSlackUs = 1500.0;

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

void set_kernel_hooks(AdjtimexFn adjtimex_fn, const char* markpath) {
  g_adjtimex = adjtimex_fn ? adjtimex_fn : real_adjtimex;
  g_markpath = markpath ? markpath : kSyncMarkPath;
}

kernelclock read_kernel_clock() {
  kernelclock k;
  timex tx{};  // modes 0: only reads
  if (g_adjtimex(&tx) < 0) return k;
  k.known = true;
  k.unsync = (tx.status & STA_UNSYNC) != 0;
  k.offset = tx.offset;
  k.maxerror = tx.maxerror;
  k.esterror = tx.esterror;
  timex left{};
  left.modes = ADJ_OFFSET_SS_READ;  // reads what adjtime() has still to slew
  if (g_adjtimex(&left) >= 0) k.adjtime_left = left.offset;
  return k;
}

// The kernel's frequency is in 2^-16 ppm, positive making the clock run faster.
constexpr double kFreqUnitsPerPpm = 65536.0;
constexpr double kMaxFreqPpm = 500.0;

double kernel_frequency_ppm() {
  timex tx{};
  if (g_adjtimex(&tx) < 0) return 0.0;
  return -static_cast<double>(tx.freq) / kFreqUnitsPerPpm;
}

int set_kernel_frequency(double ppm) {
  timex tx{};
  tx.modes = ADJ_FREQUENCY;
  const double clamped = std::fmax(-kMaxFreqPpm, std::fmin(kMaxFreqPpm, ppm));
  tx.freq = std::lround(-clamped * kFreqUnitsPerPpm);
  return g_adjtimex(&tx) < 0 ? errno : 0;
}

// ADJ_STATUS replaces every writable status bit, so the others are read first and written back.
int mark_kernel_synced(long accuracy_us, double mono_now_s, syncmark* mark) {
  timex tx{};
  if (g_adjtimex(&tx) < 0) return errno;
  timex set{};
  set.modes = ADJ_STATUS | ADJ_MAXERROR | ADJ_ESTERROR;
  set.status = tx.status & ~STA_UNSYNC;
  set.maxerror = accuracy_us;
  set.esterror = accuracy_us;
  if (g_adjtimex(&set) < 0) return errno;
  *mark = syncmark{accuracy_us, accuracy_us, mono_now_s};
  return 0;
}

bool write_syncmark(const syncmark& m, std::string* err) {
  const std::string dir = g_markpath.substr(0, g_markpath.rfind('/') + 1);
  if (!dir.empty() && mkdir(dir.c_str(), 0755) != 0 && errno != EEXIST) {
    *err = dir +
           ": cannot make the folder for the record of the clock's mark: " + std::strerror(errno);
    return false;
  }
  const std::string tmp = g_markpath + ".new";
  char line[96];
  const int n =
      std::snprintf(line, sizeof line, "%ld %ld %.6f\n", m.maxerror, m.esterror, m.mono_s);
  const int fd = open(tmp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC | O_NOFOLLOW, 0644);
  bool ok = fd >= 0 && write(fd, line, static_cast<size_t>(n)) == n;
  const int e = errno;
  if (fd >= 0 && close(fd) != 0) ok = false;
  if (ok && rename(tmp.c_str(), g_markpath.c_str()) == 0) return true;
  *err = g_markpath + ": cannot record the clock's mark: " + std::strerror(ok ? errno : e);
  if (fd >= 0) unlink(tmp.c_str());
  return false;
}

bool read_syncmark(syncmark* m) {
  char line[96];
  if (!read_line(g_markpath, line, sizeof line)) return false;
  char* end = nullptr;
  syncmark r;
  r.maxerror = std::strtol(line, &end, 10);
  if (end == line || *end != ' ') return false;
  char* p = end;
  r.esterror = std::strtol(p, &end, 10);
  if (end == p || *end != ' ') return false;
  p = end;
  r.mono_s = std::strtod(p, &end);
  if (end == p || *end != '\0' || !std::isfinite(r.mono_s)) return false;
  *m = r;
  return true;
}

bool mark_is_ours(const kernelclock& k, const syncmark& m, double mono_now_s) {
  const double since_s = mono_now_s - m.mono_s;
  if (!k.known || k.esterror != m.esterror || since_s < 0) return false;
  const double grown = static_cast<double>(m.maxerror) + kMaxErrorGrowthUs * since_s;
  return std::fabs(static_cast<double>(k.maxerror) - grown) <= kMaxErrorSlackUs;
}

bool disciplined(const kernelclock& k) {
  return k.known && (!k.unsync || k.offset != 0 || k.adjtime_left != 0);
}

std::string ntp_warning(const kernelclock& k, const char* daemon, bool ours) {
  const std::string undo = " and may undo this setting";
  const std::string runs =
      daemon ? std::string("warning: ") + daemon + " runs; it may steer the system clock" + undo
             : "";
  if (!k.known) return runs;
  if (!disciplined(k)) return "";
  // Only this program marked the clock since its last call: a daemon found has not steered it.
  if (ours && k.offset == 0 && k.adjtime_left == 0) return runs;
  if (daemon) return std::string("warning: ") + daemon + " is steering the system clock" + undo;
  return "warning: the kernel reports the system clock as steered (synchronized or slewing)" + undo;
}

}  // namespace pcclock
