#pragma once
#include "ground/callstate.h"

// The dial string: gc_prefix followed by gc_number (at most 47 characters). Built by
// builddialstring() before the link is set up; dialled and shown by linksetup().
extern char gc_totalstr[48];

// One row of the port table.
struct portrow {
  int i_addr8250;  // UART base address
  int i_intn;      // interrupt vector
  int i_irq;       // IRQ line
};

// The port table row for gi_port, with /I applied (gi_hwirq > 0 replaces the IRQ line and
// makes the vector gi_hwirq + 8).
portrow portparams();

// Opens the port, checks the modem and dials (or, with /D, only opens the port). Returns with
// the call established, the carrier watched (modem mode) and cs.tstart set, or ends the program
// through _asiexit (at once, code 1, when the line goes away meanwhile).
void linksetup(callstate& cs);

// Ends the call: stops watching the carrier, sends "HU" and waits up to 10 s for "NO CARRIER"
// or "3". Nothing in /D or when the line is already gone.
void hangup();
