// The convergence loop's estimate of the clock's error from every marker of the call so far,
// with the line's delay as it stands, and how sure it is: the loop writes what it gives and ends
// when it is sure enough. Seconds throughout; positive: the PC is fast.
#pragma once
#include <cstdint>

#include "ground/callstate.h"

// Adds a marker that arrived at monotonic l_atns and found the clock d_error off with the
// line's delay d_linedelay, its service having advanced it by d_advance (its own measure of the
// line, which the estimate averages with the markers). A marker that lies further from the
// estimate than the markers' spread allows (the clock was stepped by someone else, or the line
// changed) starts the estimate afresh from itself, never averaged in; where the next marker
// lies with the estimate before instead, that one was stray and the estimate before goes on.
// i_changes counts the changes that held since the estimate began and that the line's delay
// could have made (under a second).
void estimateadd(passestimate& e, int64_t l_atns, double d_error, double d_linedelay,
                 double d_advance);

// The clock's error at the latest marker, the line's delay being d_linedelay: the markers'
// mean, or their line where they show the clock's own rate beyond doubt.
double estimateerror(const passestimate& e, double d_linedelay);

// How far the true error may lie from estimateerror, at 95%: from the markers' spread and their
// number, never below what the line's jitter leaves (a few markers cannot show their spread),
// nor below what the service's own measure of the line leaves: its advance is a mean over a
// few of its echoes, so that neighbouring markers share their noise and their spread hides it.
double estimateuncertainty(const passestimate& e);

// What the clock gains until the next marker, seconds: its rate where the markers show one
// beyond doubt, over their mean spacing; else 0.
double estimatetonext(const passestimate& e);

// The loop wrote the clock d_written back (the error it took off).
void estimatemoved(passestimate& e, double d_written);

// The markers so far no longer tell the clock (the line's delay moved under some of them): the
// next marker starts the estimate afresh, what the loop wrote kept, no change seen yet.
void estimateafresh(passestimate& e);
