// The time unit behind the time-source seam: its requests, their pacing and its hang-up.
#include "ground/clocksvc.h"
#include "ground/fullyear.h"
#include "link/dialogue.h"
#include "timesource/unit/unit.h"

namespace {

// The date request; the rest of its reply is discarded before the time request that follows.
// The unit gives two digits of the year: fullyear's window gives the rest.
dateresult unitdate(sourcestate&, sourcedate& sd) {
  const int i_r = getthedate(sd.l_askedns, sd.u_year, sd.u_month, sd.u_date);
  if (i_r == getthedate_gone) return dateresult::gone;
  if (i_r == 0) return dateresult::none;
  sd.u_year = fullyear(sd.u_year);
  drain();  // the reply's rest, if any, gone as soon as the line falls quiet
  return dateresult::good;
}

// The time request; a message whose stamp was stale is asked for again, a few times at most.
// The marker is stamped from the lower envelope of the message's characters at their spacing.
markerresult unittime(sourcestate&, sample& s) {
  s.how = arrivalestimate::envelope;
  for (int i = 0;; ++i) {
    discard();  // what waits is no part of the message asked for; the unit sends nothing unasked
    putout("T", 1);
    const int i_r = gettim(s.l_arrivalns, s.ul_second);
    if (i_r != gettim_stale) return static_cast<markerresult>(i_r);
    if (i == i_staleretries) return markerresult::stale;
    flush();
  }
}

callresult unithandshake(sourcestate&) { return statuscheck(); }

delayresult unitdelay(sourcestate&) { return loopdelay(); }

delayresult unitredelay(sourcestate&) { return measuredelay(0, 1); }

// The next request goes out at once: its message can then still come on the next second.
void unitafterpass(sourcestate&) { discard(); }

// "HU" asks the unit to drop the line; the modem then reports the lost carrier.
int unithangup() {
  return putoutandwaitfor("HU", 1, 10, 2, "NO CARRIER", "3") == i_escaped ? -1 : 0;
}

}  // namespace

// The unit keeps nothing between its requests: no state of its own.
const timesource unitsource = {
    .c_name = "unit",
    .i_defaultbaud = 300,
    .i_minbaud = 300,
    .handshake = unithandshake,
    .delay = unitdelay,
    .redelay = unitredelay,
    .date = unitdate,
    .nextmarker = unittime,
    .afterpass = unitafterpass,
    .hangup = unithangup,
};
