// The ends of a call, and the one line on stderr that says why a call failed.
#include "driver/ending.h"

#include <cmath>

#include "clock/measuring.h"
#include "driver/redialrecord.h"
#include "ground/clocksvc.h"
#include "ground/console.h"
#include "ground/duration.h"
#include "ground/serialkit.h"
#include "ground/settings.h"
#include "ground/transcript.h"
#include "link/linksetup.h"

namespace {
constexpr float f_setupallowance = 7.0f;  // seconds of the call before the connection report
constexpr unsigned u_finalwaitms = 2000;

// Prints the call duration; returns the duration reported, seconds.
float reportduration(const callstate& cs) {
  const float f_connecttime = callduration(cs);
  conprintf("\n Terminating -  Call duration was approximately %6.0f seconds\n\n",
            static_cast<double>(f_connecttime));
  return f_connecttime;
}

// A failure says why on stderr, so that a journal or a log always holds the reason.
[[noreturn]] void exitwith(callresult r) {
  transcript_note("call ends: %s, exit code %d", endword(r.how), r.code);
  if (r.code != 0) {
    conerror("the call failed: %s (%s, exit code %d)", endreason(r.how), endword(r.how), r.code);
  }
  _asiexit(r.code);
}

}  // namespace

void endcall(const callstate& cs, const timesource& src, callresult r) {
  // Esc during the hang-up gives up a call that had not set the clock; one that had stays as it was
  if (hangup(hangupwords(src)) < 0 && !cs.i_clockset) _asiexit(1);
  redialnote(cs, r, 1);
  const float f_duration = reportduration(cs);
  logcall(cs, r, f_duration, callerror(cs));
  delay(u_finalwaitms);
  exitwith(r);
}

void endunconnected(const callstate& cs, callresult r) {
  redialnote(cs, r, 0);
  logcall(cs, r, -1.0f, NAN);
  exitwith(r);
}

float callduration(const callstate& cs) {
  return addstretch(cs.f_connecttime, cs.tstart) + f_setupallowance;  // the last stretch too
}

int giveup(const timesource& src) { return hangup(hangupwords(src)); }
