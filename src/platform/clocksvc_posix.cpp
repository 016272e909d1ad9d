// The PC clock services over the active backend, and delays on the monotonic clock.
#include <time.h>

#include <cerrno>
#include <cstdint>

#include "ground/clocksvc.h"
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

void clockreadonly() { pcclock::pc_set_readonly(); }

int clocksynced(double d_accuracy_s) { return pcclock::pc_mark_synced(d_accuracy_s) ? 1 : 0; }

int64_t systemtimeat(double d_ticks) {
  const Reading r = pc_read();
  return r.host - pcclock::since_tick_ns(d_ticks, r.pc);
}

namespace {

int64_t monotonic_ns() {
  timespec ts;
  clock_gettime(CLOCK_MONOTONIC, &ts);
  return static_cast<int64_t>(ts.tv_sec) * 1000000000 + ts.tv_nsec;
}

// A delay that starts less than this long after the previous one ended belongs to a paced loop.
constexpr int64_t l_chainns = 1000000;
int64_t g_lastdeadline = 0;  // monotonic ns at which the latest delay was due to end; 0: none

}  // namespace

// Timed like the PC's interval timer: a delay that starts within 1 ms of the previous one's due
// end counts from that end, not from now. A polling loop (one read and a delay a pass) so keeps
// its nominal period exactly, whatever its own work and each sleep's late wake-up take; a delay
// after anything longer counts from now.
void delay(unsigned ms) {
  serial::pause_taken();
  if (ms == 0) return;
  const int64_t now = monotonic_ns();
  const int64_t since = now - g_lastdeadline;
  const int64_t from =
      g_lastdeadline != 0 && since >= 0 && since < l_chainns ? g_lastdeadline : now;
  const int64_t until_ns = from + static_cast<int64_t>(ms) * 1000000;
  g_lastdeadline = until_ns;
  timespec until{static_cast<time_t>(until_ns / 1000000000),
                 static_cast<long>(until_ns % 1000000000)};
  while (clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &until, nullptr) == EINTR) {
  }
}
