#pragma once

// The program: banner, command line, dial string, then the phases of one call in order.
// Never returns: every path ends in _asiexit or tidyup.
[[noreturn]] void zavmain(int argc, char** args);

// Prints the banner (both output modes).
void banner();
