// The one table of the program's options and configuration keys: their spellings, their help
// lines, their defaults as the documents show them, and what each does to the settings. The help
// text is made from it, and a test holds the man page and the README to it.
#pragma once
#include <cstddef>
#include <string>

#include "driver/runsettings.h"

// What an option does beyond setting a value.
enum optaction {
  act_set,      // sets the settings through its setter
  act_help,     // shows the help text
  act_version,  // prints the version
  act_config,   // names the configuration file (the command line only)
  act_check,    // checks the configuration and the device, dials nothing
};

// Sets one setting from c_value: "" when accepted, else the reason it was refused ("must be
// ..."). A flag's c_value is nullptr on the command line, and yes or no in the file.
using optsetter = std::string (*)(runsettings& s, const char* c_value);

struct optionrow {
  char c_letter;          // the /X letter, upper case; 0: none
  const char* c_long;     // "--device"; nullptr: none
  char c_short;           // 'h' for -h; 0: none
  const char* c_key;      // the configuration file's key; nullptr: the command line only
  int i_takesvalue;       // 1: a value follows (/Tn, --timeout S, timeout = S); 0: a flag
  const char* c_help;     // the help text's line(s), a format given c_default and the services'
                          // names; nullptr: not in the help (a key of the file only)
  const char* c_default;  // the default as help, man page and README show it; "": none shown
  optaction act;
  optsetter set;  // for act_set
};

// The table, in the help text's order.
const optionrow* optionrows();
size_t noptionrows();

// The row of a spelling, or nullptr: the /X letter (any case), the long option, the short letter,
// the configuration key.
const optionrow* rowofletter(char c_letter);
const optionrow* rowoflong(const char* c_long);
const optionrow* rowofshort(char c_short);
const optionrow* rowofkey(const char* c_key);
