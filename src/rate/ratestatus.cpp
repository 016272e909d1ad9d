// The clock's predicted error from the history, without a call: shown (--status), and held
// against a target to tell whether a call is due (--when-due).
#include <cmath>

#include "ground/console.h"
#include "ground/statefile.h"
#include "rate/rate.h"
#include "rate/ratefit.h"
#include "rate/ratestate.h"

namespace {

// The fit of the history and the seconds since its last call.
rateestimate current(double& d_since) {
  const rateestimate e = fitrate(loadhistory());
  d_since = static_cast<double>(wallsecs() - e.l_last);
  return e;
}

}  // namespace

void ratestatus() {
  double d_since = 0;
  const rateestimate e = current(d_since);
  if (e.l_last == 0) {
    conprintf(" No call in the history yet: the clock's error is not known \n");
    return;
  }
  conprintf(" Last good call %.1f hours ago \n", d_since / 3600);
  if (e.i_samples == 0) {
    conprintf(" Clock rate: not known yet (learnt from the next call on) \n");
    conprintf(" Predicted error now: not known \n");
    return;
  }
  conprintf(" Clock rate: %+.3f ppm (+-%.3f), correction applied %+.3f ppm \n", e.d_ppm,
            ratebound(e), e.d_applied);
  conprintf(" Predicted error now: within %.0f ms \n", predictederror(e, d_since) * 1e3);
  driftrecord d;
  if (loaddrift(d) > 0) {
    conprintf(" Drift file: %+.3f ppm (+-%.3f) \n", d.d_ppm, d.d_bound);
  }
}

int ratedue(double d_target_s, double d_period_s) {
  double d_since = 0;
  const rateestimate e = current(d_since);
  const double d_then = predictederror(e, d_since + d_period_s);
  if (!(d_then <= d_target_s)) return 1;
  conprintf(
      " No call due: the clock stays within %.0f ms (target %.0f ms) until the next "
      "check \n",
      d_then * 1e3, d_target_s * 1e3);
  return 0;
}
