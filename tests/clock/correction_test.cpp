// The initial correction as shown and as the call log's Corr column gives it: the whole change
// of the clock, the days of a date set with it included, also when the PC and the source lie on
// either side of a midnight.
#include <gtest/gtest.h>

#include <sstream>
#include <string>

#include "support/testutil.h"
#include "world.h"

namespace {

// 23 December 2026 (naive local); the initial setting reads the unit about 17.4 s after a start.
constexpr double day0 = 1797984000.0;
double at(int h, int m, double s) { return day0 + h * 3600.0 + m * 60.0 + s; }

struct corrcase {
  const char* name;
  double start;       // true local time at the start
  double pc_error_s;  // the PC's clock minus true time
  const char* shown;  // the correction printed after " Initial correction " (null: none)
  const char* corr;   // the start of the Corr column (positive: the clock moved forward)
};

const corrcase cases[] = {
    {"PC seconds slow", at(12, 0, 0), -5.2505, "+00:00:05.2", "+5.2"},
    {"PC 5 days 5.8 h behind", at(12, 0, 0), -(5 * 86400 + 20893.4425), "+5d 05:48:13.4",
     "+452893.4"},
    {"PC a day behind by a second more", at(12, 0, 0), -(86400 + 1.2505), "+1d 00:00:01.2",
     "+86401.2"},
    // within the accuracy but for its date: only the date is set
    {"PC a day behind by a quarter second more", at(12, 0, 0), -(86400 + 0.2505), nullptr,
     "+86400.000"},
    {"PC 2 days ahead", at(12, 0, 0), 2 * 86400 + 5.2505, "-2d 00:00:05.2", "-172805.2"},
    // the PC past its midnight, the source before it: the date goes back a day, the time on
    {"PC a minute fast past its midnight", at(23, 59, 0), 60.2505, "-00:01:00.2", "-60.2"},
    // the PC before its midnight, the source past it: the date goes on a day, the time back
    {"PC a minute slow before its midnight", at(0, 0, 13), -60.2505, "+00:01:00.2", "+60.2"},
};

TEST(InitialCorrection, ShownAndLoggedWithItsDays) {
  for (const corrcase& c : cases) {
    sim::options o;
    o.start_epoch = c.start;
    o.pc_error_s = c.pc_error_s;
    const sim::record r = sim::run(o, {"zavtime", "5551234"});
    SCOPED_TRACE(std::string(c.name) + " (seed " + std::to_string(r.seed) + ")\n" + r.console +
                 r.log);
    EXPECT_EQ(r.exitcode, 0);
    if (c.shown != nullptr) {
      EXPECT_TRUE(support::inorder(
          r.console, {" PC time set to [", std::string(" Initial correction ") + c.shown}));
    } else {
      EXPECT_TRUE(support::inorder(r.console, {" PC Date changed from ", " Time precision ("}));
    }
    // the log's line: Date Time Number Delay(s) Corr(s) ...
    const size_t line = r.log.find('\n') + 1;
    std::istringstream fields(r.log.substr(line));
    std::string date, time, number, delay, corr;
    fields >> date >> time >> number >> delay >> corr;
    EXPECT_EQ(corr.rfind(c.corr, 0), 0u) << corr;
    EXPECT_NEAR(r.true_error_s, 0.0, 0.3);
  }
}

}  // namespace
