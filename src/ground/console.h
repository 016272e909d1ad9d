// Console output of the program: formatted printing to the console, unbuffered.
// Provided by the platform (stdout on Linux, the captured console in the simulated world).
#pragma once

void conprintf(const char* fmt, ...) __attribute__((format(printf, 1, 2)));
