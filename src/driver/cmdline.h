// The command line, read into a settings value by the one table of options. It prints and ends
// nothing: a refusal comes back as its line for stderr.
#pragma once
#include <string>

#include "driver/runsettings.h"

enum parsewhat {
  parse_run,      // the settings are complete: make the call
  parse_check,    // --check: check the settings and the device, dial nothing
  parse_help,     // show the help text
  parse_version,  // print the version
  parse_refused,  // a usage error: c_error says which and why
};

struct cmdlineread {
  parsewhat what = parse_run;  // parse_run, parse_help, parse_version or parse_refused
  int i_check = 0;             // --check was given
  std::string c_error;         // parse_refused: "ARGUMENT: reason"
};

// Applies the arguments c_s[1..i_n-1] to s in order, so that a later one replaces an earlier
// one; the first fallback number replaces those s had. Stops at the first help or version word
// and at the first refusal: an unknown option, a bad value, a word beginning with "-" that is
// no option (never a telephone number).
cmdlineread readcommandline(runsettings& s, int i_n, char** c_s);
