// After the loop's last pass: the line's delay measured again, and the clock corrected with
// the new figure where it moved by more than the accuracy (a VoIP leg that changed its route).
#include "clock/delaycheck.h"

#include <cmath>

#include "clock/estimate.h"
#include "clock/setting.h"
#include "ground/clocksvc.h"
#include "ground/console.h"
#include "ground/settings.h"
#include "ground/transcript.h"

namespace {

constexpr int i_maxagain = 2;  // loops run again on a new figure, at most

// Verbose: the delay at the end beside the first, and the largest spread of one run.
void showdelays(const callstate& cs) {
  if (!thesettings().i_verbose) return;
  conprintf(" Loopdelay at the end %6.3f seconds (at the start %6.3f, one run's spread %.1f ms) \n",
            cs.d_lastdelay, cs.d_firstdelay, 1e3 * cs.d_delayspread);
}

// 1 when the loop's end r is to be checked: the accuracy reached, or a time-out after the
// estimate saw a change (the line's delay may have moved under it), where the service leaves
// the time to measure again.
int tocheck(const callstate& cs, callresult r) {
  if (r.how == callend::accuracy) return 1;
  return r.how == callend::timeout && cs.est.i_changes > 0 && cs.i_calllimit == 0;
}

}  // namespace

callresult checkdelayafter(callstate& cs, service& src, const consumer& use, callresult r) {
  const double d_tol = thesettings().d_tolerance;
  for (int i = 0; tocheck(cs, r); ++i) {
    const delayresult d = src.redelay();
    if (d.r.ends()) {
      conprintf(" The line's delay could not be measured again \n");
      return r;
    }
    if (!d.d.i_known) return r;
    const double d_before = cs.d_loopdelay;
    cs.d_lastdelay = d.d.d_loopdelay;
    if (!(cs.d_delayspread >= d.d.d_spread)) cs.d_delayspread = d.d.d_spread;
    showdelays(cs);
    transcript_note("loop delay again: %.4f s, was %.4f s", d.d.d_loopdelay, d_before);
    if (std::fabs(d.d.d_linedelay - cs.d_linedelay) <= d_tol) return r;
    if (i == i_maxagain) {
      conprintf(
          " Loopdelay still moves (now %6.3f seconds): the clock is not known within %5.3fs. \n",
          d.d.d_loopdelay, d_tol);
      return {callend::nodelay, 1};
    }
    conprintf(" Loopdelay moved from %6.3f to %6.3f seconds: correcting with the new figure \n",
              d_before, d.d.d_loopdelay);
    storedelay(cs, d.d);
    // the markers so far may straddle the move: the loop starts from markers on the new figure
    estimateafresh(cs.est);
    cs.t0 = monotonicns();  // the correction has the loop's time-out of its own
    r = convergenceloop(cs, src, use);
  }
  return r;
}
