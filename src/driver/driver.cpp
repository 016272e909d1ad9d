// The program's entry: banner, command line, dial strings, then the phases of one call in order.
// Each phase returns how the call goes on; this file alone ends it. A port that cannot be opened
// ends the program at once; a call that opened the port and failed before the connection leaves
// its line in the call log; from the connection on, every end goes through endcall. A number
// that ends before a good time gives way to the next fallback number (/F).
#include "driver/driver.h"

#include "clock/measuring.h"
#include "clock/setting.h"
#include "clock/userexit.h"
#include "driver/ending.h"
#include "driver/numberend.h"
#include "driver/parse.h"
#include "driver/sources.h"
#include "ground/callstate.h"
#include "ground/clocksvc.h"
#include "ground/console.h"
#include "ground/serialkit.h"
#include "ground/settings.h"
#include "ground/transcript.h"
#include "link/linksetup.h"

namespace {

// The connected call's phases in order, until one ends it; Esc typed during a phase ends it
// after that phase.
callresult connectedcall(callstate& cs, const timesource& src) {
  cs.l_zone = localoffset();
  if (callresult r = src.handshake(cs); r.ends()) return r;
  if (escwaiting()) return userexit();
  if (callresult r = src.delay(cs); r.ends()) return r;
  if (escwaiting()) return userexit();
  if (callresult r = initialsetting(cs, src); r.ends()) return r;
  return convergenceloop(cs, src);
}

// After a good setting of the clock, the host is told that its clock is synchronised, so that it
// copies it to the hardware clock; a measurement writes nothing and tells nothing.
void marksynced(callresult r) {
  if (r.how != callend::accuracy || gi_measureonly) return;
  if (clocksynced(gd_tolerance)) {
    conprintf(
        " System clock marked synchronised (within %5.3fs.): the kernel copies it to the "
        "hardware clock \n",
        gd_tolerance);
  }
}

// 1 when an end may be mended by another number: it came before a good time.
int nexttry(callend e) {
  switch (e) {
    case callend::busy:
    case callend::nocarrier:
    case callend::noanswer:
    case callend::noconnect:
    case callend::lowrate:
    case callend::nostatus:
    case callend::nodelay:
    case callend::nodate:
    case callend::notime:
      return 1;
    default:
      return 0;
  }
}

// The number to dial in try i_try: the number first, then the fallback numbers in order.
const char* numberof(int i_try) { return i_try == 0 ? gc_number : gc_fallback[i_try - 1]; }

// Every dial string fits, checked before the port is opened. 0, or -1 (said why).
int dialstringsfit() {
  for (int i = gi_nfallbacks; i >= 0; --i) {
    if (builddialstring(numberof(i)) < 0) return -1;
  }
  return 0;
}

}  // namespace

void zavmain(int argc, char** args) {
  if (versionasked(argc, args)) {
    printversion();
    _asiexit(0);
  }
  banner();
  parse(argc, args);
  if (dialstringsfit() < 0 || preparemeasuring() < 0) _asiexit(1);
  transcript_start(argc, args);
  const timesource& src = chosensource();
  callstate cs{};
  int i_opened = 0;
  if (callresult r = openlink(i_opened); r.ends()) {
    if (!i_opened) _asiexit(r.code);  // nothing was opened: nothing to log
    endunconnected(cs, r);
  }
  const int i_tries = gi_direct ? 1 : gi_nfallbacks + 1;
  for (int i_try = 0;; ++i_try) {
    cs = callstate{};
    cs.c_number = numberof(i_try);
    builddialstring(cs.c_number);
    callresult r = dialnumber(cs, src.i_minbaud);
    const int i_connected = !r.ends();
    if (i_connected) r = connectedcall(cs, src);
    marksynced(r);
    if (i_try + 1 == i_tries || !nexttry(r.how)) {
      if (i_connected) endcall(cs, src, r);
      endunconnected(cs, r);
    }
    if (i_connected && giveup(src) < 0) _asiexit(1);
    numbergivenup(cs, r, i_connected, numberof(i_try + 1));
    if (gi_verbose) conprintf("\n Trying the next number [%s] \n", numberof(i_try + 1));
  }
}
