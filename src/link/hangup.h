// Hanging up the modem on the settings' i_port: the source's words, the guard-time escape, DTR low.
#pragma once

// Ends a connected call: stops watching the carrier and runs the time source's hang-up,
// farhangup (which waits for the line to drop); then hangupmodem with whether the modem said
// NO CARRIER to it (DTR low alone when the line is already gone). Nothing with /D. -1 when Esc
// was pressed meanwhile (DTR still dropped), else 0.
int hangup(int (*farhangup)());

// Hangs up a modem that may be connected: DTR low for 600 ms first. Unless i_nocarrier says that
// it already reported NO CARRIER (or the line is gone), DTR goes up again for "ATH", and only
// when no OK comes within the guard time (the modem ignored DTR and stays in data mode) the
// escape and ATH follow, then DTR low for 600 ms again. DTR is low at the end.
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
