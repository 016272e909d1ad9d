// The feed of an NTP daemon (/N): one sample for each good pass of a measuring call, through the
// NTP shared-memory segment that chronyd and ntpd both read, or chronyd's SOCK refclock socket.
// Provided by the platform (System V shared memory and a Unix datagram socket on Linux; the
// simulated world records the samples).
#pragma once
#include <cstdint>

// What a /N value names: the shared-memory unit 0..3 ("" is 0), ntp_badunit for a single digit
// above 3 (no daemon numbers a unit so), or ntp_socket for the path of a socket.
constexpr int ntp_socket = -1;
constexpr int ntp_badunit = -2;
inline int ntpshmunit(const char* c_target) {
  if (c_target[0] == '\0') return 0;
  if (c_target[1] != '\0' || c_target[0] < '0' || c_target[0] > '9') return ntp_socket;
  return c_target[0] <= '3' ? c_target[0] - '0' : ntp_badunit;
}

// Opens the target, before the port is opened: "" or "0".."3" the shared-memory segment of that
// unit (key 0x4e545030 + unit), attached when it exists and created with mode 0600 when not;
// anything else the path of chronyd's SOCK socket, which chronyd must have made. 0 when open;
// -1 when not, the reason said on stderr.
int ntpopen(const char* c_target);

// Posts one sample: l_systemns, the system time of the measurement, and l_truens, the true time
// at that instant (both nanoseconds since 1970, UTC; the daemon takes their difference as the
// system clock's offset). 0 when posted; -1 when not: said on stderr, once until a sample is
// posted again.
int ntppost(int64_t l_systemns, int64_t l_truens);

// Closes the feed; nothing when none is open. The program's exit closes it as well.
void ntpclose();
