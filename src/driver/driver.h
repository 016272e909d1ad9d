#pragma once

// The program: banner, command line, dial string, then the phases of one call in order.
// Never returns: every path ends in _asiexit, the connected call's through endcall.
[[noreturn]] void zavmain(int argc, char** args);

// Prints the banner (both output modes).
void banner();

// Prints the program's name and version on one line ("zavtime V1.1").
void printversion();
