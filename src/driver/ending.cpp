// The tidy end of every call that was connected.
#include "driver/ending.h"

#include "clock/measuring.h"
#include "ground/clocksvc.h"
#include "ground/console.h"
#include "ground/duration.h"
#include "ground/serialkit.h"
#include "link/linksetup.h"

namespace {
constexpr float f_setupallowance = 7.0f;  // seconds of the call before the connection report
constexpr unsigned u_finalwaitms = 2000;

// Prints the call duration; returns the duration reported, seconds.
float reportduration(int32_t t0, float f_connecttime) {
  f_connecttime = addstretch(f_connecttime, t0);  // the last stretch
  f_connecttime = f_connecttime + f_setupallowance;
  conprintf("\n Terminating -  Call duration was approximately %6.0f seconds\n\n",
            static_cast<double>(f_connecttime));
  return f_connecttime;
}

}  // namespace

void endcall(const callstate& cs, const timesource& src, callresult r) {
  if (hangup(src.hangup) < 0) _asiexit(1);
  const float f_duration = reportduration(cs.tstart, cs.f_connecttime);
  logcall(cs, r.how, f_duration, callerror(cs));
  delay(u_finalwaitms);
  _asiexit(r.code);
}
