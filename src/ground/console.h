// Console output of the program: formatted printing to the console, unbuffered.
// Provided by the platform (stdout on Linux, the captured console in the simulated world).
#pragma once

void conprintf(const char* fmt, ...) __attribute__((format(printf, 1, 2)));

// A message of the program on stderr: "zavtime: ", the text and a newline, on a line of its own
// also when the console is in the middle of one.
void conerror(const char* fmt, ...) __attribute__((format(printf, 1, 2)));

// 1 when the console is a terminal (a person reads it), 0 when it goes to a file, a pipe or a
// journal.
int conisterminal();
