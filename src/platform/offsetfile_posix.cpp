// Reading and atomically rewriting the file-backed PC clock's offset.
#include "platform/offsetfile_posix.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>
#include <cinttypes>
#include <climits>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "platform/filekind_posix.h"
#include "platform/pcclock_posix.h"

namespace pcclock {
namespace {

bool blank(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }

std::string reason(const std::string& path, const char* what) {
  return path + ": " + what + ": " + std::strerror(errno);
}

bool write_all(int fd, const std::string& s) {
  size_t done = 0;
  while (done < s.size()) {
    ssize_t n = write(fd, s.data() + done, s.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    done += static_cast<size_t>(n);
  }
  return true;
}

constexpr int kMaxLinks = 40;  // as the kernel allows in one path

std::string not_regular(const std::string& path, mode_t mode) {
  return path + ": not a regular file (" + filekind(mode) + "); the PC clock file must be one";
}

// Holds the signals that end or stop a program from outside while the temporary file exists;
// those that a fault raises stay open.
class SignalsHeld {
 public:
  SignalsHeld() {
    sigset_t set;
    sigfillset(&set);
    for (int s : {SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGTRAP, SIGSYS, SIGABRT}) sigdelset(&set, s);
    sigprocmask(SIG_BLOCK, &set, &old_);
  }
  ~SignalsHeld() { sigprocmask(SIG_SETMASK, &old_, nullptr); }
  SignalsHeld(const SignalsHeld&) = delete;
  SignalsHeld& operator=(const SignalsHeld&) = delete;

 private:
  sigset_t old_;
};

}  // namespace

bool clock_file_target(const std::string& path, std::string* target, std::string* err) {
  std::string p = path;
  for (int links = 0;; links++) {
    struct stat st;
    if (lstat(p.c_str(), &st) != 0) {
      if (errno != ENOENT) {
        *err = reason(path, "cannot read the PC clock file");
        return false;
      }
      *target = p;  // nothing there yet: the first write creates it
      return true;
    }
    if (S_ISREG(st.st_mode)) {
      *target = p;
      return true;
    }
    if (!S_ISLNK(st.st_mode)) {
      *err = not_regular(path, st.st_mode);
      return false;
    }
    char buf[PATH_MAX];
    ssize_t n = -1;
    if (links == kMaxLinks) {
      errno = ELOOP;
    } else if ((n = readlink(p.c_str(), buf, sizeof buf)) == static_cast<ssize_t>(sizeof buf)) {
      n = -1;
      errno = ENAMETOOLONG;
    }
    if (n <= 0) {
      *err = reason(path, "cannot follow the PC clock file's link");
      return false;
    }
    std::string to(buf, static_cast<size_t>(n));
    p = to[0] == '/' ? to : dir_of(p) + "/" + to;
  }
}

bool parse_offset(const std::string& text, int64_t* offset_ns) {
  size_t i = 0, n = text.size();
  while (i < n && blank(text[i])) i++;
  if (i == n) {
    *offset_ns = 0;  // an empty file, as from touch, is a zero offset
    return true;
  }
  bool neg = false;
  if (text[i] == '+' || text[i] == '-') neg = text[i++] == '-';
  int64_t secs = 0, frac = 0;
  int intdigits = 0, fracdigits = 0;
  for (; i < n && text[i] >= '0' && text[i] <= '9'; i++, intdigits++) {
    secs = secs * 10 + (text[i] - '0');
    if (secs > 9000000000LL) return false;
  }
  if (i < n && text[i] == '.') {
    for (i++; i < n && text[i] >= '0' && text[i] <= '9'; i++, fracdigits++) {
      if (fracdigits < 9) frac = frac * 10 + (text[i] - '0');
    }
  }
  if (intdigits == 0 && fracdigits == 0) return false;
  for (int k = fracdigits; k < 9; k++) frac *= 10;
  while (i < n && blank(text[i])) i++;
  if (i != n) return false;
  int64_t v = secs * kNsPerSec + frac;
  *offset_ns = neg ? -v : v;
  return true;
}

std::string format_offset(int64_t offset_ns) {
  uint64_t mag = offset_ns < 0 ? 0 - static_cast<uint64_t>(offset_ns) : offset_ns;
  char buf[48];
  std::snprintf(buf, sizeof buf, "%s%" PRIu64 ".%09" PRIu64 "\n", offset_ns < 0 ? "-" : "",
                mag / kNsPerSec, mag % kNsPerSec);
  return buf;
}

bool read_clockfile(const std::string& path, clockfile* f, std::string* err) {
  std::string target;
  if (!clock_file_target(path, &target, err)) return false;
  int fd = open(target.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
  if (fd < 0) {
    if (errno == ENOENT) {
      *f = clockfile{};
      return true;
    }
    *err = reason(path, "cannot read the PC clock file");
    return false;
  }
  struct stat st = {};
  if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {  // replaced since it was looked at
    close(fd);
    *err = not_regular(path, st.st_mode);
    return false;
  }
  std::string text;
  char buf[256];
  ssize_t n;
  while ((n = read(fd, buf, sizeof buf)) > 0 && text.size() < 4096) text.append(buf, n);
  int saved = errno;
  close(fd);
  if (n < 0) {
    errno = saved;
    *err = reason(path, "cannot read the PC clock file");
    return false;
  }
  if (!parse_clockfile(text, f)) {
    *err = path + ": not a number of seconds (the PC clock's offset from the host's)";
    return false;
  }
  return true;
}

std::string dir_of(const std::string& path) {
  size_t slash = path.rfind('/');
  if (slash == std::string::npos) return ".";
  return slash == 0 ? "/" : path.substr(0, slash);
}

bool write_clockfile(const std::string& path, const clockfile& f, std::string* err) {
  std::string target;
  if (!clock_file_target(path, &target, err)) return false;
  SignalsHeld held;
  std::string tmpl = target + ".XXXXXX";
  int fd = mkstemp(tmpl.data());
  if (fd < 0) {
    *err = reason(path, "cannot write the PC clock file");
    return false;
  }
  fchmod(fd, 0644);
  bool ok = write_all(fd, format_clockfile(f));
  int saved = errno;
  if (close(fd) != 0 && ok) {
    ok = false;
    saved = errno;
  }
  if (ok && rename(tmpl.c_str(), target.c_str()) == 0) return true;
  if (ok) saved = errno;
  unlink(tmpl.c_str());
  errno = saved;
  *err = reason(path, "cannot write the PC clock file");
  return false;
}

int64_t offset_at(const clockfile& f, int64_t host_ns) {
  if (f.correction_ppm == 0.0) return f.offset_ns;
  const double d_since = static_cast<double>(host_ns - f.since_ns);
  return f.offset_ns - std::llround(d_since * f.correction_ppm * 1e-6);
}

bool parse_clockfile(const std::string& text, clockfile* f) {
  *f = clockfile{};
  const size_t first = text.find_first_not_of(" \t\r\n");
  const size_t gap = text.find_first_of(" \t", first);
  if (first == std::string::npos || gap == std::string::npos ||
      text.find_first_not_of(" \t\r\n", gap) == std::string::npos) {
    return parse_offset(text, &f->offset_ns);
  }
  // three numbers: the offset, the correction and the host time of the offset
  if (!parse_offset(text.substr(0, gap), &f->offset_ns)) return false;
  char* end = nullptr;
  const std::string rest = text.substr(gap);
  f->correction_ppm = std::strtod(rest.c_str(), &end);
  if (end == rest.c_str() || !(std::fabs(f->correction_ppm) <= 500.0)) return false;
  const std::string since = end;
  if (since.find_first_not_of(" \t\r\n") == std::string::npos) return false;
  return parse_offset(since, &f->since_ns);
}

std::string format_clockfile(const clockfile& f) {
  std::string text = format_offset(f.offset_ns);
  if (f.correction_ppm == 0.0) return text;
  char buf[48];
  std::snprintf(buf, sizeof buf, " %.4f ", f.correction_ppm);
  text.pop_back();
  return text + buf + format_offset(f.since_ns);
}

bool read_offset_file(const std::string& path, int64_t* offset_ns, std::string* err) {
  clockfile f;
  if (!read_clockfile(path, &f, err)) return false;
  timespec ts;
  clock_gettime(CLOCK_REALTIME, &ts);
  *offset_ns = offset_at(f, ts.tv_sec * kNsPerSec + ts.tv_nsec);
  return true;
}

bool write_offset_file(const std::string& path, int64_t offset_ns, std::string* err) {
  clockfile f;
  f.offset_ns = offset_ns;
  return write_clockfile(path, f, err);
}

}  // namespace pcclock
