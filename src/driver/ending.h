// The ends of a call: the one tidy end once it is connected (hang up, report the duration, write
// the call log's line, exit), and the end of a call that opened the port but never connected.
// A failed call also says why on stderr, once, so that a journal always holds the reason.
#pragma once
#include "ground/calllog.h"
#include "ground/callstate.h"
#include "timesource/timesource.h"

// Hangs up with src's words, adds the last stretch (from cs.tstart) and a fixed 7 s to
// cs.f_connecttime, prints the call duration, writes the call's line to the call log, waits
// 2000 ms, then _asiexit(r.code). Esc during the hang-up (DTR still dropped) ends at once with
// code 1, nothing reported or logged, unless the clock was set (cs.i_clockset): that call ends
// as it would have. Never returns.
[[noreturn]] void endcall(const callstate& cs, const timesource& src, callresult r);

// A call that opened the port and ended before the connection: the call log's line (no
// duration), then _asiexit(r.code). Never returns.
[[noreturn]] void endunconnected(const callstate& cs, callresult r);

// The call's duration as reported: the stretches closed, the last one (from cs.tstart) and the
// fixed 7 s before the connection, seconds.
float callduration(const callstate& cs);

// Hangs up a connected call that is given up for the next number; -1 when Esc was pressed.
int giveup(const timesource& src);
