// Hanging up the modem on the settings' i_port: the source's words, the guard-time escape, DTR low.
#pragma once

// Ends a connected call: stops watching the carrier and runs the time source's hang-up,
// farhangup (which waits for the line to drop); then, when the modem said no NO CARRIER to it,
// the guard-time escape and ATH; then DTR low for 600 ms (also when the line is already gone).
// Nothing with /D. -1 when Esc was pressed meanwhile (DTR still dropped), else 0.
int hangup(int (*farhangup)());

// Hangs up a modem that may be connected: the escape and ATH unless i_nocarrier says that it
// already reported NO CARRIER (or the line is gone), then DTR low for 600 ms.
void hangupmodem(int i_nocarrier);

// 1.1 s of silence, "+++", 1.1 s of silence after it has been sent (input discarded), then
// "ATH" CR and up to 3 s for its OK. Nothing shown.
void guardescape();

// Hangs up a modem that is off hook in command mode (after VOICE): "ATH" CR and up to 3 s for
// its OK, then DTR low for 600 ms.
void hangupcommandmode();

// DTR low for 600 ms, so that a modem set to &D2 hangs up (a dial in progress too); it stays low
// until the next dial raises it or the exit restores the port.
void dropdtr();
