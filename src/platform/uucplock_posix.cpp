// UUCP lock files: taking, stale-lock removal and release. The lock folder is writable by
// many users, so whatever stands at a lock path is looked at without following a link and
// without blocking: only a regular file is a lock. A lock is removed only when it names a PID
// that is gone: one we cannot read belongs to a program we do not know, and is kept.
#include "platform/uucplock_posix.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "platform/filekind_posix.h"

namespace serial {
namespace {

// The kernel's largest PID (2^22): four bytes naming more are no binary PID.
constexpr int32_t kPidLimit = 4194304;

// An empty lock is read again every 100 ms for a second before it counts as held.
constexpr int kEmptyReads = 10;
constexpr useconds_t kEmptyPauseUs = 100000;

// Only "no such process" means gone: a process we may not signal still runs.
bool pid_gone(pid_t pid) { return kill(pid, 0) != 0 && errno == ESRCH; }

// What stands at a lock path.
struct Found {
  bool exists = false;
  std::string why;  // non-empty: not a lock we can read (what is there instead)
  std::string text;
  dev_t dev = 0;
  ino_t ino = 0;
};

Found look(const std::string& path) {
  Found f;
  int fd = open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
  if (fd < 0) {
    f.exists = errno != ENOENT;
    if (errno == ELOOP) {
      f.why = "a symbolic link";
    } else if (f.exists) {
      f.why = std::string("unreadable: ") + std::strerror(errno);
    }
    return f;
  }
  f.exists = true;
  struct stat st;
  if (fstat(fd, &st) != 0) st.st_mode = 0;
  if (!S_ISREG(st.st_mode)) {
    f.why = filekind(st.st_mode);
    close(fd);
    return f;
  }
  f.dev = st.st_dev;
  f.ino = st.st_ino;
  char buf[64];
  ssize_t n = read(fd, buf, sizeof buf);
  if (n > 0) f.text.assign(buf, static_cast<size_t>(n));
  close(fd);
  return f;
}

// Removes the stale lock that `f` read, unless another file has taken its place meanwhile.
void remove_stale(const std::string& path, const Found& f) {
  struct stat st;
  if (lstat(path.c_str(), &st) == 0 && st.st_dev == f.dev && st.st_ino == f.ino) {
    unlink(path.c_str());
  }
}

// Writes the lock text to a new file at `path`; false (errno set) when it cannot be created, or
// with *unwritten set when it was created but the text could not be written whole (a file-size
// limit, a full disk): that file is removed.
bool write_new(const std::string& path, const std::string& text, bool* unwritten) {
  int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0644);
  if (fd < 0) return false;
  const ssize_t n = write(fd, text.data(), text.size());
  int saved = n < 0 ? errno : ENOSPC;  // a short write: no room for the rest
  bool ok = n == static_cast<ssize_t>(text.size());
  if (close(fd) != 0 && ok) {
    ok = false;
    saved = errno;
  }
  if (!ok) {
    *unwritten = true;
    unlink(path.c_str());
  }
  errno = saved;
  return ok;
}

// Puts the lock in place: 0 when taken, EEXIST when something is there, another errno value
// when the folder cannot take it, or (*unwritten set) when the lock's text could not be written.
int place(const std::string& path, pid_t pid, bool* unwritten) {
  std::string tmp = path + ".tmp" + std::to_string(pid);
  unlink(tmp.c_str());
  if (!write_new(tmp, lock_text(pid), unwritten)) {
    int e = errno;
    unlink(tmp.c_str());
    return e;
  }
  int r = link(tmp.c_str(), path.c_str());
  int e = errno;
  unlink(tmp.c_str());
  if (r == 0) return 0;
  if (e == EEXIST) return EEXIST;
  // A file system without hard links: an exclusive create is the next best.
  if (write_new(path, lock_text(pid), unwritten)) return 0;
  return errno;
}

}  // namespace

std::string lock_dir() {
  const char* dir = std::getenv("ZAVTIME_LOCKDIR");
  return dir && *dir ? dir : "/var/lock";
}

std::string real_device(const std::string& device) {
  char* real = realpath(device.c_str(), nullptr);
  if (real == nullptr) return device;
  std::string path = real;
  std::free(real);
  return path;
}

std::string lock_path(const std::string& dir, const std::string& device) {
  size_t slash = device.rfind('/');
  std::string base = slash == std::string::npos ? device : device.substr(slash + 1);
  return dir + "/LCK.." + base;
}

std::string lock_text(pid_t pid) {
  char buf[24];
  std::snprintf(buf, sizeof buf, "%10d\n", static_cast<int>(pid));
  return buf;
}

pid_t lock_owner(const std::string& text) {
  if (text.size() == sizeof(int32_t) && text.find('\0') != std::string::npos) {
    int32_t bin;  // the binary form: a PID below 2^24 has a zero byte, a text lock none
    std::memcpy(&bin, text.data(), sizeof bin);
    return bin > 0 && bin <= kPidLimit ? bin : 0;
  }
  size_t i = 0;
  while (i < text.size() && (text[i] == ' ' || text[i] == '\t')) i++;
  int64_t pid = 0;
  size_t digits = 0;
  for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; i++, digits++) {
    if (digits == 10) return 0;
    pid = pid * 10 + (text[i] - '0');
  }
  const bool ends =
      i == text.size() || text[i] == ' ' || text[i] == '\t' || text[i] == '\r' || text[i] == '\n';
  if (!ends) return 0;
  return digits > 0 && pid > 0 && pid <= INT32_MAX ? static_cast<pid_t>(pid) : 0;
}

LockResult take_lock(const std::string& path, pid_t pid, pid_t* owner, std::string* why) {
  *owner = 0;
  int waits = 0;
  for (int attempt = 0; attempt < 3; attempt++) {
    bool unwritten = false;
    int e = place(path, pid, &unwritten);
    if (e == 0) return LockResult::kTaken;
    if (unwritten) {
      *why = std::strerror(e);
      return LockResult::kUnwritable;
    }
    if (e != EEXIST) return LockResult::kSkipped;
    Found f = look(path);
    for (; f.exists && f.why.empty() && f.text.empty() && waits < kEmptyReads; waits++) {
      usleep(kEmptyPauseUs);  // another program is writing it
      f = look(path);
    }
    if (!f.exists) continue;  // released meanwhile: try again
    if (!f.why.empty()) {
      *why = f.why;
      return LockResult::kRefused;
    }
    pid_t holder = lock_owner(f.text);
    if (holder == 0) {
      *why = f.text.empty() ? "stayed empty" : "holds no readable PID";
      return LockResult::kBusy;
    }
    if (!pid_gone(holder)) {
      *owner = holder;
      return LockResult::kBusy;
    }
    remove_stale(path, f);
  }
  *why = "is taken again as it is removed";
  return LockResult::kBusy;  // someone keeps taking it as we try
}

void release_lock(const std::string& path, pid_t pid) {
  Found f = look(path);
  if (f.exists && f.why.empty() && lock_owner(f.text) == pid) unlink(path.c_str());
}

}  // namespace serial
