// Every way out of the program puts back what the platform changed: the serial ports (termios,
// modem lines, locks) and the terminal. _asiexit, exit() and every signal whose default ends the
// process (SIGINT, SIGTERM, SIGHUP, SIGQUIT, SIGUSR1/2, SIGALRM, SIGVTALRM, SIGPROF, SIGXCPU,
// SIGIO, SIGPWR, SIGSTKFLT, the real-time signals) take that path; a signal ends the program
// with exit code 1. SIGPIPE and SIGXFSZ are ignored: a closed pipe or a file-size limit is an
// error of the write. The
// crash signals keep their default. A stop (Ctrl-Z, SIGTSTP) gives the terminal back as found
// until the program continues.
#pragma once
#include <signal.h>

// Sets up a run: any of descriptors 0, 1 and 2 that is closed opened on /dev/null (exit code 1
// when it cannot be), stdout unbuffered, the exit guard installed, then the terminal on stdin
// in key mode (non-canonical, no echo) when it is one and we are in its foreground.
void platform_start();

// Installs the signal handlers and the restore at exit(). A signal that was ignored at start
// (as under nohup) stays ignored. Safe to call more than once.
void guard_install();

// Blocks the guarded signals while the restore state changes (*old receives the former mask),
// and puts the former mask back.
void guard_block(sigset_t* old);
void guard_unblock(const sigset_t* old);

// Puts everything back now (ports first, then the terminal). `drain` lets queued output go out
// first, within a bounded time; without it only async-signal-safe calls are made.
void guard_restore(bool drain);
