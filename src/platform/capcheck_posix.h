// Whether this process may set the host clock: CAP_SYS_TIME in its effective set.
#pragma once
#include <cstdint>

namespace pcclock {

constexpr int kCapSysTime = 25;

// True when CAP_SYS_TIME is set in an effective set given as its two 32-bit words (low first).
bool cap_sys_time_in(const uint32_t effective[2]);

// Reads the effective set of this process (capget, capability version 3). False on failure.
bool read_effective_caps(uint32_t effective[2]);

// True when this process has CAP_SYS_TIME in effect.
bool has_cap_sys_time();

// Tries the right to set the clock without changing it: writes the kernel's current tick length
// back (adjtimex ADJ_TICK), which the kernel allows only with CAP_SYS_TIME in the initial user
// namespace. 0 when allowed, EPERM when refused (as inside a container's user namespace),
// another errno value when the kernel call itself is not available.
int try_clock_right();

}  // namespace pcclock
