// The active PC clock backend: the host's clock or the offset file, and the host-clock hooks.
#include "platform/clockbackend_posix.h"

#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <cstring>

#include "ground/serialkit.h"
#include "platform/capcheck_posix.h"
#include "platform/console_posix.h"
#include "platform/ntpcheck_posix.h"
#include "platform/offsetfile_posix.h"
#include "platform/pcclock_posix.h"

namespace pcclock {
namespace {

int64_t real_now() {
  timespec ts;
  clock_gettime(CLOCK_REALTIME, &ts);
  return ts.tv_sec * kNsPerSec + ts.tv_nsec;
}

// Steps the host clock from its reading at this instant, so no time is lost between the
// computation and the setting.
int real_step(int64_t delta_ns) {
  int64_t t = real_now() + delta_ns;
  timespec ts{static_cast<time_t>(floordiv(t, kNsPerSec)),
              static_cast<long>(floormod(t, kNsPerSec))};
  return clock_settime(CLOCK_REALTIME, &ts) == 0 ? 0 : errno;
}

double monotonic_s() {
  timespec ts;
  clock_gettime(CLOCK_MONOTONIC, &ts);
  return static_cast<double>(ts.tv_sec) + static_cast<double>(ts.tv_nsec) * 1e-9;
}

struct Active {
  bool loaded = false;
  ClockConfig cfg;
  clockfile file;  // file backend
};

Active g_clock;
bool g_readonly = false;  // pc_set_readonly(): nothing is written in this run
bool g_utc = false;       // pc_set_utc(): the system backend's PC time is UTC
HostNowFn g_now = real_now;
HostStepFn g_step = real_step;

// The zone of a PC kept in UTC.
long utc_gmtoff(int64_t) { return 0; }

[[noreturn]] void fail(const std::string& msg) {
  errline("%s", msg.c_str());
  _asiexit(1);
}

// The years the PC's clock can hold (the DOS date's range).
constexpr int64_t kFirstYear = 1980;
constexpr int64_t kLastYear = 2099;

// True when the offset puts the PC at a time it can hold now; then no reading can overflow.
bool offset_fits(int64_t offset_ns) {
  int64_t pc;
  if (__builtin_add_overflow(g_now(), offset_ns, &pc)) return false;
  const int64_t year = civil_from_days(floordiv(pc, kNsPerDay)).year;
  return year >= kFirstYear && year <= kLastYear;
}

// What the clock file at `path` holds now, an offset the PC can hold; false with the reason in
// *err.
bool current_file(const std::string& path, clockfile* f, std::string* err) {
  if (!read_clockfile(path, f, err)) return false;
  if (offset_fits(offset_at(*f, g_now()))) return true;
  *err = path + ": the offset puts the PC clock outside the years " + std::to_string(kFirstYear) +
         " to " + std::to_string(kLastYear) + " that it can hold";
  return false;
}

Active& active() {
  if (g_clock.loaded) return g_clock;
  const char* name = std::getenv("ZAVTIME_CLOCK");
  if (!parse_clock_name(name, &g_clock.cfg)) {
    fail(std::string("ZAVTIME_CLOCK=") + name + ": unknown clock; use system or file:PATH");
  }
  if (g_clock.cfg.backend == Backend::kFile) {
    std::string err;
    if (!current_file(g_clock.cfg.path, &g_clock.file, &err)) fail(err);
  }
  g_clock.loaded = true;
  return g_clock;
}

}  // namespace

bool parse_clock_name(const char* name, ClockConfig* out) {
  if (name == nullptr || *name == '\0' || std::strcmp(name, "system") == 0) {
    *out = ClockConfig{};
    return true;
  }
  if (std::strncmp(name, "file:", 5) == 0 && name[5] != '\0') {
    *out = ClockConfig{Backend::kFile, name + 5};
    return true;
  }
  return false;
}

void set_host_hooks(HostNowFn now, HostStepFn step) {
  g_now = now ? now : real_now;
  g_step = step ? step : real_step;
}

void reload_clock() {
  g_clock = Active{};
  g_readonly = false;
  g_utc = false;
}

long host_gmtoff(int64_t host_ns) {
  time_t secs = static_cast<time_t>(floordiv(host_ns, kNsPerSec));
  tm local;
  if (localtime_r(&secs, &local) == nullptr) return 0;
  return local.tm_gmtoff;
}

long pc_zone_offset() { return active().cfg.backend == Backend::kFile ? 0 : host_gmtoff(g_now()); }

Reading pc_read() {
  Active& a = active();
  int64_t host = g_now();
  if (a.cfg.backend == Backend::kFile) return {host, host + offset_at(a.file, host)};
  if (g_utc) return {host, host};
  return {host, host + static_cast<int64_t>(host_gmtoff(host)) * kNsPerSec};
}

bool pc_write(int64_t target_pc, const Reading& r) {
  Active& a = active();
  if (a.cfg.backend == Backend::kFile) {
    // Another program may have rewritten the file since it was read: the clock moves from what
    // the file holds now, as a step of the system clock moves it from its reading at the step.
    std::string err;
    clockfile f;
    if (!current_file(a.cfg.path, &f, &err)) {
      errline("%s", err.c_str());
      return false;
    }
    f.offset_ns = offset_at(f, r.host) + target_pc - r.pc;
    f.since_ns = r.host;
    if (!write_clockfile(a.cfg.path, f, &err)) {
      errline("%s", err.c_str());
      return false;
    }
    a.file = f;
    return true;
  }
  int64_t delta = host_time_for(r.host, r.pc, target_pc, g_utc ? utc_gmtoff : host_gmtoff) - r.host;
  if (int e = g_step(delta); e != 0) {
    errline("cannot set the system clock: %s", std::strerror(e));
    return false;
  }
  return true;
}

double pc_rate_correction() {
  Active& a = active();
  if (a.cfg.backend == Backend::kFile) return a.file.correction_ppm;
  return kernel_frequency_ppm();
}

int pc_set_rate_correction(double ppm) {
  Active& a = active();
  if (g_readonly) return EROFS;
  if (a.cfg.backend != Backend::kFile) return set_kernel_frequency(ppm);
  std::string err;
  clockfile f;
  if (!current_file(a.cfg.path, &f, &err)) {
    errline("%s", err.c_str());
    return EIO;
  }
  const int64_t host = g_now();
  f.offset_ns = offset_at(f, host);
  f.since_ns = host;
  f.correction_ppm = ppm;
  if (!write_clockfile(a.cfg.path, f, &err)) {
    errline("%s", err.c_str());
    return EIO;
  }
  a.file = f;
  return 0;
}

bool pc_rate_is_host() { return active().cfg.backend != Backend::kFile; }

void pc_set_readonly() { g_readonly = true; }

void pc_set_utc() { g_utc = true; }

int64_t pc_ahead_of_host() {
  if (active().cfg.backend != Backend::kFile) return 0;
  const Reading r = pc_read();
  return r.pc - r.host;
}

bool pc_mark_synced(double accuracy_s) {
  if (active().cfg.backend == Backend::kFile || g_readonly) return false;
  const double us = std::round(std::max(accuracy_s, 0.0) * 1e6);
  if (!(us < static_cast<double>(kKernelPhaseLimitUs))) {
    errline(
        "the system clock is not marked synchronised: an accuracy of %.3f s is beyond the "
        "16 s the kernel keeps as synchronised",
        accuracy_s);
    return false;
  }
  syncmark m;
  if (int e = mark_kernel_synced(static_cast<long>(us), monotonic_s(), &m); e != 0) {
    errline("cannot mark the system clock synchronised: %s", std::strerror(e));
    return false;
  }
  std::string err;
  if (!write_syncmark(m, &err)) errline("%s", err.c_str());
  return true;
}

bool pc_check_writable() {
  Active& a = active();
  if (g_readonly) return true;
  if (a.cfg.backend == Backend::kFile) {
    std::string target, err;
    if (!clock_file_target(a.cfg.path, &target, &err)) {
      errline("%s", err.c_str());
      return false;
    }
    std::string dir = dir_of(target);
    if (access(dir.c_str(), W_OK) != 0) {
      errline("%s: cannot write the PC clock file there: %s", dir.c_str(), std::strerror(errno));
      return false;
    }
    return true;
  }
  if (!has_cap_sys_time()) {
    errline(
        "setting the system clock needs the CAP_SYS_TIME capability "
        "(run as root, or use ZAVTIME_CLOCK=file:PATH)");
    return false;
  }
  if (try_clock_right() == EPERM) {
    errline(
        "the system clock cannot be set from here: CAP_SYS_TIME is held only inside a user "
        "namespace (a container); run on the host, or use ZAVTIME_CLOCK=file:PATH");
    return false;
  }
  const kernelclock k = read_kernel_clock();
  syncmark m;
  const bool ours = read_syncmark(&m) && mark_is_ours(k, m, monotonic_s());
  const std::string warning = ntp_warning(k, ntp_daemon_running("/proc", nullptr), ours);
  if (!warning.empty()) errline("%s", warning.c_str());
  return true;
}

}  // namespace pcclock
