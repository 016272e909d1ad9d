// The two forms in which NTP daemons take samples from another program, as they lay them out on
// x86-64 Linux: the NTP shared-memory segment (chronyd and ntpd) and the datagram of chronyd's
// SOCK refclock. A sample is a system time and the true time at that instant, in nanoseconds
// since 1970 (UTC).
#pragma once
#include <sys/time.h>

#include <cstddef>
#include <cstdint>
#include <ctime>

namespace ntpfeed {

// The shared-memory segment of one unit; key kShmKeyBase + unit.
struct shmTime {
  int mode;                  // 1: the count-and-valid protocol below
  int count;                 // bumped before and after the fields are written
  time_t clockTimeStampSec;  // the true time ...
  int clockTimeStampUSec;
  time_t receiveTimeStampSec;  // ... and the system time it was taken at
  int receiveTimeStampUSec;
  int leap;       // 0: no leap second announced
  int precision;  // log2 of the sample's precision in seconds
  int nsamples;
  int valid;  // 1: a sample waits; the daemon clears it after reading
  unsigned clockTimeStampNSec;
  unsigned receiveTimeStampNSec;
  int dummy[8];
};
static_assert(sizeof(shmTime) == 96);
static_assert(offsetof(shmTime, count) == 4 && offsetof(shmTime, clockTimeStampSec) == 8);
static_assert(offsetof(shmTime, clockTimeStampUSec) == 16);
static_assert(offsetof(shmTime, receiveTimeStampSec) == 24);
static_assert(offsetof(shmTime, receiveTimeStampUSec) == 32 && offsetof(shmTime, leap) == 36);
static_assert(offsetof(shmTime, precision) == 40 && offsetof(shmTime, nsamples) == 44);
static_assert(offsetof(shmTime, valid) == 48 && offsetof(shmTime, clockTimeStampNSec) == 52);
static_assert(offsetof(shmTime, receiveTimeStampNSec) == 56 && offsetof(shmTime, dummy) == 60);

constexpr int kShmKeyBase = 0x4e545030;  // "NTP0"
constexpr int kPrecision = -10;          // 2^-10 s, about a millisecond

// One datagram to chronyd's SOCK refclock; any other size or magic is dropped unread.
struct sockSample {
  timeval tv;     // the system time of the sample
  double offset;  // true time minus system time, seconds
  int pulse;      // 0: a full time, not a pulse
  int leap;       // 0: no leap second announced
  int pad;
  int magic;  // kSockMagic
};
static_assert(sizeof(sockSample) == 40);
static_assert(offsetof(sockSample, offset) == 16 && offsetof(sockSample, pulse) == 24);
static_assert(offsetof(sockSample, leap) == 28 && offsetof(sockSample, magic) == 36);

constexpr int kSockMagic = 0x534f434b;  // "SOCK"

// Writes one sample into a mapped segment with the protocol both daemons read: valid cleared,
// count bumped, the fields, count bumped, valid set. The nanosecond fields are consistent with
// the microsecond ones (each their value times 1000 plus less than 1000).
void shm_write(volatile shmTime* seg, int64_t system_ns, int64_t true_ns);

// The datagram of one sample.
sockSample sock_sample(int64_t system_ns, int64_t true_ns);

}  // namespace ntpfeed
