// Call-duration bookkeeping: the calendar time follows the PC clock that the program changes,
// so each change of the PC clock or date is bracketed by closing and opening a stretch.
#pragma once
#include "ground/callstate.h"

// f_connecttime plus the seconds since t_from (calendar time), rounded to single precision.
float addstretch(float f_connecttime, int32_t t_from);

// f_connecttime += difftime(now, tstart), rounded to single precision.
void closestretch(callstate& cs);

// tstart = now.
void openstretch(callstate& cs);
