#pragma once
#include "clock/consumer.h"
#include "ground/calllog.h"
#include "ground/callstate.h"
#include "timesource/timesource.h"

// The first reading with its midnight guards: reads a date and a sample from src and hands
// them to use. The setter sets the PC date when it differs and the PC clock once, then goon for
// the convergence loop; or the end (accuracy, code 0, when already within the settings'
// d_tolerance; code 1 for the failures: nodate, notime, midnight with /A, esc while waiting for
// midnight, clockfail, linegone). A measurer or a feeder writes nothing: the date is only compared,
// the PC's own midnight is waited out, and the loop follows at once.
callresult initialsetting(callstate& cs, service& src, const consumer& use);

// The loop: src's samples pass after pass, each handed to use. The setter trims the tick count
// until the accuracy is reached, the loop times out or Esc (accuracy, timeout, esc: code 0);
// code 1 when a clock write fails, the line is gone, or an unattended loop (gfkbnone) times out
// without one good pass (nopass); unattended, the time-out runs from the loop's entry until a
// good pass. A measurer (/Q) or a feeder (/N) writes nothing and ends as measuring.h says,
// after its passes, at the time-out from the loop's entry, or at Esc. Always an end, never goon.
callresult convergenceloop(callstate& cs, service& src, const consumer& use);
