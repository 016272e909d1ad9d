#pragma once
#include <array>

#include "ground/settings.h"
#include "link/linksetup.h"

// The program: settings, banner, dial string, then the phases of one call in order.
// Never returns: every path ends in _asiexit, the connected call's through endcall.
[[noreturn]] void zavmain(int argc, char** args);

// Prints the banner (verbose, on a terminal).
void banner();

// The dial strings of a run, one a number: the number's first, then each fallback's in order.
using dialplan = std::array<dialstring, i_maxfallbacks + 1>;

// Builds every dial string into plan, once, before the port is opened: 0, or -1 when one does
// not fit (said why on stderr).
int builddialplan(dialplan& plan);

// --check: the settings are complete; checks the dial strings and the port's device (opening
// nothing), says what a call would use, and ends: 0 when all is well, else 1.
[[noreturn]] void checkonly();

// Prints the program's name and version on one line ("zavtime V1.1").
void printversion();
