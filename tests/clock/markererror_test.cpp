// The PC's error at the on-time marker: the marker reaches the PC one one-way delay after the
// unit sent it, so the true time at its arrival is the second group's time plus that delay
// (the loop delay: a character's start bit out to its stop bit in), less the unit's advance given
// with /M.
#include "clock/markererror.h"

#include <gtest/gtest.h>

#include <string>

#include "ground/clockconst.h"
#include "ground/settings.h"
#include "timesource/unit/unit.h"
#include "world.h"

namespace {

struct errorcase {
  const char* name;
  double pc_s;         // the PC's time of day at the marker's arrival, seconds
  uint32_t local;      // local seconds of day of the second group
  double loopdelay_s;  // as measured
  const char* marker;  // /M option, or "" for none
  double want_s;       // positive: the PC is fast
};

const errorcase cases[] = {
    {"on time", 43200.05375, 43200, 0.05375, "", 0.0},
    {"PC reads the unit's second: slow by the one-way delay", 43200.0, 43200, 0.05375, "",
     -0.05375},
    {"a longer line: the marker arrives later", 43200.05375, 43200, 0.15375, "", -0.1},
    {"PC fast", 43202.55375, 43200, 0.05375, "", 2.5},
    {"stop bit on the second, /M33", 43200.02075, 43200, 0.05375, "/M33", 0.0},
    {"a unit that runs late, /M-100", 43200.15375, 43200, 0.05375, "/M-100", 0.0},
    {"no reduction across midnight", 0.05375, 86399, 0.05375, "", -86399.0},
};

TEST(MarkerError, TheMarkerArrivesOneWayDelayAfterTheUnitSentIt) {
  for (const errorcase& c : cases) {
    std::vector<std::string> args{"zavtime", "/D"};
    if (c.marker[0] != '\0') args.push_back(c.marker);
    double got = 0;
    sim::runfn(
        sim::options{}, [&] { got = markererror(c.pc_s * gd_tickspersec, c.local, c.loopdelay_s); },
        args);
    EXPECT_NEAR(got, c.want_s, 1e-9) << c.name;
  }
}

}  // namespace
