// The one tidy end of a call once it is connected: hang up, report the duration, write the call
// log's line, then exit.
#pragma once
#include "ground/calllog.h"
#include "ground/callstate.h"
#include "timesource/timesource.h"

// Hangs up with src's words, adds the last stretch (from cs.tstart) and a fixed 7 s to
// cs.f_connecttime, prints the call duration, writes the call's line to the call log, waits
// 2000 ms, then _asiexit(r.code). Esc during the hang-up ends at once with code 1, nothing
// reported or logged. Never returns.
[[noreturn]] void endcall(const callstate& cs, const timesource& src, callresult r);
