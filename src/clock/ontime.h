// Clock writes on their instants. A write planned for a monotonic instant is made only while
// that instant is fresh: a process held up past it (stopped, preempted, a late wake-up) would
// write a count that is stale by the hold-up.
#pragma once
#include <cstdint>

#include "ground/clocksvc.h"

// How late after its planned instant a clock write may still be made, nanoseconds: above the
// platform's usual late wake-up, far below what a setting must reach.
constexpr int64_t l_writeslackns = 2'000'000;

// How late the monotonic clock now is past l_due, nanoseconds (negative: early).
inline int64_t latenessns(int64_t l_due) { return monotonicns() - l_due; }

// 1 when a write made now lands on the instant l_due (at most l_writeslackns after it).
inline int writeontime(int64_t l_due) { return latenessns(l_due) <= l_writeslackns; }
