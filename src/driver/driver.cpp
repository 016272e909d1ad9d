// The program's entry: banner, command line, dial string, then the phases of one call in order.
// Before the connection every end is an immediate exit (_asiexit); from the status check on,
// every end goes through tidyup.
#include "driver/driver.h"

#include <cstring>

#include "clock/measuring.h"
#include "clock/setting.h"
#include "driver/parse.h"
#include "ground/callstate.h"
#include "ground/console.h"
#include "ground/serialkit.h"
#include "ground/settings.h"
#include "link/linksetup.h"
#include "timesource/unit/unit.h"

char gc_totalstr[48];

void builddialstring() {
  size_t u_prefixlen = std::strlen(gc_prefix);
  size_t u_numberlen = std::strlen(gc_number);
  if (u_prefixlen + u_numberlen >= sizeof(gc_totalstr)) {
    conprintf(" Dial string too long (%u characters, at most %u) - Terminating \n",
              static_cast<unsigned>(u_prefixlen + u_numberlen),
              static_cast<unsigned>(sizeof(gc_totalstr) - 1));
    _asiexit(1);
  }
  std::memcpy(gc_totalstr, gc_prefix, u_prefixlen);
  std::memcpy(gc_totalstr + u_prefixlen, gc_number, u_numberlen + 1);
}

void zavmain(int argc, char** args) {
  callstate cs{};
  cs.f_connecttime = 0.0f;
  if (versionasked(argc, args)) {
    printversion();
    _asiexit(0);
  }
  banner();
  parse(argc, args);
  builddialstring();
  preparemeasuring();
  linksetup(cs);
  statuscheck(cs);
  loopdelay(cs);
  initialsetting(cs);
  convergenceloop(cs);
}
