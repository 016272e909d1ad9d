// The PC clock services over the active backend, and delays on the monotonic clock.
#include <time.h>

#include <cerrno>

#include "clock/clocksvc.h"
#include "platform/clockbackend_posix.h"
#include "platform/pcclock_posix.h"
#include "platform/serialports_posix.h"

using pcclock::pc_read;
using pcclock::pc_write;
using pcclock::Reading;

uint32_t getticks() { return pcclock::ticks_of(pc_read().pc); }

int32_t setticks(uint32_t ticks) {
  Reading r = pc_read();
  if (!pc_write(pcclock::pc_time_for_ticks(ticks, r.pc), r)) return -1;
  return static_cast<int32_t>(ticks);
}

void getdosdate(dosdate* d) { *d = pcclock::dosdate_of(pc_read().pc); }

int setdosdate(const dosdate* d) {
  Reading r = pc_read();
  int64_t target;
  if (!pcclock::pc_time_for_dosdate(*d, r.pc, &target)) return 0;  // refused, as DOS does
  return pc_write(target, r) ? 0 : -1;
}

int setdostime(const dostime* t) {
  Reading r = pc_read();
  int64_t target;
  if (!pcclock::pc_time_for_dostime(*t, r.pc, &target)) return 0;  // refused, as DOS does
  return pc_write(target, r) ? 0 : -1;
}

int32_t caltime() { return pcclock::caltime_of(pc_read().pc); }

void delay(unsigned ms) {
  serial::pause_taken();
  if (ms == 0) return;
  timespec until;
  clock_gettime(CLOCK_MONOTONIC, &until);
  until.tv_sec += ms / 1000;
  until.tv_nsec += static_cast<long>(ms % 1000) * 1000000L;
  if (until.tv_nsec >= 1000000000L) {
    until.tv_sec++;
    until.tv_nsec -= 1000000000L;
  }
  while (clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &until, nullptr) == EINTR) {
  }
}
