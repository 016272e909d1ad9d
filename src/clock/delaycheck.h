// The line's delay measured again once the loop has reached the accuracy, so that a delay that
// moved during the call does not pass unseen.
#pragma once
#include "clock/consumer.h"
#include "ground/calllog.h"
#include "ground/callstate.h"
#include "timesource/timesource.h"

// r is the loop's end. When it is accuracy, or a time-out after the loop's estimate saw a change
// (on a service without a call limit of its own), and src can measure its delay again: measures
// it; where it moved by more than the settings' d_tolerance, says so, takes the new figure and
// runs the loop again on fresh markers (at most twice; a delay that still moves then ends the
// call: nodelay,
// code 1). Every other end, and a delay that held, is r. The last figure and its spread are kept
// in cs for the log; verbose, the delay at the end and at the start are shown.
callresult checkdelayafter(callstate& cs, service& src, const consumer& use, callresult r);
