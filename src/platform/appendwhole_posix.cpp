// Writes to a log file that stay whole, or are taken back.
#include "platform/appendwhole_posix.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

int write_whole(int fd, const char* p, size_t n) {
  while (n > 0) {
    const ssize_t w = write(fd, p, n);
    if (w < 0 && errno == EINTR) continue;
    if (w < 0) return errno;
    // Going round again could loop forever, since n would not shrink.
    if (w == 0) return EIO;
    p += w;
    n -= static_cast<size_t>(w);
  }
  return 0;
}

int append_whole(int fd, const char* p, size_t n, off_t before) {
  const int e = write_whole(fd, p, n);
  if (e == 0) return 0;
  struct stat now;
  // With before 100 and n 20, a size of 101 to 120 is cut back to 100; at 121 the cut would also
  // drop another writer's bytes.
  if (fstat(fd, &now) == 0 && now.st_size > before &&
      now.st_size <= before + static_cast<off_t>(n)) {
    (void)!ftruncate(fd, before);
  }
  return e;
}
