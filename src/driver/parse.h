#pragma once

// Fills the settings from the argument list (c_s[0] is the program's name). Ends the program
// through _asiexit for help, an out-of-range value or a missing number.
void parse(int i_n, char** c_s);

// Prints the usage text.
void helpscreen();

// 1 when the only argument is "--version": the version line is printed instead of the banner.
int versionasked(int i_n, char** c_s);
