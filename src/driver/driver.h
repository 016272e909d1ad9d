#pragma once

// The program: settings, banner, dial string, then the phases of one call in order.
// Never returns: every path ends in _asiexit, the connected call's through endcall.
[[noreturn]] void zavmain(int argc, char** args);

// Prints the banner (verbose, on a terminal).
void banner();

// Every dial string (the number's and each fallback's) fits, checked before the port is opened.
// 0, or -1 (said why on stderr).
int dialstringsfit();

// --check: the settings are complete; checks the dial strings and the port's device (opening
// nothing), says what a call would use, and ends: 0 when all is well, else 1.
[[noreturn]] void checkonly();

// Prints the program's name and version on one line ("zavtime V1.1").
void printversion();
