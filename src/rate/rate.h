// The clock's rate between calls, as the driver uses it: noted after each good setting (learnt,
// applied, said), shown without a call (--status), and asked whether a call is due (--when-due).
#pragma once
#include "ground/callstate.h"

// After a call that set the clock to the settings' accuracy: the call goes into the history,
// the rate is fitted and kept in the drift file, applied to the clock when it is known well
// enough (never while an NTP daemon runs), and the rate and the error to expect are printed.
void ratenote(const callstate& cs);

// --status: prints the clock's predicted error now, and the rate, from the history. Calls nothing.
void ratestatus();

// --when-due: 1 when the clock's predicted error passes d_target_s within the d_period_s ahead
// (or is not known), so that a call is due; 0 when not (said).
int ratedue(double d_target_s, double d_period_s);
