// The call log on Linux: the file named by ZAVTIME_LOG, none when it is unset. A new log is put
// in place whole with its header (a temporary file linked to the name), so that no reader or
// second program ever finds it without one; each call's line is then one write with O_APPEND,
// which the kernel never interleaves with another program's.
#include <fcntl.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <string>

#include "ground/calllog.h"
#include "platform/console_posix.h"

namespace {

bool write_whole(int fd, const char* text) {
  const size_t len = std::strlen(text);
  ssize_t n;
  while ((n = write(fd, text, len)) < 0 && errno == EINTR) {
  }
  return n == static_cast<ssize_t>(len);
}

// Creates `path` holding `header` when it does not exist yet; errno when that fails otherwise.
int create_with_header(const std::string& path, const char* header) {
  const std::string tmp = path + ".new" + std::to_string(getpid());
  unlink(tmp.c_str());
  int fd = open(tmp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
  if (fd < 0) return errno;
  const bool written = write_whole(fd, header);
  int e = errno;
  if (close(fd) != 0 && written) e = errno;
  int r = written ? link(tmp.c_str(), path.c_str()) : -1;
  if (written && r != 0) e = errno;
  unlink(tmp.c_str());
  if (r == 0 || e == EEXIST) return 0;
  if (!written) return e;
  // A file system without hard links: an exclusive create is the next best.
  fd = open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
  if (fd < 0) return errno == EEXIST ? 0 : errno;
  e = write_whole(fd, header) ? 0 : errno;
  close(fd);
  return e;
}

void warn(const char* path, int err) {
  errline("warning: call log %s: %s (this call is not logged)", path, std::strerror(err));
}

}  // namespace

void logappend(const char* header, const char* line) {
  const char* path = std::getenv("ZAVTIME_LOG");
  if (path == nullptr || *path == '\0') return;
  if (access(path, F_OK) != 0 && errno == ENOENT) {
    if (int e = create_with_header(path, header); e != 0) {
      warn(path, e);
      return;
    }
  }
  const int fd = open(path, O_WRONLY | O_APPEND | O_CLOEXEC | O_NOCTTY);
  if (fd < 0) {
    warn(path, errno);
    return;
  }
  const bool ok = write_whole(fd, line);
  const int e = errno;
  if (close(fd) != 0 && ok) {
    warn(path, errno);
  } else if (!ok) {
    warn(path, e == 0 ? EIO : e);
  }
}

void logstamp(char* c_buf, size_t u_size) {
  timespec ts;
  clock_gettime(CLOCK_REALTIME, &ts);
  tm utc;
  gmtime_r(&ts.tv_sec, &utc);
  std::strftime(c_buf, u_size, "%Y-%m-%d %H:%M:%S", &utc);
}
