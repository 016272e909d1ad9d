// Whole calls through the European time code's source in the simulated world (wired direct at
// 1200 baud unless a row says otherwise): the clock set from the UTC fields, across the repeated
// autumn hour and a leap second; garbled lines counted and passed over; the centre hanging up;
// /+ and /- refused; the speeds; the PC's own zone; /Q, /N, /T and the call log.
#include "timesource/euro/eurosource.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include "model_euro_format.h"
#include "support/simtest.h"
#include "support/testutil.h"
#include "world.h"

namespace {

// 2026-07-15 10:00:00 UTC (MESZ); the autumn change 2026-10-25 01:00 UTC; 2027-01-01 00:00 UTC.
constexpr double summer = 1784109600.0;
constexpr double autumn_change = 1792890000.0;
constexpr double new_year = 1798761600.0;

struct rowcase {
  const char* name;
  std::function<void(sim::options&)> world;  // changes from a direct 20 ms line, W 20 ms
  std::vector<std::string> args;             // after "zavtime /Ueuro"; "/D" unless a number
  int exitcode;
  std::vector<std::string> console;  // in this order
  double within_s;                   // |true error| at the end; 0: not checked
};

sim::options euroworld() {
  sim::options o;
  o.far = sim::farend::direct;
  o.svc = sim::service::euro;
  o.baud = 1200;
  o.start_epoch = summer;
  o.pc_error_s = 37.25;
  o.line_delay_ms = 20.0;
  o.line_jitter_ms = 1.0;
  o.euro.advance_ms = 20.0;
  return o;
}

sim::record call(const rowcase& c, uint64_t seed = 1) {
  sim::options o = euroworld();
  o.seed = seed;
  if (c.world) c.world(o);
  std::vector<std::string> args{"zavtime", "/Ueuro"};
  args.insert(args.end(), c.args.begin(), c.args.end());
  if (o.far == sim::farend::direct) args.push_back("/D");
  return sim::run(o, args);
}

const rowcase rows[] = {
    {"summer, /E5 /B",
     nullptr,
     {"/E5", "/B"},
     0,
     {" Zone MESZ (UTC+2:00), next change 25-10 at 03:00, DUT1 +0.0 s, advance 20.0 ms (assumed)",
      " PC Date is [15-07-2026]", " Time precision (   0.005) reached"},
     0.003},
    {"winter, the DOS time",
     [](sim::options& o) {
       o.start_epoch = new_year - 20 * 86400.0;
       o.pc_error_s = -3600.5;
     },
     {"/E30"},
     0,
     {" Zone MEZ (UTC+1:00), next change 28-03 at 02:00",
      " PC Date changed from  [11-12-2026]  to [12-12-2026]", " Time precision (   0.030) reached"},
     0.03},
    {"9600 baud",
     nullptr,
     {"/R9600", "/E5", "/B"},
     0,
     {" Time precision (   0.005) reached"},
     0.003},
    {"the repeated autumn hour: A then B, set from UTC",
     [](sim::options& o) { o.start_epoch = autumn_change - 8.0; },
     {"/E0", "/T12", "/B"},
     0,
     {" Zone MESZ (UTC+2:00), next change 25-10 at 03:00",
      " Zone MEZ (UTC+1:00), next change 28-03", " Main Loop Timed Out"},
     0.003},
    {"an inserted leap second, no guard (/W0): the loop takes the second back",
     [](sim::options& o) {
       o.start_epoch = new_year - 11.0;
       o.euro.leap = 1;
     },
     {"/W0", "/E0", "/T25", "/B"},
     0,
     // the second back: fast by 0.9999 or 1.0000 as the line's jitter falls, then within 3 ms
     {" Leap second announced: one inserted at the end of month 12", " PC time set to [23:59:5",
      " PC is fast by   ", " Main Loop Timed Out"},
     0.003},
    {"no setting from 23:59:59 or 23:59:60 before an inserted leap second (/W0)",
     [](sim::options& o) {
       o.start_epoch = new_year - 2.5;
       o.euro.leap = 1;
     },
     {"/W0", "/E5", "/B"},
     0,
     {" PC Date is [01-01-2027]", " PC time set to [00:00:01]",
      " Time precision (   0.005) reached"},
     0.003},
    {"a left-out leap second (/W0)",
     [](sim::options& o) {
       o.start_epoch = new_year - 12.0;
       o.euro.leap = 2;
     },
     {"/W0", "/E0", "/T25", "/B"},
     0,
     {" Leap second announced: one left out at the end of month 12", " PC is slow by   1.0",
      " Main Loop Timed Out"},
     0.003},
    {"a leap second inside the midnight guard: waited out",
     [](sim::options& o) {
       o.start_epoch = new_year - 10.0;
       o.euro.leap = 1;
     },
     {"/E5", "/B"},
     0,
     {" 1 seconds before midnight", " PC Date is [01-01-2027]", " PC time set to [00:00:0",
      " Time precision (   0.005) reached"},
     0.003},
    {"every third line garbled: counted, not used",
     [](sim::options& o) { o.euro.garble_every = 3; },
     {"/E0", "/T10", "/B"},
     0,
     {" Time code line not used (not_digit), 1 so far",
      " Time code line not used (not_digit), 2 so far", " Main Loop Timed Out"},
     0.003},
    // (its first line alone is enough for the first setting)
    {"the centre hangs up before its first line",
     [](sim::options& o) { o.euro.hangup_after_s = 0.2; },
     {},
     1,
     {" No good line of the European time code"},
     0},
    {"the centre hangs up in the loop",
     [](sim::options& o) { o.euro.hangup_after_s = 6.0; },
     {"/E0", "/T20", "/B"},
     0,
     {" PC time set to", " PC is fast by", " Main Loop Timed Out"},
     0.003},
    {"/+1 refused", nullptr, {"/+1"}, 1, {"zavtime: the euro service sends UTC"}, 0},
    {"/-0:30 refused", nullptr, {"/-0:30"}, 1, {"zavtime: the euro service sends UTC"}, 0},
    {"/R300 refused",
     nullptr,
     {"/R300"},
     1,
     {"zavtime: the euro service needs 1200 baud or more"},
     0},
    {"the PC's own zone (system clock at UTC+1)",
     [](sim::options& o) {
       o.local_offset_s = 3600;
       o.start_epoch = summer;
     },
     {"/E5", "/B"},
     0,
     {" PC time set to [11:00:0", " Time precision (   0.005) reached"},
     0.003},
    {"/Q measures, writes nothing",
     nullptr,
     {"/Q", "/E5"},
     2,
     {" Median of 5 passes: PC is fast by  37.2"},
     0},
};

TEST(EuroSource, WholeCalls) {
  for (const rowcase& c : rows) {
    const sim::record r = call(c);
    SCOPED_TRACE(std::string(c.name) + ", seed " + std::to_string(r.seed));
    EXPECT_EQ(r.exitcode, c.exitcode) << r.console;
    EXPECT_TRUE(support::inorder(r.console + r.errors, c.console)) << r.console;
    if (c.within_s > 0) {
      EXPECT_LE(std::fabs(r.true_error_s), c.within_s) << r.console;
    }
  }
}

// A measurement writes nothing; /N posts one sample a pass, each the marker's system time and the
// true time then (the PC 37.25 s fast).
TEST(EuroSource, MeasuringAndFeedingWriteNothing) {
  const rowcase q{"/Q", nullptr, {"/Q", "/E5"}, 2, {}, 0};
  sim::record r = call(q);
  EXPECT_TRUE(r.writes.empty());
  const rowcase n{"/N", nullptr, {"/N0", "/T6", "/E5"}, 2, {}, 0};
  r = call(n);
  EXPECT_TRUE(r.writes.empty());
  ASSERT_GE(r.samples.size(), 4u) << r.console;
  for (const sim::feedsample& s : r.samples) {
    EXPECT_NEAR(static_cast<double>(s.system_ns - s.true_ns) * 1e-9, 37.25, 0.003);
  }
}

// The call log: the direct line, no loop delay (the source measures none), the correction, the
// end word.
TEST(EuroSource, CallLogLine) {
  const rowcase c{"log", nullptr, {"/E5", "/B"}, 0, {}, 0};
  const sim::record r = call(c);
  const size_t nl = r.log.find('\n');
  ASSERT_NE(nl, std::string::npos) << r.log;
  const std::string line = r.log.substr(nl + 1);
  EXPECT_NE(line.find(" direct                      -   -37.2"), std::string::npos) << line;
  EXPECT_NE(line.find(" accuracy "), std::string::npos) << line;
}

// The marker of a line is the CR-LF change, whatever the kit's stamps of its first characters:
// lines whose characters come back to back, the change on the second; in one of them the first
// 30 characters are taken in one read when the 30th came and share its moment, in another every
// character is 1.5 ms late (a slower line), in a third the LF alone is taken 3 ms late: the
// first and the third stay on their second, the slower line's moves.
TEST(EuroSource, MarkerIsTheCrLfChangeWhateverTheFirstCharactersStamps) {
  const double day = 1797984000.0;  // 2026-12-23 00:00:00 UTC
  const double chr = 10.0 / 1200;
  support::script s;
  for (int n = 1; n <= 6; ++n) {
    const std::string line = sim::euro_line_text(static_cast<int64_t>(day) + 36000 + n, {});
    const double late = n == 6 ? 1.5e-3 : 0.0;
    for (size_t k = 0; k < line.size(); ++k) {
      // character k wholly received: the change (at n) plus the characters up to it, less the LF
      double at = n + static_cast<double>(k) * chr - 78 * chr + late;
      if (n == 4 && k < 30) at = n + 29 * chr - 78 * chr;  // read when the 30th came
      if (n == 5 && k == 79) at += 3e-3;                   // the LF alone taken late
      s.push_back({at, std::string(1, line[k])});
    }
  }
  sim::options o = support::scripted(s);
  o.start_epoch = day + 36000.0;
  std::vector<sample> got;
  std::vector<double> ticks;  // each arrival as the PC's tick count
  sim::runfn(o,
             [&] {
               service euro(eurosource);
               ASSERT_FALSE(euro.handshake().ends());
               sample m;
               while (got.size() < 6 && euro.nextmarker(m) == markerresult::good) {
                 got.push_back(m);
                 ticks.push_back(ticksatmono(m.l_arrivalns));
               }
             },
             {"zavtime", "/Ueuro", "/D"});
  ASSERT_EQ(got.size(), 6u);  // the first line too: the handshake keeps it
  for (size_t i = 0; i < got.size(); ++i) {
    const int n = static_cast<int>(i) + 1;
    SCOPED_TRACE("line " + std::to_string(n));
    EXPECT_EQ(got[i].ul_second, 36000u + n);
    EXPECT_EQ(got[i].how, arrivalestimate::envelope);  // every line came back to back
    const double late = n == 6 ? 1.5e-3 : 0.0;
    EXPECT_NEAR(ticks[i] / gd_tickspersec, 36000.0 + n + late, 20e-6);
  }
}

}  // namespace
