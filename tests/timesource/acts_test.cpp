// Whole calls to NIST's ACTS in the simulated world, wired direct at 1200 baud: the greeting
// skipped, the markers returned and '#' awaited before the setting, garbled lines counted and
// passed over, the fallback to '*' and its 45 ms advance (and /M for it), a service that hangs
// up after a good pass, UTC against the host's zone, and a leap second at the month's end.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "support/testutil.h"
#include "world.h"

namespace {

constexpr double d_epoch = 1798000000.0;  // 2026-12-23 04:26:40 UTC

struct actscase {
  const char* name;
  std::vector<std::string> args;  // after "zavtime /D /Uacts"
  sim::actsopts acts;
  double delay_ms;
  int code;
  std::vector<std::string> shown;  // on the console, in this order
  std::vector<std::string> notshown;
  double trueerr_s;  // the PC's true error at the end, within 3 ms
};

sim::actsopts ignoring() {
  sim::actsopts a;
  a.ignore_echo = true;
  return a;
}

sim::actsopts garbling(int64_t every) {
  sim::actsopts a;
  a.garble_every = every;
  return a;
}

sim::actsopts hangingup(double after_s) {
  sim::actsopts a;
  a.hangup_after_s = after_s;
  return a;
}

sim::actsopts notices(int tt, int leap, int dut1) {
  sim::actsopts a;
  a.tt = tt;
  a.leap = leap;
  a.dut1_tenths = dut1;
  return a;
}

const char* const kCalibrated = "# Calibrated: advance  ";
const char* const kFallback =
    " No calibrated marker (#) within 10 s: going on with the service's 45 ms advance";

const actscase kCases[] = {
    {"GoodCallCalibratesThenSets",
     {"/E5", "/B"},
     {},
     20.0,
     0,
     {" Waiting for the ACTS time code ", " ACTS: TT 00 (US standard time), L 0 (no leap second",
      " Returning markers for the service to measure the line ", kCalibrated, " PC Date is [",
      " PC time set to [", " Time precision (   0.005) reached : "},
     {"refused", kFallback},
     0.0},
    {"GarbledLinesAreCountedAndPassedOver",
     {"/E5", "/B"},
     garbling(2),
     20.0,
     0,
     {" ACTS line refused (layout): 1 so far ", " ACTS line refused (layout): 2 so far ",
      " Time precision (   0.005) reached : "},
     {kFallback},
     0.0},
    {"UncalibratedFallsBackToTheDefaultAdvance",
     {"/E5", "/B"},
     ignoring(),
     20.0,
     0,
     {"****", kFallback, " PC time set to [", " Time precision (   0.005) reached : "},
     {"# Calibrated"},
     0.025},  // the marker arrives 45 - 20 ms early, and the PC is set that much fast
    {"UncalibratedWithTheMatchingMarkerAdvance",
     {"/E5", "/B", "/M25"},
     ignoring(),
     20.0,
     0,
     {kFallback, " Time precision (   0.005) reached : "},
     {},
     0.0},
    {"ServiceHangsUpAfterAGoodPass",  // wired, its going is silence: the loop times out
     {"/E0", "/B", "/T8"},
     hangingup(14.0),
     20.0,
     0,
     {kCalibrated, " PC is ", " Main Loop Timed Out"},
     {},
     NAN},                      // /E0 writes at every pass
    {"MeasuresWithoutWriting",  // /Q: five passes of the calibrated line, nothing set
     {"/Q"},
     {},
     20.0,
     2,
     {kCalibrated, " PC Date is [", " Median of 5 passes: PC is slow by  37.2"},
     {" PC time set to ["},
     -37.25},
    {"NoticesShown",
     {"/E5", "/B"},
     notices(57, 1, -3),
     20.0,
     0,
     {" ACTS: TT 57 (US change to daylight saving time this month), L 1 (a leap second is "
      "added at this month's end), DUT1 -0.3 s \n"},
     {},
     0.0},
    {"ServiceHangsUpBeforeTheTimeCode",
     {},
     hangingup(0.5),
     20.0,
     1,
     {" No ACTS time code came "},
     {" PC time set to ["},
     NAN},
};

void PrintTo(const actscase& c, std::ostream* os) { *os << c.name; }

class ActsCall : public ::testing::TestWithParam<actscase> {};

sim::options actsworld(uint64_t seed) {
  sim::options o;
  o.seed = seed;
  o.far = sim::farend::direct;
  o.svc = sim::service::acts;
  o.line_jitter_ms = 2.0;
  o.start_epoch = d_epoch;
  o.pc_error_s = -37.25;
  return o;
}

TEST_P(ActsCall, Runs) {
  const actscase& c = GetParam();
  for (uint64_t seed : {1, 2, 3}) {
    sim::options o = actsworld(seed);
    o.acts = c.acts;
    o.line_delay_ms = c.delay_ms;
    std::vector<std::string> args{"zavtime", "/D", "/Uacts"};
    args.insert(args.end(), c.args.begin(), c.args.end());
    const sim::record r = sim::run(o, args);
    SCOPED_TRACE("seed " + std::to_string(seed) + "\n" + r.console);
    EXPECT_EQ(r.exitcode, c.code);
    EXPECT_EQ(r.baud, 1200);
    EXPECT_TRUE(support::inorder(r.console, c.shown));
    for (const std::string& s : c.notshown) EXPECT_EQ(r.console.find(s), std::string::npos) << s;
    if (!std::isnan(c.trueerr_s)) {
      EXPECT_NEAR(r.true_error_s, c.trueerr_s, 0.003);
    }
    // every marker that arrived went back at once, and nothing else was sent
    EXPECT_EQ(r.sent.find_first_not_of("*#"), std::string::npos);
  }
}

INSTANTIATE_TEST_SUITE_P(Acts, ActsCall, ::testing::ValuesIn(kCases),
                         [](const auto& i) { return std::string(i.param.name); });

// ACTS sends UTC: the PC keeps the host's local time (the world's zone here), and a zone of the
// command line is refused before the port opens.
TEST(ActsZone, LocalTimeFromTheHostsZoneAndNoZoneOption) {
  sim::options o = actsworld(5);
  o.local_offset_s = 3600;
  const sim::record r = sim::run(o, {"zavtime", "/D", "/Uacts", "/E5", "/B"});
  SCOPED_TRACE(r.console);
  EXPECT_EQ(r.exitcode, 0);
  EXPECT_NE(r.console.find(" Got [2026-12-23 04:26:4"), std::string::npos);
  EXPECT_NE(r.console.find(" PC time set to [05:26:"), std::string::npos);
  EXPECT_NEAR(r.true_error_s, 0.0, 0.003);  // against the far end's clock plus the zone

  for (const char* zone : {"/+1", "/-2:30"}) {
    const sim::record z = sim::run(actsworld(5), {"zavtime", "/D", "/Uacts", zone});
    EXPECT_EQ(z.exitcode, 1) << zone;
    EXPECT_EQ(z.errors,
              "zavtime: the acts service sends UTC: the local time comes from the host's time "
              "zone, not /+ or /-\n");
    EXPECT_TRUE(z.asiopen.empty()) << zone;
  }
  // the unit keeps its zone options
  const sim::record u = sim::run(actsworld(5), {"zavtime", "/D", "/+1", "/Uunit", "/T1"});
  EXPECT_EQ(u.console.find("sends UTC"), std::string::npos);
}

// A second added at the end of the month: the midnight guard covers 23:59:60 as it covers
// midnight, and the clock set after it is right.
TEST(ActsLeap, TheGuardCoversTheAddedSecond) {
  sim::options o = actsworld(7);
  o.acts.leap = 1;
  o.start_epoch = 1798761600.0 - 10.0;  // 2026-12-31 23:59:50 UTC
  const sim::record r = sim::run(o, {"zavtime", "/D", "/Uacts", "/E5", "/B"});
  SCOPED_TRACE(r.console);
  EXPECT_EQ(r.exitcode, 0);
  EXPECT_TRUE(support::inorder(
      r.console, {"L 1 (a leap second is added at this month's end)", " 1 seconds before midnight",
                  "to [01-01-2027]", " Time precision (   0.005) reached : "}));
  EXPECT_NEAR(r.true_error_s, 0.0, 0.003);
}

}  // namespace
