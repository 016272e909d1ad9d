// The terminal on stdin while the program runs: non-canonical, no echo, so keys arrive one by
// one and unseen; Ctrl-C still raises SIGINT. Output flow control (IXON: Ctrl-S, Ctrl-Q) is off,
// so that no key can stop the console while the clock is timed; they are keys like any other.
// Output processing is left as it was. Key mode
// holds whenever the program is in the terminal's foreground: a program started in the
// background takes it up when brought to the foreground, and gives it back while stopped.
#pragma once

// When stdin is a terminal, from now on wants key mode, and takes it up at once when this
// process is in the terminal's foreground (remembering the settings found then). True when
// it changed them.
bool terminal_enter();

// Puts the settings found back and wants key mode no more (async-signal-safe; nothing happens
// when nothing was changed).
void terminal_restore();

// For a stop (Ctrl-Z): puts the settings found back but goes on wanting key mode.
void terminal_suspend();

// After a continue, and at every key poll (a shell's fg of a running job sends no signal):
// takes key mode up when it is wanted, not held, and the process is in the terminal's
// foreground (async-signal-safe).
void terminal_resume();

// True when stdin is a terminal of which this process is not in the foreground (reading it
// would stop the process).
bool terminal_in_background();
