// Setting and trimming the clock right across midnight with /W0: a pass whose two sides lie on
// different days, a count of a day or more carried into the next day, and the loop's date step
// while the PC's own clock is still before its midnight.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <string>

#include "clock/setting.h"
#include "ground/callstate.h"
#include "ground/clocksvc.h"
#include "support/phase.h"
#include "support/simtest.h"
#include "support/testutil.h"
#include "world.h"

namespace {

using support::datetext;

constexpr double day0 = 1797984000.0;  // 23 December 2026, 00:00:00 (naive local)
double at(int h, int m, double s) { return day0 + h * 3600.0 + m * 60.0 + s; }

// Runs that set the clock and trim it right across midnight with /W0: the PC slow or fast
// by up to a second and a half, the DOS time or the tick count written. A pass whose two
// sides lie on different days is measured within half a day, and a count of a day or more is
// written as the next day's: no write is refused and the PC ends on the right date and time.
TEST(Midnight, SetAndTrimAcrossMidnight) {
  int n = 0;
  for (const char* c_b : {"", "/B"}) {  // "": an empty argument, no option
    for (double d_err : {-1.5, -0.4, 0.3, 1.6}) {
      for (double d_before = 22.0; d_before > 14.0; d_before -= 0.5) {
        sim::options o;
        o.seed = static_cast<uint64_t>(++n);
        o.line_jitter_ms = 2.0;
        o.start_epoch = at(24, 0, 0) - d_before;
        o.pc_error_s = d_err;
        const sim::record r = sim::run(o, {"zavtime", "/W0", "/E0", "/T6", c_b, "5551234"});
        SCOPED_TRACE(std::string(c_b) + " PC error " + std::to_string(d_err) + " start " +
                     std::to_string(d_before) + " s before midnight, seed " +
                     std::to_string(r.seed));
        EXPECT_EQ(r.exitcode, 0);
        EXPECT_LT(std::fabs(r.true_error_s), 0.2) << r.console;
        for (const sim::clockwrite& w : r.writes) {
          EXPECT_FALSE(w.refused);
          if (w.kind == sim::clockwrite::ticks) {
            EXPECT_LT(w.tickvalue, ul_ticksperday);
          }
        }
      }
    }
  }
}

// The loop on its own, entered with the PC slow by half a second just before its own midnight:
// corrections that carry the tick count past a day are written as the next day's.
TEST(Midnight, LoopCarriesASlowPcPastItsMidnight) {
  int n_wrapped = 0;
  for (const char* c_b : {"", "/B"}) {
    for (double d_before = 3.0; d_before > 0.0; d_before -= 0.02) {
      sim::options o;
      o.seed = 100 + static_cast<uint64_t>(d_before * 10);
      o.far = sim::farend::direct;
      o.start_epoch = at(24, 0, 0) - d_before;
      o.pc_error_s = -0.5;
      const sim::record r = sim::runfn(o,
                                       [] {
                                         callstate cs;
                                         cs.d_loopdelay = 0.05325;
                                         cs.d_linedelay = cs.d_loopdelay;
                                         cs.ul_localtime = 86390;
                                         cs.s_d = {2026, 12, 23};
                                         cs.d_retardreqd = -0.5;
                                         cs.t0 = monotonicns();
                                         cs.tstart = cs.t0;
                                         service unit(unitsource);
                                         support::asdriver(cs, convergenceloop(cs, unit, setter));
                                       },
                                       {"zavtime", "/D", "/W0", "/E0", "/T3", c_b});
      SCOPED_TRACE(std::string(c_b) + " start " + std::to_string(d_before) +
                   " s before midnight, seed " + std::to_string(r.seed));
      EXPECT_EQ(r.exitcode, 0);
      EXPECT_LT(std::fabs(r.true_error_s), 0.2) << r.console;
      const std::optional<double> d_duration = support::callduration(r.console);
      ASSERT_TRUE(d_duration);
      EXPECT_NEAR(*d_duration, r.end_s - 2.0 + 7.0, 3.0);
      for (size_t i = 0; i < r.writes.size(); ++i) {
        const sim::clockwrite& w = r.writes[i];
        EXPECT_FALSE(w.refused);
        // a small count written while the PC's date is still the old one: the carried write
        if (i + 1 < r.writes.size() && w.kind != sim::clockwrite::date &&
            r.writes[i + 1].kind == sim::clockwrite::date && r.writes[i + 1].at_s - w.at_s < 1e-3) {
          ++n_wrapped;
          EXPECT_EQ(datetext(r.writes[i + 1].d), "24-12-2026");
        }
      }
    }
  }
  EXPECT_GT(n_wrapped, 0);  // the case was met
}

}  // namespace
