// The state folder on Linux: ZAVTIME_STATEDIR, by default /var/lib/zavtime (the service's
// StateDirectory), made when missing. Each file is replaced whole (a temporary file in the
// folder, synced, renamed over it) and taken turns at through an flock on a lock file beside
// it, so that programs on several lines share it. Paths are opened without following a link,
// and only a regular file is read. A folder that cannot be used is warned of once; the program
// then goes on without its files.
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <map>
#include <string>

#include "ground/statefile.h"
#include "platform/appendwhole_posix.h"
#include "platform/console_posix.h"
#include "platform/filekind_posix.h"

namespace {

constexpr size_t u_maxsize = 1 << 20;  // a state file is small; more is read no further

std::map<std::string, int> g_locks;  // the lock file's descriptor of each name locked
bool g_warned = false;

std::string folder() {
  const char* d = std::getenv("ZAVTIME_STATEDIR");
  return d != nullptr && *d != '\0' ? d : "/var/lib/zavtime";
}

std::string pathof(const char* c_name) { return folder() + "/" + c_name; }

void warnfolder(const char* c_what, int err) {
  if (g_warned) return;
  g_warned = true;
  errline("warning: state folder %s: %s: %s (the redial record and the clock's rate are not kept)",
          folder().c_str(), c_what, std::strerror(err));
}

// The folder, made when missing (its parent must exist). 0, or an errno.
int makefolder() {
  const std::string d = folder();
  if (mkdir(d.c_str(), 0755) == 0 || errno == EEXIST) {
    struct stat st;
    if (stat(d.c_str(), &st) != 0) return errno;
    return S_ISDIR(st.st_mode) ? 0 : ENOTDIR;
  }
  return errno;
}

}  // namespace

int64_t wallsecs() {
  timespec ts;
  clock_gettime(CLOCK_REALTIME, &ts);
  return static_cast<int64_t>(ts.tv_sec);
}

std::string statepath(const char* c_name) { return pathof(c_name); }

int statelock(const char* c_name) {
  if (g_locks.count(c_name) != 0) return 0;
  if (int e = makefolder(); e != 0) {
    warnfolder("cannot be used", e);
    return -1;
  }
  const std::string lock = pathof(c_name) + ".lock";
  const int fd = open(lock.c_str(), O_RDWR | O_CREAT | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC, 0644);
  if (fd < 0) {
    warnfolder("its lock file cannot be opened", errno);
    return -1;
  }
  while (flock(fd, LOCK_EX) != 0) {
    if (errno != EINTR) {
      warnfolder("its lock file cannot be locked", errno);
      close(fd);
      return -1;
    }
  }
  g_locks[c_name] = fd;
  return 0;
}

void stateunlock(const char* c_name) {
  const auto it = g_locks.find(c_name);
  if (it == g_locks.end()) return;
  close(it->second);  // closing the only descriptor releases the flock
  g_locks.erase(it);
}

int stateread(const char* c_name, std::string& text) {
  const std::string path = pathof(c_name);
  const int fd = open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
  if (fd < 0) {
    if (errno == ENOENT) return 0;
    errline("warning: %s: %s (not read)", path.c_str(),
            errno == ELOOP ? "a symbolic link" : std::strerror(errno));
    return -1;
  }
  struct stat st;
  if (fstat(fd, &st) != 0) st.st_mode = 0;
  if (!S_ISREG(st.st_mode)) {
    errline("warning: %s is %s (not read)", path.c_str(), filekind(st.st_mode));
    close(fd);
    return -1;
  }
  text.clear();
  char buf[4096];
  for (;;) {
    const ssize_t n = read(fd, buf, sizeof buf);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) {
      errline("warning: %s: %s (not read)", path.c_str(), std::strerror(errno));
      close(fd);
      return -1;
    }
    if (n == 0 || text.size() >= u_maxsize) break;
    text.append(buf, static_cast<size_t>(n));
  }
  close(fd);
  return 1;
}

int statewrite(const char* c_name, const std::string& text) {
  const std::string path = pathof(c_name);
  const std::string tmp = path + ".new" + std::to_string(getpid());
  unlink(tmp.c_str());
  const int fd = open(tmp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0644);
  int e = fd < 0 ? errno : write_whole(fd, text.data(), text.size());
  if (fd >= 0 && e == 0 && fsync(fd) != 0) e = errno;
  if (fd >= 0 && close(fd) != 0 && e == 0) e = errno;
  if (e == 0 && rename(tmp.c_str(), path.c_str()) != 0) e = errno;
  if (e == 0) return 0;
  unlink(tmp.c_str());
  errline("warning: %s: %s (not written)", path.c_str(), std::strerror(e));
  return -1;
}

int statesetaside(const char* c_name) {
  const std::string path = pathof(c_name);
  if (rename(path.c_str(), (path + ".bad").c_str()) == 0) return 0;
  errline("warning: %s cannot be set aside: %s", path.c_str(), std::strerror(errno));
  return -1;
}
