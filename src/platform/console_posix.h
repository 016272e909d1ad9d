// The console (stdout) and the program's messages on stderr, kept apart on a shared screen.
#pragma once

// Prints "zavtime: ", the message and a newline on stderr. When stdout and stderr go to the same
// place (a terminal, a pipe, a file) and the console is in the middle of a line, that line is
// ended first, so the message always starts a line of its own.
void errline(const char* fmt, ...) __attribute__((format(printf, 1, 2)));
