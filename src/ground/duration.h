// Call-duration bookkeeping on the monotonic clock, which no write of the PC clock, zone change
// or outside step moves: a call's time is the real time it took.
#pragma once
#include <cstdint>

#include "ground/callstate.h"

// f_connecttime plus the seconds since l_fromns (monotonic nanoseconds), rounded to single
// precision.
float addstretch(float f_connecttime, int64_t l_fromns);

// f_connecttime += the seconds since tstart.
void closestretch(callstate& cs);

// tstart = now (monotonic).
void openstretch(callstate& cs);

// Seconds (with fraction) from monotonic instant l_fromns to now.
double secondssince(int64_t l_fromns);

// Whole seconds (floored) from monotonic instant l_fromns to now: a time-out of n seconds that
// tests `> n` ends once n + 1 whole seconds have passed, as a count of clock seconds would.
int64_t wholesecondssince(int64_t l_fromns);
