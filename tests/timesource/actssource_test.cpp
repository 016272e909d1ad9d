// The ACTS table against scripted time lines at 1200 baud, each marker wholly received on a
// whole virtual second: the greeting skipped, every marker sent back, each marker stamped on the
// PC's clock at its arrival and naming its line's second, and the lines that fail a check (a
// line naming a wrong second, a garbled one) refused and counted while the lines after them are
// taken again.
#include "timesource/acts/actssource.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <ctime>
#include <string>
#include <vector>

#include "ground/callstate.h"
#include "ground/clockconst.h"
#include "support/simtest.h"
#include "support/testutil.h"
#include "world.h"

namespace {

constexpr double d_epoch = 1798000000.0;  // 2026-12-23 04:26:40 UTC
constexpr double d_chars = 10.0 / 1200;   // one character at 1200 baud, seconds

// The time line for UTC second l_secs (since 1970), ended by CR LF.
std::string timeline(int64_t l_secs, char c_mark = '#') {
  const time_t t = static_cast<time_t>(l_secs);
  tm u{};
  gmtime_r(&t, &u);
  char c[128];
  std::snprintf(c, sizeof c, "%05lld %02d-%02d-%02d %02d:%02d:%02d 00 0 +.0 020.0 UTC(NIST) %c\r\n",
                static_cast<long long>(l_secs / 86400 + 40587), u.tm_year % 100, u.tm_mon + 1,
                u.tm_mday, u.tm_hour, u.tm_min, u.tm_sec, c_mark);
  return c;
}

// Line k names second k of the run; its marker (character 50) is in the PC's buffer at k s.
support::script stream(int i_lines, int i_wrong, int i_garbled) {
  support::script s{{0.1, "\r\n? = HELP\r\nNational Institute of Standards and Technology\r\n"}};
  for (int k = 1; k <= i_lines; ++k) {
    std::string l = timeline(static_cast<int64_t>(d_epoch) + (k == i_wrong ? k + 3 : k));
    if (k == i_garbled) l[16] = 'x';
    s.push_back({k - 50 * d_chars, l});
  }
  return s;
}

TEST(ActsSource, MarkersStampedOnTheirSecondAndRefusedLinesCounted) {
  sim::options o = support::scripted(stream(14, 6, 10), {}, true);
  o.baud = 1200;
  o.start_epoch = d_epoch;
  std::vector<sample> got;
  std::vector<double> ticks;  // each arrival as the PC's tick count
  callresult r_hand, r_delay;
  const sim::record r = sim::runfn(o,
                                   [&] {
                                     service acts(actssource);
                                     r_hand = acts.handshake();
                                     r_delay = acts.delay().r;
                                     sample m;
                                     while (acts.nextmarker(m) == markerresult::good) {
                                       got.push_back(m);
                                       ticks.push_back(ticksatmono(m.l_arrivalns));
                                     }
                                   },
                                   {"zavtime", "/D", "/Uacts"});
  SCOPED_TRACE(r.console);
  EXPECT_FALSE(r_hand.ends());
  EXPECT_FALSE(r_delay.ends());
  EXPECT_TRUE(support::inorder(r.console, {" Got [2026-12-23 04:26:41 UTC] ", "# Calibrated",
                                           " ACTS line refused (not the next second): 1 so far ",
                                           " ACTS line refused (not digits): 2 so far "}));
  EXPECT_EQ(r.sent, std::string(14, '#'));  // every marker went back, nothing else

  // line 1 is the handshake's; line 2, the delay's '#', is the next marker too; 6 named a wrong
  // second, 10 is garbled
  const std::vector<int> want = {2, 3, 4, 5, 7, 8, 9, 11, 12, 13, 14};
  ASSERT_EQ(got.size(), want.size());
  for (size_t i = 0; i < want.size(); ++i) {
    const double d_true = std::fmod(d_epoch + want[i], ul_secsperday);
    EXPECT_EQ(got[i].ul_second, static_cast<uint32_t>(d_true)) << i;
    EXPECT_NEAR(ticks[i] / gd_tickspersec, d_true, 1e-4) << i;
    EXPECT_EQ(got[i].ul_daylength, 86400u);
  }
}

// A first line that names a wrong second: the lines after it follow one another, and they
// are taken from the second of them on.
TEST(ActsSource, AWrongFirstLineGivesWayToTheRun) {
  sim::options o = support::scripted(stream(8, 1, 0), {}, true);
  o.baud = 1200;
  o.start_epoch = d_epoch;
  std::vector<uint32_t> seconds;
  const sim::record r = sim::runfn(o,
                                   [&] {
                                     service acts(actssource);
                                     acts.handshake();
                                     sample m;
                                     while (acts.nextmarker(m) == markerresult::good)
                                       seconds.push_back(m.ul_second);
                                   },
                                   {"zavtime", "/D", "/Uacts"});
  const uint32_t s0 = static_cast<uint32_t>(std::fmod(d_epoch, ul_secsperday));
  EXPECT_EQ(seconds, (std::vector<uint32_t>{s0 + 3, s0 + 4, s0 + 5, s0 + 6, s0 + 7, s0 + 8}))
      << r.console;
}

}  // namespace
