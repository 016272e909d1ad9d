// Local time of day from the time unit's.
#include "clock/localtime.h"

#include "ground/datespp.h"
#include "ground/settings.h"

// A single fold is made, so the advance must not exceed one day either way.
uint32_t loctime(uint32_t ul_s, int& i_carry) {
  int32_t l_l = static_cast<int32_t>(ul_s) + thesettings().l_advancesecs;
  i_carry = 0;
  if (l_l >= static_cast<int32_t>(ul_secsperday)) {
    l_l -= static_cast<int32_t>(ul_secsperday);
    i_carry = 1;
  } else if (l_l < 0) {
    // Second 1800 with advance -3600 gives -1800, which becomes 84600 of the previous day.
    l_l += static_cast<int32_t>(ul_secsperday);
    i_carry = -1;
  }
  return static_cast<uint32_t>(l_l);
}
