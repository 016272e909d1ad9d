// The time unit behind the time-source seam: its requests, their pacing and its hang-up.
#include "ground/clocksvc.h"
#include "ground/fullyear.h"
#include "link/dialogue.h"
#include "timesource/unit/unit.h"

namespace {

constexpr unsigned u_passpausems = 500;  // between the loop's time requests

// The date request; the rest of its reply is discarded before the time request that follows.
// The unit gives two digits of the year: fullyear's window gives the rest.
int unitdate(sourcedate& sd) {
  if (getthedate(sd.ul_askedat, sd.u_year, sd.u_month, sd.u_date) == 0) return 0;
  sd.u_year = fullyear(sd.u_year);
  flush();
  return 1;
}

// The time request; a message whose stamp was stale is asked for again, a few times at most.
int unittime(marker& m) {
  for (int i = 0;; ++i) {
    putout("T", 1);
    const int i_r = gettim(m.d_ticktime, m.ul_second);
    if (i_r != gettim_stale) return i_r;
    if (i == i_staleretries) return marker_none;
    flush();
  }
}

void unitafterpass() {
  flush();
  delay(u_passpausems);
}

// "HU" asks the unit to drop the line; the modem then reports the lost carrier.
int unithangup() {
  return putoutandwaitfor("HU", 1, 10, 2, "NO CARRIER", "3") == i_escaped ? -1 : 0;
}

}  // namespace

const timesource unitsource = {
    "unit", 300, 300, statuscheck, loopdelay, unitdate, unittime, unitafterpass, unithangup,
};
