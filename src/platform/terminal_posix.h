// The terminal on stdin while the program runs: non-canonical, no echo, so keys arrive one by
// one and unseen; Ctrl-C still raises SIGINT. Output processing is left as it was.
#pragma once

// Changes the terminal on stdin when stdin is one and this process is in its foreground;
// remembers the settings found. True when it changed them.
bool terminal_enter();

// Puts the settings found back (async-signal-safe; nothing happens when nothing was changed).
void terminal_restore();

// For a stop (Ctrl-Z): puts the settings found back but remembers key mode, and takes it up
// again on resume, when the process is in the terminal's foreground (async-signal-safe).
void terminal_suspend();
void terminal_resume();

// True when stdin is a terminal of which this process is not in the foreground (reading it
// would stop the process).
bool terminal_in_background();
