// The NTP daemon's feed on Linux: the System V shared-memory segment of an NTP unit, or a Unix
// datagram socket connected to chronyd's SOCK refclock. Failures are said on stderr.
#include "platform/ntpfeed_posix.h"

#include <sys/ipc.h>
#include <sys/shm.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstring>
#include <string>

#include "ground/calendar.h"
#include "ground/ntpfeed.h"
#include "platform/console_posix.h"
#include "platform/monoclock_posix.h"

namespace ntpfeed {
namespace {

using mono::kNsPerSec;

struct split {
  time_t sec;
  unsigned nsec;
};

split split_ns(int64_t ns) {
  return {static_cast<time_t>(calendar::floordiv(ns, kNsPerSec)),
          static_cast<unsigned>(calendar::floormod(ns, kNsPerSec))};
}

// The feed that is open: a mapped segment, or a connected socket.
struct feed {
  volatile shmTime* seg = nullptr;
  int fd = -1;
  std::string name;      // as said in messages
  bool failing = false;  // the last post failed (and was said)
};

feed g_feed;

void fence() { std::atomic_thread_fence(std::memory_order_seq_cst); }

const char* shm_note(int e) {
  switch (e) {
    case EACCES:
      return " (the segment is the NTP daemon's, mode 0600: run as its owner, or as root)";
    case EINVAL:
      return " (a segment of that key exists but is too small for a sample)";
    default:
      return "";
  }
}

int open_shm(int unit) {
  const int key = kShmKeyBase + unit;
  char name[64];
  std::snprintf(name, sizeof name, "NTP shared memory unit %d (key 0x%08x)", unit, key);
  // the daemon makes the segment when it starts: none means no daemon reads this unit
  const int id = shmget(key, sizeof(shmTime), 0);
  if (id < 0 && errno == ENOENT) {
    errline(
        "%s: no NTP daemon has made it (chronyd or ntpd makes it when it starts, from its SHM "
        "refclock line)",
        name);
    return -1;
  }
  void* at = id < 0 ? reinterpret_cast<void*>(-1) : shmat(id, nullptr, 0);
  if (at == reinterpret_cast<void*>(-1)) {
    const int e = errno;
    errline("%s: cannot attach: %s%s", name, std::strerror(e), shm_note(e));
    return -1;
  }
  g_feed.seg = static_cast<volatile shmTime*>(at);
  g_feed.name = name;
  return 0;
}

const char* sock_note(int e) {
  switch (e) {
    case ENOENT:
      return " (chronyd makes the socket when it starts, from its \"refclock SOCK\" line)";
    case ECONNREFUSED:
      return " (no one reads it: is chronyd running?)";
    case EACCES:
      return " (no right to write to the socket)";
    default:
      return "";
  }
}

// The socket to chronyd's SOCK refclock at path, connected; -1 with errno when it cannot be.
int connect_sock(const char* path) {
  sockaddr_un addr{};
  addr.sun_family = AF_UNIX;
  std::strcpy(addr.sun_path, path);
  const int fd = socket(AF_UNIX, SOCK_DGRAM | SOCK_CLOEXEC, 0);
  if (fd >= 0 && connect(fd, reinterpret_cast<const sockaddr*>(&addr), sizeof addr) == 0) return fd;
  const int e = errno;
  if (fd >= 0) close(fd);
  errno = e;
  return -1;
}

int open_sock(const char* path) {
  sockaddr_un addr{};
  addr.sun_family = AF_UNIX;
  if (std::strlen(path) >= sizeof addr.sun_path) {
    errline("%s: a socket's path is at most %u characters", path,
            static_cast<unsigned>(sizeof addr.sun_path - 1));
    return -1;
  }
  const int fd = connect_sock(path);
  if (fd < 0) {
    const int e = errno;
    errline("%s: cannot reach chronyd's SOCK refclock: %s%s", path, std::strerror(e), sock_note(e));
    return -1;
  }
  g_feed.fd = fd;
  g_feed.name = path;
  return 0;
}

}  // namespace

void shm_write(volatile shmTime* seg, int64_t system_ns, int64_t true_ns) {
  const split clk = split_ns(true_ns), rcv = split_ns(system_ns);
  seg->valid = 0;
  fence();
  seg->count = seg->count + 1;
  fence();
  seg->mode = 1;
  seg->clockTimeStampSec = clk.sec;
  seg->clockTimeStampUSec = static_cast<int>(clk.nsec / 1000);
  seg->clockTimeStampNSec = clk.nsec;
  seg->receiveTimeStampSec = rcv.sec;
  seg->receiveTimeStampUSec = static_cast<int>(rcv.nsec / 1000);
  seg->receiveTimeStampNSec = rcv.nsec;
  seg->leap = 0;
  seg->precision = kPrecision;
  seg->nsamples = 0;
  fence();
  seg->count = seg->count + 1;
  fence();
  seg->valid = 1;
}

sockSample sock_sample(int64_t system_ns, int64_t true_ns) {
  const split rcv = split_ns(system_ns);
  sockSample s{};
  s.tv.tv_sec = rcv.sec;
  s.tv.tv_usec = static_cast<suseconds_t>(rcv.nsec / 1000);
  // from the time value as sent, so that the microseconds cut off are not lost
  const int64_t sent_ns = static_cast<int64_t>(rcv.sec) * kNsPerSec + s.tv.tv_usec * 1000;
  s.offset = static_cast<double>(true_ns - sent_ns) / kNsPerSec;
  s.magic = kSockMagic;
  return s;
}

}  // namespace ntpfeed

using ntpfeed::g_feed;

int ntpopen(const char* c_target) {
  ntpclose();
  const int unit = ntpshmunit(c_target);
  return unit >= 0 ? ntpfeed::open_shm(unit) : ntpfeed::open_sock(c_target);
}

int ntppost(int64_t l_systemns, int64_t l_truens) {
  int e = 0;
  if (g_feed.seg != nullptr) {
    ntpfeed::shm_write(g_feed.seg, l_systemns, l_truens);
  } else if (g_feed.fd >= 0) {
    const ntpfeed::sockSample s = ntpfeed::sock_sample(l_systemns, l_truens);
    // never waits: a daemon that does not read loses the sample, not the loop's timing
    if (send(g_feed.fd, &s, sizeof s, MSG_DONTWAIT | MSG_NOSIGNAL) != sizeof s) e = errno;
    // a daemon started anew made a new socket at the path: connect to it and post once more
    if (e == ECONNREFUSED || e == ENOTCONN || e == ENOENT) {
      const int fd = ntpfeed::connect_sock(g_feed.name.c_str());
      if (fd >= 0) {
        close(g_feed.fd);
        g_feed.fd = fd;
        e = send(fd, &s, sizeof s, MSG_DONTWAIT | MSG_NOSIGNAL) == sizeof s ? 0 : errno;
      }
    }
  } else {
    e = EBADF;
  }
  if (e != 0 && !g_feed.failing) {
    errline("%s: cannot post a sample: %s", g_feed.name.c_str(), std::strerror(e));
  }
  g_feed.failing = e != 0;
  return e != 0 ? -1 : 0;
}

void ntpclose() {
  if (g_feed.seg != nullptr) shmdt(const_cast<ntpfeed::shmTime*>(g_feed.seg));
  if (g_feed.fd >= 0) close(g_feed.fd);
  g_feed = ntpfeed::feed{};
}
