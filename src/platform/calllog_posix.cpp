// The call log on Linux: the file named by ZAVTIME_LOG, none when it is unset. A new log is put
// in place whole with its header (a temporary file linked to the name), so that no reader or
// second program ever finds it without one; each call's line is then appended with O_APPEND,
// which the kernel never interleaves with another program's. The log's folder may be writable
// by others, so its path is opened without following a link and without blocking, and only a
// regular file is written; a line that cannot be written whole is taken back.
#include <fcntl.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <string>

#include "ground/calllog.h"
#include "platform/appendwhole_posix.h"
#include "platform/console_posix.h"
#include "platform/filekind_posix.h"

namespace {

// Creates `path` holding `header` when it does not exist yet; errno when that fails otherwise.
int create_with_header(const std::string& path, const char* header) {
  const std::string tmp = path + ".new" + std::to_string(getpid());
  unlink(tmp.c_str());
  int fd = open(tmp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0644);
  if (fd < 0) return errno;
  int e = write_whole(fd, header, std::strlen(header));
  if (close(fd) != 0 && e == 0) e = errno;
  const bool written = e == 0;
  const int r = written ? link(tmp.c_str(), path.c_str()) : -1;
  if (written && r != 0) e = errno;
  unlink(tmp.c_str());
  if (r == 0 || e == EEXIST) return 0;
  if (!written) return e;
  // A file system without hard links: an exclusive create is the next best.
  fd = open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0644);
  if (fd < 0) return errno == EEXIST ? 0 : errno;
  e = write_whole(fd, header, std::strlen(header));
  if (e != 0) unlink(path.c_str());  // no log without its whole header
  close(fd);
  return e;
}

void warn(const char* path, int err) {
  errline("warning: call log %s: %s (this call is not logged)", path, std::strerror(err));
}

void warn_kind(const char* path, mode_t mode) {
  errline("warning: call log %s is %s, not a regular file (this call is not logged)", path,
          filekind(mode));
}

// Opens the log for appending: a descriptor on a regular file, or -1 after the warning.
int open_log(const char* path) {
  struct stat st;
  if (lstat(path, &st) == 0 && !S_ISREG(st.st_mode)) {  // nothing else is opened, not even once
    warn_kind(path, st.st_mode);
    return -1;
  }
  const int fd = open(path, O_WRONLY | O_APPEND | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
  if (fd < 0) {
    const int e = errno;
    if (lstat(path, &st) == 0 && !S_ISREG(st.st_mode)) {  // put there since the look
      warn_kind(path, st.st_mode);
    } else {
      warn(path, e);
    }
    return -1;
  }
  if (fstat(fd, &st) != 0) {
    warn(path, errno);
    close(fd);
    return -1;
  }
  if (!S_ISREG(st.st_mode)) {
    warn_kind(path, st.st_mode);
    close(fd);
    return -1;
  }
  return fd;
}

// Appends `line` whole or not at all: after a failed write the file is cut back to its size
// before, when it has not grown by more than this line. 0 or the failing write's errno.
int append_line(int fd, const char* line) {
  struct stat before;
  if (fstat(fd, &before) != 0) return errno;
  return append_whole(fd, line, std::strlen(line), before.st_size);
}

}  // namespace

void logappend(const char* header, const char* line) {
  const char* path = std::getenv("ZAVTIME_LOG");
  if (path == nullptr || *path == '\0') return;
  struct stat st;
  if (lstat(path, &st) != 0 && errno == ENOENT) {
    if (int e = create_with_header(path, header); e != 0) {
      warn(path, e);
      return;
    }
  }
  const int fd = open_log(path);
  if (fd < 0) return;
  int e = append_line(fd, line);
  if (close(fd) != 0 && e == 0) e = errno;
  if (e != 0) warn(path, e);
}

void logstamp(char* c_buf, size_t u_size) {
  timespec ts;
  clock_gettime(CLOCK_REALTIME, &ts);
  tm utc;
  gmtime_r(&ts.tv_sec, &utc);
  std::strftime(c_buf, u_size, "%Y-%m-%d %H:%M:%S", &utc);
}
