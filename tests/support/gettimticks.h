// The unit's time message read with its marker's arrival as the PC's tick count with fraction,
// as the capture's checks compare it; d_ticktime is unchanged when gettim wrote no arrival.
#pragma once
#include <cstdint>
#include <limits>

#include "ground/clocksvc.h"
#include "timesource/unit/unit.h"

namespace support {

inline int gettimticks(double& d_ticktime, uint32_t& ul_extime) {
  constexpr int64_t l_unset = std::numeric_limits<int64_t>::min();
  int64_t l_at = l_unset;
  const int i_r = gettim(l_at, ul_extime);
  if (l_at != l_unset) d_ticktime = ticksatmono(l_at);
  return i_r;
}

}  // namespace support
