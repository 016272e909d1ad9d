#pragma once
#include "control/callstate.h"

// Initial setting with its midnight guards: reads date and time, sets the PC date when it
// differs and the PC clock once, then returns for the convergence loop; or ends the program
// through tidyup (code 0 when already within gd_tolerance, 1 on failures).
void initialsetting(callstate& cs);

// Convergence loop: trims the tick count pass after pass until the accuracy is reached, the
// loop times out or Esc; always ends through tidyup with exit code 0.
[[noreturn]] void convergenceloop(callstate& cs);
