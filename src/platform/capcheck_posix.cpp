// CAP_SYS_TIME check through the capget system call (no capability library needed), and a
// trial of the right that the kernel checks against the host, not a user namespace.
#include "platform/capcheck_posix.h"

#include <linux/capability.h>
#include <sys/syscall.h>
#include <sys/timex.h>
#include <unistd.h>

#include <cerrno>

namespace pcclock {

bool cap_sys_time_in(const uint32_t effective[2]) {
  return (effective[kCapSysTime / 32] >> (kCapSysTime % 32)) & 1u;
}

bool read_effective_caps(uint32_t effective[2]) {
  __user_cap_header_struct head{_LINUX_CAPABILITY_VERSION_3, 0};
  __user_cap_data_struct data[_LINUX_CAPABILITY_U32S_3] = {};
  if (syscall(SYS_capget, &head, data) != 0) return false;
  effective[0] = data[0].effective;
  effective[1] = data[1].effective;
  return true;
}

bool has_cap_sys_time() {
  uint32_t eff[2];
  return read_effective_caps(eff) && cap_sys_time_in(eff);
}

int try_clock_right() {
  timex now{};  // modes 0: only reads
  if (adjtimex(&now) < 0) return errno;
  timex same{};
  same.modes = ADJ_TICK;
  same.tick = now.tick;  // the value in force: nothing changes
  return adjtimex(&same) < 0 ? errno : 0;
}

}  // namespace pcclock
