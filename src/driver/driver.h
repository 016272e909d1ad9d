#pragma once

// The program: banner, command line, dial string, then the phases of one call in order.
// Never returns: every path ends in _asiexit or tidyup.
[[noreturn]] void zavmain(int argc, char** args);

// Prints the banner (both output modes).
void banner();

// Prints the program's name and version on one line ("zavtime V1.1").
void printversion();

// Builds gc_totalstr from gc_prefix and gc_number; a text of more than 47 characters ends the
// program through _asiexit(1) with a message, so that a cut-off number is never dialled.
void builddialstring();
