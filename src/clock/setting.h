#pragma once
#include "ground/callstate.h"

// Initial setting with its midnight guards: reads date and time, sets the PC date when it
// differs and the PC clock once, then returns for the convergence loop; or ends the call
// through the tidy exit (code 0 when already within gd_tolerance; 1 on failures, among them a
// clock write that fails and a line that is gone). A measuring run (/Q) writes nothing: the
// date is only compared, the PC's own midnight is waited out, and the loop follows at once.
void initialsetting(callstate& cs);

// Convergence loop: trims the tick count pass after pass until the accuracy is reached, the
// loop times out or Esc, each with exit code 0, all through the tidy exit. Code 1 when a clock
// write fails, the line is gone, or an unattended loop (gfkbnone) times out without one good
// pass; unattended, the time-out runs from the loop's entry until a good pass. A measuring run
// (/Q, /N) writes nothing and ends through endmeasurement (measuring.h) after its passes, at
// the time-out from the loop's entry, or at Esc.
[[noreturn]] void convergenceloop(callstate& cs);
