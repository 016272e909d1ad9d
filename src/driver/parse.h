#pragma once
#include "driver/cmdline.h"
#include "driver/runsettings.h"

struct parseresult {
  parsewhat what = parse_run;
  int i_code = 0;       // the exit code of help (0; 1 without arguments) and of a refusal (1)
  std::string c_error;  // parse_refused: the line for stderr, without "zavtime: "
  runsettings s;        // complete for parse_run and parse_check; as far as read for help
};

// Reads the configuration file (--config's, else the platform's default one, which may be
// missing) and then the command line over it into one settings value. Prints and ends nothing.
parseresult parsesettings(int i_n, char** c_s);

// parsesettings, then its ends: a refusal's line on stderr (exit 1), the help text (after the
// banner, when the console is a terminal and /S was not given before it), the version. Returns
// parse_run or parse_check with the program's settings filled. c_s[0] is the program's name.
parsewhat parse(int i_n, char** c_s);

// Prints the usage text.
void helpscreen();
