// After a good call: the history grows by the call, a jump in the rate restarts the fit, the
// fit's rate is applied when its bound is small enough, and the rate and the error ahead are
// said on the console and in the transcript.
#include <cmath>

#include "ground/clockrate.h"
#include "ground/console.h"
#include "ground/settings.h"
#include "ground/statefile.h"
#include "ground/transcript.h"
#include "rate/rate.h"
#include "rate/ratefit.h"
#include "rate/ratestate.h"

namespace {

constexpr double d_applybound = 5.0;  // ppm: a rate known to within this is applied
constexpr double d_maxrate = 500.0;   // ppm: the most the kernel's frequency can be moved
constexpr double d_horizon = 86400.0;

// This call as the history keeps it, with the correction in force now. Its time is the wall
// clock just set, so the intervals between calls are true ones.
ratecall thiscall(const callstate& cs) {
  ratecall c;
  c.l_at = wallsecs();
  c.d_before = cs.d_firsterror;
  c.d_left = std::isnan(cs.d_lasterror) ? 0.0 : cs.d_lasterror;
  c.d_applied = clockrate();
  return c;
}

// 1 when the interval up to c cannot give a rate: no call before it, a correction changed by
// someone else meanwhile (a reboot puts the kernel's back to 0), or a jump from the fit.
int startsafresh(const std::vector<ratecall>& calls, const ratecall& c) {
  if (calls.empty() || c.l_at <= calls.back().l_at) return 1;
  if (std::fabs(c.d_applied - calls.back().d_applied) > 0.001) {
    conprintf(
        " Clock rate correction was changed from %.3f to %.3f ppm since the last call: "
        "the rate is learnt afresh \n",
        calls.back().d_applied, c.d_applied);
    return 1;
  }
  const rateestimate e = fitrate(calls);
  const double d_dt = static_cast<double>(c.l_at - calls.back().l_at);
  const double d_sample = ratesample(calls.back(), c);
  if (!ratejumped(e, d_sample, d_dt)) return 0;
  conprintf(
      " Clock rate jumped from %.3f to %.3f ppm (a reboot, another machine, or the "
      "clock stepped by someone else): the rate is learnt afresh \n",
      e.d_ppm, d_sample);
  return 1;
}

// Applies the fit's rate, when it is known well enough and the clock is ours to steer; the
// correction in force afterwards.
double apply(const rateestimate& e, double d_now) {
  const double d_bound = ratebound(e);
  if (!(d_bound < d_applybound)) return d_now;
  const double d_want = std::fmax(-d_maxrate, std::fmin(d_maxrate, e.d_ppm));
  const char* c_who = nullptr;
  const int i_r = setclockrate(d_want, &c_who);
  if (i_r == 1) {
    conprintf(" Clock rate not applied: %s runs and owns the clock's frequency \n", c_who);
    transcript_note("rate not applied: %s owns the clock's frequency", c_who);
  }
  return i_r == 0 ? d_want : d_now;
}

// Says the rate found and applied and the error to expect over the next day.
void say(const rateestimate& e, double d_applied) {
  const double d_ahead = predictederror(e, d_horizon);
  if (e.i_samples == 0) {
    conprintf(" Clock rate: not known yet (learnt from the next call on) \n");
    transcript_note("rate: not known yet");
    return;
  }
  conprintf(" Clock rate: %+.3f ppm (+-%.3f), correction applied %+.3f ppm \n", e.d_ppm,
            ratebound(e), d_applied);
  conprintf(" Predicted error: within %.0f ms for the next 24 h \n", d_ahead * 1e3);
  transcript_note("rate %+.4f ppm +-%.4f, applied %+.4f ppm, within %.4f s for the next 24 h",
                  e.d_ppm, ratebound(e), d_applied, d_ahead);
}

}  // namespace

void ratenote(const callstate& cs) {
  if (std::isnan(cs.d_firsterror)) return;
  driftrecord d;
  loaddrift(d);  // a damaged one is set aside here, before this call's replaces it
  std::vector<ratecall> calls = loadhistory();
  ratecall c = thiscall(cs);
  c.i_restart = startsafresh(calls, c);
  calls.push_back(c);
  rateestimate e = fitrate(calls);
  if (e.i_samples > 0) {
    calls.back().d_applied = apply(e, c.d_applied);
    e.d_applied = calls.back().d_applied;
    savedrift({e.d_ppm, ratebound(e)});
  }
  savehistory(calls);
  say(e, calls.back().d_applied);
}
