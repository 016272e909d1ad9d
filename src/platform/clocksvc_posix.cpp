// The PC clock services over the active backend, and delays and sleeps on the monotonic clock.
#include <cstdint>

#include "ground/clocksvc.h"
#include "ground/transcript.h"
#include "platform/clockbackend_posix.h"
#include "platform/monoclock_posix.h"
#include "platform/pcclock_posix.h"
#include "platform/serialports_posix.h"

using pcclock::pc_read;
using pcclock::pc_write;
using pcclock::Reading;

uint32_t getticks() { return pcclock::ticks_of(pc_read().pc); }

int32_t setticks(uint32_t ticks) {
  Reading r = pc_read();
  const int i_r = pc_write(pcclock::pc_time_for_ticks(ticks, r.pc), r) ? 0 : -1;
  transcript_wroteticks(ticks, i_r);
  return i_r < 0 ? -1 : static_cast<int32_t>(ticks);
}

void getdosdate(dosdate* d) { *d = pcclock::dosdate_of(pc_read().pc); }

int setdosdate(const dosdate* d) {
  Reading r = pc_read();
  int64_t target;
  const int i_r = !pcclock::pc_time_for_dosdate(*d, r.pc, &target) ? 1  // refused, as DOS does
                  : pc_write(target, r)                            ? 0
                                                                   : -1;
  transcript_wrotedate(*d, i_r);
  return i_r > 0 ? 0 : i_r;
}

int setdostime(const dostime* t) {
  Reading r = pc_read();
  int64_t target;
  const int i_r = !pcclock::pc_time_for_dostime(*t, r.pc, &target) ? 1  // refused, as DOS does
                  : pc_write(target, r)                            ? 0
                                                                   : -1;
  transcript_wrotetime(*t, i_r);
  return i_r > 0 ? 0 : i_r;
}

int32_t caltime() { return pcclock::caltime_of(pc_read().pc); }

void clockreadonly() { pcclock::pc_set_readonly(); }

double pcahead() { return static_cast<double>(pcclock::pc_ahead_of_host()) / mono::kNsPerSec; }

int clocksynced(double d_accuracy_s) { return pcclock::pc_mark_synced(d_accuracy_s) ? 1 : 0; }

int32_t localoffset() { return static_cast<int32_t>(pcclock::pc_zone_offset()); }

void clockutc() { pcclock::pc_set_utc(); }

int64_t systemtimeat(double d_ticks) {
  const Reading r = pc_read();
  return r.host - pcclock::since_tick_ns(d_ticks, r.pc);
}

namespace {

// A delay that starts less than this long after the previous one ended belongs to a paced loop.
constexpr int64_t l_chainns = 1000000;
constexpr int64_t l_nsperms = mono::kNsPerSec / 1000;
int64_t g_lastdeadline = 0;  // monotonic ns at which the latest delay was due to end; 0: none

// One reading of the PC clock paired with the monotonic clock: the PC time and the monotonic
// instant halfway between the clock reads around it. The tightest pair of three is kept, so a
// preemption between the reads does not count.
struct Paired {
  int64_t pc;
  int64_t mono;
};

Paired paired_reading() {
  Paired best{0, 0};
  int64_t best_spread = -1;
  for (int i = 0; i < 3; ++i) {
    const int64_t before = mono::now_ns();
    const Reading r = pc_read();
    const int64_t after = mono::now_ns();
    if (best_spread < 0 || after - before < best_spread) {
      best_spread = after - before;
      best = {r.pc, before + (after - before) / 2};
    }
  }
  return best;
}

}  // namespace

// Timed like the PC's interval timer: a delay that starts within 1 ms of the previous one's due
// end counts from that end, not from now. A polling loop (one read and a delay a pass) so keeps
// its nominal period exactly, whatever its own work and each sleep's late wake-up take; a delay
// after anything longer counts from now.
void delay(unsigned ms) {
  serial::pause_taken();
  if (ms == 0) return;
  const int64_t now = mono::now_ns();
  const int64_t since = now - g_lastdeadline;
  const int64_t from =
      g_lastdeadline != 0 && since >= 0 && since < l_chainns ? g_lastdeadline : now;
  const int64_t until_ns = from + static_cast<int64_t>(ms) * l_nsperms;
  g_lastdeadline = until_ns;
  mono::sleep_until(until_ns);
}

int64_t monotonicns() { return mono::now_ns(); }

double ticksatmono(int64_t l_ns) {
  const Paired p = paired_reading();
  return pcclock::ticks_exact_of(p.pc - (p.mono - l_ns));
}

void sleepuntil(int64_t l_ns) {
  serial::pause_taken();
  mono::sleep_until(l_ns);
}
