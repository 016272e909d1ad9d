// The time unit behind the time-source seam: its requests, their pacing and its hang-up.
#include "ground/clocksvc.h"
#include "link/dialogue.h"
#include "timesource/unit/unit.h"

namespace {

constexpr unsigned u_passpausems = 500;  // between the loop's time requests

// The date request; the rest of its reply is discarded before the time request that follows.
int unitdate(sourcedate& sd) {
  if (getthedate(sd.ul_askedat, sd.u_year, sd.u_month, sd.u_date) == 0) return 0;
  flush();
  return 1;
}

int unittime(marker& m) {
  putout("T", 1);
  return gettim(m.d_ticktime, m.ul_second);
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
