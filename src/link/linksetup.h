#pragma once
#include "ground/calllog.h"
#include "ground/callstate.h"
#include "link/hangup.h"  // hangup(), which ends a connected call

// The dial string of one number: the settings' c_prefix followed by the number (at most 47
// characters). Built once by builddialstring(); shown by openlink() and dialled by dialnumber().
struct dialstring {
  char c_text[48] = {};
};

// Builds ds from the settings' c_prefix and c_number. 0, or -1 with a line on stderr (ds left
// empty) when the text would be more than 47 characters, so that a cut-off number is never dialled.
int builddialstring(const char* c_number, dialstring& ds);

// One row of the port table.
struct portrow {
  int i_addr8250;  // UART base address
  int i_intn;      // interrupt vector
  int i_irq;       // IRQ line
};

// The port table row for the settings' i_port, with /I applied (the settings' i_hwirq > 0 replaces
// the IRQ line and makes the vector i_hwirq + 8).
portrow portparams();

// Opens the port and checks the modem (with /D only opens the port), showing ds when verbose;
// i_opened is 1 once the port is open. goon, or the end before the connection: noport (with the
// kit's code), nomodem, esc or linegone (code 1).
callresult openlink(int& i_opened, const dialstring& ds);

// Dials ds until the modem reports a connection (with /D only marks the call's
// start), in any of the forms modems send (CONNECT, CONNECT 2400/ARQ, numeric 1, 5, 10, ...).
// A connect below i_minbaud (bits per second: the rate it names, or the settings' i_baud when it
// names none) is hung up and ends with lowrate. A busy line is dialled again after a pause until
// cs.i_dialsallowed dials are made (cs.i_dials counts them). goon with the carrier watched and
// cs.tstart set; or busy, nocarrier, nodialtone, noanswer, noconnect, lowrate, refused (ERROR),
// barred (DELAYED, BLACKLISTED, BLACKLIST FULL), voice, esc or linegone (code 1), DTR left low
// (after noconnect and lowrate by hangupmodem: the modem may be online; after voice ATH first:
// the modem is off hook in command mode).
callresult dialnumber(callstate& cs, int i_minbaud, const dialstring& ds);

// openlink, then dialnumber: opens the port, checks the modem and dials ds (or, with /D, only opens
// the port). goon with the call established, the carrier watched (modem mode) and cs.tstart set; or
// the end before the connection: noport (with the kit's code), nomodem, busy, nocarrier,
// nodialtone, noanswer, noconnect, lowrate or esc (code 1), or linegone (code 1, nothing shown: the
// kit has said why).
callresult linksetup(callstate& cs, int i_minbaud, const dialstring& ds);
