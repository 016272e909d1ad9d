// The two-digit year's window, from the build's year.
#include "ground/fullyear.h"

#ifndef ZAV_BUILD_YEAR
#error "ZAV_BUILD_YEAR (the build's year) is set by the build"
#endif

const uint16_t gu_firstyear = ZAV_BUILD_YEAR - 20;

uint16_t yearinwindow(uint16_t y, uint16_t u_first) {
  const int16_t i_y = static_cast<int16_t>(y);  // a year stepped back from 0 reads -1
  if (i_y > 99) return static_cast<uint16_t>(yearinwindow(99, u_first) + (i_y - 99));
  if (i_y < 0) return static_cast<uint16_t>(yearinwindow(0, u_first) + i_y);
  const int i_offset = (i_y - u_first % 100 + 100) % 100;  // years after the window's first
  return static_cast<uint16_t>(u_first + i_offset);
}

uint16_t fullyear(uint16_t y) { return yearinwindow(y, gu_firstyear); }
