// The program's entry: settings, banner, dial strings, then the phases of one call in order.
// Each phase returns how the call goes on; this file alone ends it. A port that cannot be opened
// ends the program at once; a call that opened the port and failed before the connection leaves
// its line in the call log; from the connection on, every end goes through endcall. A number
// that ends before a good time gives way to the next fallback number (/F). Before each dial the
// redial record is asked whether the number may be dialled now; one held back is skipped, and
// when every number is, the program ends before it opens the port.
#include "driver/driver.h"

#include <cmath>

#include "clock/delaycheck.h"
#include "clock/measuring.h"
#include "clock/setting.h"
#include "clock/userexit.h"
#include "driver/ending.h"
#include "driver/numberend.h"
#include "driver/parse.h"
#include "driver/redialrecord.h"
#include "driver/sources.h"
#include "ground/calllog.h"
#include "ground/callstate.h"
#include "ground/clocksvc.h"
#include "ground/console.h"
#include "ground/serialkit.h"
#include "ground/settings.h"
#include "ground/transcript.h"
#include "link/linksetup.h"
#include "rate/rate.h"

namespace {

// The period of the timer that starts the program in --when-due mode (systemd/zavtime-due.timer).
constexpr double d_dueperiod = 3600.0;

// The connected call's phases in order, until one ends it; Esc typed during a phase ends it
// after that phase.
callresult connectedcall(callstate& cs, service& src, const consumer& use) {
  cs.l_zone = localoffset();
  if (callresult r = src.handshake(); r.ends()) return r;
  if (escwaiting()) return userexit();
  const delayresult d = src.delay();
  storedelay(cs, d.d);
  if (d.r.ends()) return d.r;
  if (escwaiting()) return userexit();
  if (callresult r = initialsetting(cs, src, use); r.ends()) return r;
  return checkdelayafter(cs, src, use, convergenceloop(cs, src, use));
}

// After a good setting of the clock, its rate is learnt from the call and applied, and the host is
// told that its clock is synchronised, so that it copies it to the hardware clock; a measurement
// writes nothing and tells nothing.
void marksynced(callresult r, const callstate& cs) {
  const settings& set = thesettings();
  if (r.how != callend::accuracy || set.i_measureonly) return;
  ratenote(cs);
  if (clocksynced(set.d_tolerance)) {
    conprintf(
        " System clock marked synchronised (within %5.3fs.): the kernel copies it to the "
        "hardware clock \n",
        set.d_tolerance);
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
    case callend::barred:
    case callend::voice:
    case callend::refused:
      return 1;
    default:
      return 0;
  }
}

// The number to dial in try i_try: the number first, then the fallback numbers in order.
const char* numberof(int i_try) {
  return i_try == 0 ? thesettings().c_number : thesettings().c_fallback[i_try - 1];
}

// A number held back by the redial rule and skipped: its own line in the call log, as held.
void logheld(int i_try) {
  callstate cs{};
  cs.c_number = numberof(i_try);
  logcall(cs, {callend::held, 1}, -1.0f, NAN, 0);
}

// The first number from i_try on that the redial rule lets be dialled now (its verdict in v),
// each one held back said so and logged; -1 when none is left. Before the first dial
// (i_first), the last number held back is left for endheld's line, which ends the run. Direct
// mode has one try and no rule.
int nextdialable(int i_try, redialverdict& v, int i_first) {
  const settings& set = thesettings();
  const int i_tries = set.i_direct ? 1 : set.i_nfallbacks + 1;
  int i_held = -1;  // the number last held back, whose line is not yet written
  for (; i_try < i_tries; ++i_try) {
    if (i_held >= 0) logheld(i_held);
    i_held = -1;
    v = set.i_direct ? redialverdict{} : redialverdictfor(numberof(i_try));
    if (v.l_until == 0) return i_try;
    showheld(numberof(i_try), v);
    i_held = i_try;
  }
  if (i_held >= 0 && !i_first) logheld(i_held);
  return -1;
}

// Every number held back: the call log's last line says so, and the program ends before the
// port is opened.
[[noreturn]] void endheld() {
  callstate cs{};
  cs.c_number = numberof(thesettings().i_nfallbacks);
  endunconnected(cs, {callend::held, 1});
}

}  // namespace

int builddialplan(dialplan& plan) {
  plan = dialplan{};
  for (int i = thesettings().i_nfallbacks; i >= 0; --i) {
    if (builddialstring(numberof(i), plan[i]) < 0) return -1;
  }
  return 0;
}

void zavmain(int argc, char** args) {
  const parsewhat what = parse(argc, args);
  const settings& set = thesettings();  // installed by the parse, read-only from here on
  if (what == parse_check) checkonly();
  if (set.i_status) {
    ratestatus();
    _asiexit(0);
  }
  // When due only: the port is not opened while the clock stays within the target.
  if (set.d_duetarget > 0 && !set.i_measureonly && !ratedue(set.d_duetarget, d_dueperiod)) {
    _asiexit(0);
  }
  dialplan plan;
  if (builddialplan(plan) < 0 || preparemeasuring() < 0) _asiexit(1);
  transcript_start(argc, args);
  // The banner is for a person at a terminal: a journal or a log gets the call alone.
  if (set.i_verbose && conisterminal()) banner();
  // The service is picked before the port is opened: a name it does not know ends the run.
  madeservice made = makeservice(set.c_service);
  if (made.refused()) {
    conerror("unknown time service %s", set.c_service);
    _asiexit(1);
  }
  const timesource& src = made.svc->table();
  // What takes the samples: a measurement (/Q) or a feed (/N) writes nothing.
  const consumer& use = !set.i_measureonly ? setter : set.i_ntpfeed ? feeder : measurer;
  redialverdict v;
  int i_try = nextdialable(0, v, 1);
  if (i_try < 0) endheld();
  callstate cs{};
  int i_opened = 0;
  // the presence check shows the first number's dial string, whichever number is dialled
  if (callresult r = openlink(i_opened, plan[0]); r.ends()) {
    if (!i_opened) _asiexit(r.code);  // nothing was opened: nothing to log
    endunconnected(cs, r);
  }
  for (;;) {
    cs = callstate{};
    cs.c_number = numberof(i_try);
    if (!set.i_direct) {
      cs.i_dialsallowed = v.i_dialsallowed;
      redialbegin(cs);
    }
    callresult r = dialnumber(cs, src.i_minbaud, plan[i_try]);
    const int i_connected = !r.ends();
    if (i_connected) r = connectedcall(cs, *made.svc, use);
    marksynced(r, cs);
    const int i_next = nexttry(r.how) ? nextdialable(i_try + 1, v, 0) : -1;
    if (i_next < 0) {
      if (i_connected) endcall(cs, src, r);
      endunconnected(cs, r);
    }
    if (i_connected && giveup(src) < 0) _asiexit(1);
    numbergivenup(cs, r, i_connected, numberof(i_next));
    redialnote(cs, r, i_connected);
    if (set.i_verbose) conprintf("\n Trying the next number [%s] \n", numberof(i_next));
    i_try = i_next;
    made = makeservice(set.c_service);  // the next number's call reads afresh
  }
}
