// The usage text, made from the table of options: each row's help lines in the table's order.
#include "driver/optiontable.h"
#include "driver/parse.h"
#include "driver/sources.h"
#include "ground/console.h"

namespace {
const char* const c_examplenumber = "01632960123";  // the example line's time service number
}

void helpscreen() {
  conprintf("\n Usage: zavtime,  followed by (in any order) \n");
  conprintf("     telephone number and qualifiers (/Xparam) \n");
  conprintf("\n Qualifiers are - \n");
  for (size_t i = 0; i < noptionrows(); i++) {
    const optionrow& row = optionrows()[i];
    if (row.c_help != nullptr) conprintf(row.c_help, row.c_default, sourcenames());
  }
  conprintf("\n  EXAMPLE : ");
  conprintf("  ZAVTIME /S /PATV0E1Q0DT %s /C2 /T25 /E30 /+1:30 \n", c_examplenumber);
  conprintf(
      "\n  ENVIRONMENT : ZAVTIME_COM1..ZAVTIME_COM4 (the ports' devices), ZAVTIME_CLOCK "
      "(system or file:PATH), ZAVTIME_LOG (the call log), ZAVTIME_LOCKDIR (the folder of the "
      "ports' lock files) \n");
  conprintf("\n  FILES : /etc/zavtime.conf, read before the command line (see zavtime.conf(5)) \n");
}
