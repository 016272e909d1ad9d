// A phase's result taken as the driver takes it, for tests that run one phase in the simulated
// world: an end goes through the call's tidy end with the time unit's hang-up.
#pragma once
#include "driver/ending.h"
#include "timesource/unit/unit.h"

namespace support {

inline void asdriver(const callstate& cs, callresult r) {
  if (r.ends()) endcall(cs, unitsource, r);
}

}  // namespace support
