// The tidy exit, used by every end of the program once the call is established; the call's
// ends also write the call log.
#include "driver/tidyup.h"

#include "ground/clocksvc.h"
#include "ground/console.h"
#include "ground/duration.h"
#include "ground/serialkit.h"
#include "link/dialogue.h"
#include "link/linksetup.h"

namespace {
constexpr float f_setupallowance = 7.0f;  // seconds of the call before the connection report
constexpr unsigned u_finalwaitms = 2000;

// Hangs up and prints the call duration; returns the duration reported, seconds.
float hangupandreport(int32_t t0, float f_connecttime) {
  hangup();
  f_connecttime = addstretch(f_connecttime, t0);  // the last stretch
  f_connecttime = f_connecttime + f_setupallowance;
  conprintf("\n Terminating -  Call duration was approximately %6.0f seconds\n\n",
            static_cast<double>(f_connecttime));
  return f_connecttime;
}

[[noreturn]] void finish(int i_exitcode) {
  delay(u_finalwaitms);
  _asiexit(i_exitcode);
}

}  // namespace

void tidyup(int32_t t0, float f_connecttime, int i_exitcode) {
  hangupandreport(t0, f_connecttime);
  finish(i_exitcode);
}

void endcall(const callstate& cs, int i_exitcode, callend e_how) {
  const float f_duration = hangupandreport(cs.tstart, cs.f_connecttime);
  logcall(cs, e_how, f_duration);
  finish(i_exitcode);
}

void checkwritten(const callstate& cs, int i_result) {
  if (i_result < 0) endcall(cs, 1, callend::clockfail);
}

void checkline(const callstate& cs) {
  if (linegone()) endcall(cs, 1, callend::linegone);
}
