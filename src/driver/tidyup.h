#pragma once
#include <cstdint>

#include "ground/calllog.h"
#include "ground/callstate.h"

// The tidy exit: hang up, add the last stretch (from t0) and a fixed 7 s to f_connecttime,
// print the call duration, wait 2000 ms, then _asiexit(i_exitcode). Never returns.
[[noreturn]] void tidyup(int32_t t0, float f_connecttime, int i_exitcode);

// The tidy exit of a call (from cs.tstart and cs.f_connecttime) that also writes the call's
// line to the call log, once the duration is known, before the final wait. Never returns.
[[noreturn]] void endcall(const callstate& cs, int i_exitcode, callend e_how);

// After the writes of one clock change, with the stretch open again: a write that failed
// (i_result < 0) ends the call, endcall with exit code 1 and "clockfail" (the platform has said
// why on stderr). Returns when the writes were made.
void checkwritten(const callstate& cs, int i_result);

// When the line is gone, ends the call: endcall with exit code 1 and "linegone" (the kit has
// said why on stderr). Returns while the line is up.
void checkline(const callstate& cs);
