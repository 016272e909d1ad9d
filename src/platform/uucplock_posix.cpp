// UUCP lock files: taking, stale-lock removal and release.
#include "platform/uucplock_posix.h"

#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>

namespace serial {
namespace {

bool pid_runs(pid_t pid) { return kill(pid, 0) == 0 || errno == EPERM; }

std::string read_small(const std::string& path, bool* exists) {
  std::string text;
  int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
  *exists = fd >= 0 || errno != ENOENT;
  if (fd < 0) return text;
  char buf[64];
  ssize_t n = read(fd, buf, sizeof buf);
  if (n > 0) text.assign(buf, n);
  close(fd);
  return text;
}

// Writes the lock text to a new file at `path`; false (errno set) when it cannot be created.
bool write_new(const std::string& path, const std::string& text) {
  int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
  if (fd < 0) return false;
  bool ok = write(fd, text.data(), text.size()) == static_cast<ssize_t>(text.size());
  int saved = errno;
  close(fd);
  errno = saved;
  return ok;
}

// Puts the lock in place: 0 when taken, EEXIST when a lock is there, another errno value when
// the folder cannot take it.
int place(const std::string& path, pid_t pid) {
  std::string tmp = path + ".tmp" + std::to_string(pid);
  unlink(tmp.c_str());
  if (!write_new(tmp, lock_text(pid))) {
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
  if (write_new(path, lock_text(pid))) return 0;
  return errno;
}

}  // namespace

std::string lock_dir() {
  const char* dir = std::getenv("ZAVTIME_LOCKDIR");
  return dir && *dir ? dir : "/var/lock";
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
  size_t i = 0;
  while (i < text.size() && (text[i] == ' ' || text[i] == '\t')) i++;
  long pid = 0;
  size_t digits = 0;
  for (; i < text.size() && text[i] >= '0' && text[i] <= '9' && digits < 10; i++, digits++) {
    pid = pid * 10 + (text[i] - '0');
  }
  while (i < text.size() && (text[i] == ' ' || text[i] == '\t' || text[i] == '\n')) i++;
  if (digits == 0 || i != text.size() || pid <= 0 || pid > 0x7fffffffL) return 0;
  return static_cast<pid_t>(pid);
}

LockResult take_lock(const std::string& path, pid_t pid, pid_t* owner) {
  *owner = 0;
  for (int attempt = 0; attempt < 3; attempt++) {
    int e = place(path, pid);
    if (e == 0) return LockResult::kTaken;
    if (e != EEXIST) return LockResult::kSkipped;
    bool exists;
    pid_t holder = lock_owner(read_small(path, &exists));
    if (!exists) continue;  // released meanwhile: try again
    if (holder > 0 && pid_runs(holder)) {
      *owner = holder;
      return LockResult::kBusy;
    }
    unlink(path.c_str());  // stale
  }
  return LockResult::kBusy;  // someone keeps taking it as we try
}

void release_lock(const std::string& path, pid_t pid) {
  bool exists;
  if (lock_owner(read_small(path, &exists)) == pid) unlink(path.c_str());
}

}  // namespace serial
