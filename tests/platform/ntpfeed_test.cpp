// The NTP daemon's feed on Linux: the shared-memory sample and its count-and-valid protocol,
// chronyd's SOCK datagram, a socket and a segment opened, posted to and refused. Segments are
// made only in an IPC namespace of the test's own, never where a host's daemon could read them.
#include "ground/ntpfeed.h"

#include <gtest/gtest.h>
#include <sched.h>
#include <sys/ipc.h>
#include <sys/shm.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "platform/ntpfeed_posix.h"
#include "support/tempdir.h"

namespace {

using ntpfeed::shmTime;
using ntpfeed::sockSample;

constexpr int64_t kSec = 1000000000;
constexpr int64_t kAt = 1798000000 * kSec;  // a system time of the samples

// The times of a sample: system time, true time (ns).
struct stamp {
  int64_t sys, tru;
};
const stamp kStamps[] = {
    {kAt + 123456789, kAt + 373456789},  // the PC 0.25 s slow
    {kAt + 999999999, kAt + 999000001},  // fast by 999998 ns, the same second
    {kAt, kAt - 1},                      // a nanosecond fast, across a second
    {kAt + 500, kAt + 2 * kSec + 1999},  // parts of microseconds
};

// Seconds and nanoseconds of a time as the daemon takes it from the segment: the nanosecond
// fields only when they agree with the microsecond ones.
int64_t shm_time(time_t sec, int usec, unsigned nsec) {
  if (nsec / 1000 != static_cast<unsigned>(usec)) return -1;
  return static_cast<int64_t>(sec) * kSec + nsec;
}

TEST(NtpFeed, ShmSampleFollowsTheCountAndValidProtocol) {
  for (const stamp& s : kStamps) {
    shmTime seg{};
    seg.count = 7;
    seg.valid = 0;
    ntpfeed::shm_write(&seg, s.sys, s.tru);
    EXPECT_EQ(seg.mode, 1);
    EXPECT_EQ(seg.count, 9);  // once before the fields and once after
    EXPECT_EQ(seg.valid, 1);
    EXPECT_EQ(seg.leap, 0);
    EXPECT_EQ(seg.precision, -10);
    EXPECT_EQ(shm_time(seg.clockTimeStampSec, seg.clockTimeStampUSec, seg.clockTimeStampNSec),
              s.tru);
    EXPECT_EQ(shm_time(seg.receiveTimeStampSec, seg.receiveTimeStampUSec, seg.receiveTimeStampNSec),
              s.sys);
  }
}

TEST(NtpFeed, SockSampleCarriesTheSystemTimeAndTheOffsetToTrueTime) {
  for (const stamp& s : kStamps) {
    const sockSample d = ntpfeed::sock_sample(s.sys, s.tru);
    EXPECT_EQ(d.magic, 0x534f434b);
    EXPECT_EQ(d.pulse, 0);
    EXPECT_EQ(d.leap, 0);
    const int64_t tv = static_cast<int64_t>(d.tv.tv_sec) * kSec + d.tv.tv_usec * 1000;
    EXPECT_LE(tv, s.sys);
    EXPECT_GT(tv + 1000, s.sys);
    EXPECT_NEAR(d.offset, static_cast<double>(s.tru - tv) * 1e-9, 1e-15);  // from the time sent
  }
}

// A datagram socket at path, as chronyd makes it for "refclock SOCK path".
int bound_socket(const std::string& path) {
  const int fd = socket(AF_UNIX, SOCK_DGRAM, 0);
  sockaddr_un a{};
  a.sun_family = AF_UNIX;
  std::snprintf(a.sun_path, sizeof a.sun_path, "%s", path.c_str());
  if (fd < 0 || bind(fd, reinterpret_cast<const sockaddr*>(&a), sizeof a) != 0) return -1;
  return fd;
}

// One datagram per sample, 40 bytes as sock_sample lays them out; a socket that is gone is
// refused when opening, and a failed post is said once until one goes through.
TEST(NtpFeed, SocketTargetPostsDatagramsAndSaysWhatFails) {
  support::TempDir dir;
  const std::string path = dir.file("zav.sock");
  const int rx = bound_socket(path);
  ASSERT_GE(rx, 0);
  ASSERT_EQ(ntpopen(path.c_str()), 0);
  for (const stamp& s : kStamps) {
    ASSERT_EQ(ntppost(s.sys, s.tru), 0);
    char buf[64];
    const ssize_t n = recv(rx, buf, sizeof buf, MSG_DONTWAIT);
    ASSERT_EQ(n, 40);
    const sockSample want = ntpfeed::sock_sample(s.sys, s.tru);
    EXPECT_EQ(std::memcmp(buf, &want, sizeof want), 0);
  }

  close(rx);  // chronyd stopped: the posts fail, said once
  testing::internal::CaptureStderr();
  EXPECT_EQ(ntppost(kAt, kAt), -1);
  EXPECT_EQ(ntppost(kAt, kAt), -1);
  std::string err = testing::internal::GetCapturedStderr();
  EXPECT_EQ(err, "zavtime: " + path + ": cannot post a sample: Connection refused\n");
  ntpclose();

  unlink(path.c_str());
  testing::internal::CaptureStderr();
  EXPECT_EQ(ntpopen(path.c_str()), -1);
  err = testing::internal::GetCapturedStderr();
  EXPECT_EQ(err, "zavtime: " + path +
                     ": cannot reach chronyd's SOCK refclock: No such file or directory (chronyd "
                     "makes the socket when it starts, from its \"refclock SOCK\" line)\n");

  const int again = bound_socket(path);  // back: opening works once more
  ASSERT_GE(again, 0);
  EXPECT_EQ(ntpopen(path.c_str()), 0);
  EXPECT_EQ(ntppost(kAt, kAt), 0);
  ntpclose();
  close(again);
}

// In a fresh IPC namespace: unit 2, which no daemon has made, is refused and not created; made
// (mode 0600, as chronyd makes it), it takes samples; an existing segment (unit 0, as a daemon
// made it) is attached and kept; one too small is refused. The child ends with 0, or with the
// first check that failed on stderr.
int shm_checks() {
  if (unshare(CLONE_NEWIPC) != 0 && unshare(CLONE_NEWUSER | CLONE_NEWIPC) != 0) return 2;
  auto fail = [](const char* what) {
    std::fprintf(stderr, "%s\n", what);
    return 1;
  };
  if (ntpopen("2") != -1) return fail("unit 2 taken with no daemon");
  if (shmget(0x4e545032, 0, 0) >= 0) return fail("unit 2 created");
  shmget(0x4e545032, sizeof(shmTime), IPC_CREAT | 0600);
  if (ntpopen("2") != 0) return fail("unit 2 not attached");
  const int id2 = shmget(0x4e545032, 0, 0);
  shmid_ds ds{};
  if (id2 < 0 || shmctl(id2, IPC_STAT, &ds) != 0) return fail("no segment 0x4e545032");
  if ((ds.shm_perm.mode & 0777) != 0600 || ds.shm_segsz != sizeof(shmTime)) {
    return fail("not mode 0600 and 96 bytes");
  }
  auto* seg = static_cast<shmTime*>(shmat(id2, nullptr, SHM_RDONLY));
  ntppost(kStamps[0].sys, kStamps[0].tru);
  if (seg->valid != 1 || seg->count != 2 || seg->mode != 1) return fail("first sample");
  if (shm_time(seg->clockTimeStampSec, seg->clockTimeStampUSec, seg->clockTimeStampNSec) !=
      kStamps[0].tru) {
    return fail("clock stamp");
  }
  ntpclose();

  const int id0 = shmget(0x4e545030, sizeof(shmTime), IPC_CREAT | 0644);
  auto* daemon = static_cast<shmTime*>(shmat(id0, nullptr, 0));
  daemon->count = 40;
  if (ntpopen("") != 0) return fail("existing unit 0 not attached");
  ntppost(kStamps[1].sys, kStamps[1].tru);
  if (daemon->count != 42 || daemon->valid != 1) return fail("not the daemon's segment");
  ntpclose();

  shmget(0x4e545031, 16, IPC_CREAT | 0600);
  if (ntpopen("1") != -1) return fail("a segment too small was taken");
  return 0;
}

// 1 when this process may make an IPC namespace of its own (tried in a child).
bool ipc_namespaces() {
  const pid_t pid = fork();
  if (pid == 0) {
    _exit(unshare(CLONE_NEWIPC) == 0 || unshare(CLONE_NEWUSER | CLONE_NEWIPC) == 0 ? 0 : 1);
  }
  int status = 0;
  return pid > 0 && waitpid(pid, &status, 0) == pid && WIFEXITED(status) &&
         WEXITSTATUS(status) == 0;
}

TEST(NtpFeed, ShmTargetAttachesTheDaemonsSegmentOnly) {
  if (!ipc_namespaces()) GTEST_SKIP() << "no IPC namespace of its own here";
  EXPECT_EXIT(std::_Exit(shm_checks()), testing::ExitedWithCode(0),
              "NTP shared memory unit 2 \\(key 0x4e545032\\): no NTP daemon has made it(.|\n)*"
              "NTP shared memory unit 1 \\(key 0x4e545031\\): cannot attach: Invalid argument \\(a "
              "segment of that key exists but is too small for a sample\\)");
}

}  // namespace
