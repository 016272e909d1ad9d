// The local time and date that the PC keeps, from the source's: the /+ and /- advance, the
// four-digit year (ground/fullyear.h), and the first correction as it is shown.
#pragma once
#include <cstdint>

#include "ground/fullyear.h"

// Local seconds of day (0..86399) from the source's seconds of day and the settings' l_advancesecs;
// i_carry gets the day carry, +1, 0 or -1.
uint32_t loctime(uint32_t ul_s, int& i_carry);

// Prints " Initial correction " and the correction d_r (seconds; positive: PC ahead) as
// -hh:mm:ss.sss or +hh:mm:ss.sss, with the whole days before it from a day on: +5d 05:48:13.442.
void displ(double d_r);
