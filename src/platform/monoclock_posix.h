// The host's monotonic clock (CLOCK_MONOTONIC), the one clock of delays, of the serial kit's
// arrival stamps and of absolute sleeps, in nanoseconds; and the nanoseconds in a second.
#pragma once
#include <time.h>

#include <cstdint>

namespace mono {

constexpr int64_t kNsPerSec = 1000000000;

// The monotonic clock now, nanoseconds.
int64_t now_ns();

// The same, in seconds, for measuring how long something took.
inline double now_s() { return static_cast<double>(now_ns()) / kNsPerSec; }

// Nanoseconds (not negative) as a timespec.
timespec timespec_of(int64_t ns);

// Sleeps until the monotonic clock reads `ns`, through signals; a past instant returns at once.
void sleep_until(int64_t ns);

}  // namespace mono
