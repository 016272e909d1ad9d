// The tidy exit, used by every end of the program once the call is established.
#include "control/tidyup.h"

#include "clock/clocksvc.h"
#include "control/console.h"
#include "control/duration.h"
#include "link/linksetup.h"
#include "link/serialkit.h"

namespace {
constexpr float f_setupallowance = 7.0f;  // seconds of the call before the connection report
constexpr unsigned u_finalwaitms = 2000;
}  // namespace

void tidyup(int32_t t0, float f_connecttime, int i_exitcode) {
  hangup();
  f_connecttime = addstretch(f_connecttime, t0);  // the last stretch
  f_connecttime = f_connecttime + f_setupallowance;
  conprintf("\n Terminating -  Call duration was approximately %6.0f seconds\n\n",
            static_cast<double>(f_connecttime));
  delay(u_finalwaitms);
  _asiexit(i_exitcode);
}
