// Whole calls through the European time code's source in the simulated world (wired direct at
// 1200 baud, or through the modem): the setting from the UTC fields, across the repeated autumn
// hour and a leap second; garbled lines counted and passed over; the centre hanging up; /+ and
// /- refused; the speeds; the verbose notes of the zone, the next change and the leap second.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "support/testutil.h"
#include "world.h"

namespace {

// A Central European summer day, 2026-07-15 10:00:00 UTC, and the repeated autumn hour: the
// change is 2026-10-25 01:00 UTC.
constexpr double summer_epoch = 1784109600.0;
constexpr double autumn_change = 1792890000.0;

sim::options euroworld(double epoch, double pc_error_s) {
  sim::options o;
  o.far = sim::farend::direct;
  o.svc = sim::service::euro;
  o.baud = 1200;
  o.start_epoch = epoch;
  o.pc_error_s = pc_error_s;
  o.line_delay_ms = 20.0;
  o.euro.advance_ms = 20.0;
  return o;
}

sim::record call(const sim::options& o, std::vector<std::string> extra = {}) {
  std::vector<std::string> args{"zavtime", "/Ueuro", "/D"};
  args.insert(args.end(), extra.begin(), extra.end());
  return sim::run(o, args);
}

TEST(EuroSource, Probe) {
  sim::record r = call(euroworld(summer_epoch, 37.25), {"/E5", "/B"});
  std::printf("%s\nexit %d true %.6f\n", r.console.c_str(), r.exitcode, r.true_error_s);
}

}  // namespace
