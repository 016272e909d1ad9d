// The banner, printed first in both output modes (so also before the help text).
#include "driver/driver.h"
#include "ground/console.h"

namespace {
const char* const c_version = "V1.1";
const char* const c_builddate = "Mar 02 1994";
}  // namespace

void banner() {
  conprintf("\n ZAVtime %s", c_version);
  conprintf(" (c) Larkhill Timing Services Ltd. ");
  conprintf("%s", c_builddate);
  conprintf(" - free to use and copy, not for sale\n");
  conprintf(" Enquiries: Larkhill Timing Services help desk, telephone 01632 960 418\n");
  conprintf(" Calls are charged at 36p/min. cheap rate,");
  conprintf(" 48p/min. at all other times \n");
}

void printversion() { conprintf("zavtime %s\n", c_version); }
