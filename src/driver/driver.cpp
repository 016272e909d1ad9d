// The program's entry: banner, command line, dial string, then the phases of one call in order.
// Each phase returns how the call goes on; this file alone ends it. Before the connection an
// end is an immediate exit; from the connection on, every end goes through endcall.
#include "driver/driver.h"

#include "clock/measuring.h"
#include "clock/setting.h"
#include "driver/ending.h"
#include "driver/parse.h"
#include "driver/sources.h"
#include "ground/callstate.h"
#include "ground/serialkit.h"
#include "link/linksetup.h"

namespace {

// The connected call's phases in order, until one ends it.
callresult connectedcall(callstate& cs, const timesource& src) {
  if (callresult r = src.handshake(cs); r.ends()) return r;
  if (callresult r = src.delay(cs); r.ends()) return r;
  if (callresult r = initialsetting(cs, src); r.ends()) return r;
  return convergenceloop(cs, src);
}

}  // namespace

void zavmain(int argc, char** args) {
  callstate cs{};
  cs.f_connecttime = 0.0f;
  if (versionasked(argc, args)) {
    printversion();
    _asiexit(0);
  }
  banner();
  parse(argc, args);
  if (builddialstring() < 0 || preparemeasuring() < 0) _asiexit(1);
  const callresult r_link = linksetup(cs);
  if (r_link.ends()) _asiexit(r_link.code);  // nothing to hang up, nothing to log
  const timesource& src = chosensource();
  endcall(cs, src, connectedcall(cs, src));
}
