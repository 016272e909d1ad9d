// A time source that the program has never seen, filled in by the test alone: its far end sends
// one marker a second ("sssss*": the seconds of day of the second that begins as the "*" arrives),
// and the initial setting and the convergence loop take it through the table, as they take the
// time unit. Nothing of the unit's protocol is sent.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <string>

#include "clock/setting.h"
#include "ground/clocksvc.h"
#include "ground/serialkit.h"
#include "ground/settings.h"
#include "support/simtest.h"
#include "timesource/timesource.h"
#include "world.h"

namespace {

constexpr double d_epoch = 1798000000.0;  // a whole second, 23 December 2026 (naive local)
const int64_t l_sod0 = static_cast<int64_t>(d_epoch) % ul_secsperday;

// The stream: from the first second on, the digits a tenth before each second, "*" on it.
support::script markerstream(int i_seconds) {
  support::script s;
  for (int k = 1; k <= i_seconds; ++k) {
    char c_digits[24];
    std::snprintf(c_digits, sizeof c_digits, "%05lld", static_cast<long long>(l_sod0 + k));
    s.push_back({k - 0.1, c_digits});
    s.push_back({static_cast<double>(k), "*"});
  }
  return s;
}

int i_markers = 0;  // markers the source has given in this run

dateresult date(sourcestate&, sourcedate& sd) {
  sd = {monotonicns(), 2026, 12, 23};
  return dateresult::good;
}

// Reads up to the next "*", stamped with the moment of its read.
markerresult nextmarker(sourcestate&, sample& m) {
  std::string digits;
  for (int i_polls = 0; i_polls < 3000; ++i_polls) {
    const int c = asigetc(thesettings().i_port);
    if (c == '*' && digits.size() == 5) {
      m.l_arrivalns = monotonicns();
      m.ul_second = static_cast<uint32_t>(std::atoi(digits.c_str()));
      ++i_markers;
      return markerresult::good;
    }
    if (c >= '0' && c <= '9') digits += static_cast<char>(c);
    if (c < 0) delay(1);
  }
  return markerresult::none;
}

// No state, no handshake, no delay (the stream has no echo), nothing between passes, no words.
const timesource streamsource = {.c_name = "stream", .date = date, .nextmarker = nextmarker};

TEST(NewSource, SetsTheClockThroughTheInitialSettingAndOneLoopPass) {
  for (double d_pcerror : {-75.3, 12.6}) {
    sim::options o = support::scripted(markerstream(20));
    o.start_epoch = d_epoch;
    o.pc_error_s = d_pcerror;
    callresult r_initial, r_loop;
    callstate cs;
    i_markers = 0;
    const sim::record r = sim::runfn(o,
                                     [&] {
                                       service stream(streamsource);
                                       r_initial = initialsetting(cs, stream, setter);
                                       r_loop = convergenceloop(cs, stream, setter);
                                     },
                                     {"zavtime", "/D", "/E1500"});
    SCOPED_TRACE("PC error " + std::to_string(d_pcerror) + " seed " + std::to_string(r.seed));
    EXPECT_FALSE(r_initial.ends());
    EXPECT_EQ(r_loop.how, callend::accuracy);
    EXPECT_EQ(cs.i_loopcount, 1);  // one pass, within /E: nothing more written
    EXPECT_EQ(i_markers, 2);
    EXPECT_EQ(r.sent, "");
    ASSERT_FALSE(r.writes.empty());
    EXPECT_LT(std::fabs(r.true_error_s), 1.5);
    // the pass measured the PC's true error: the residual printed, seconds, fast or slow
    const size_t u_at = r.console.find("Residual error is");
    ASSERT_NE(u_at, std::string::npos) << r.console;
    double d_residual = std::atof(r.console.c_str() + u_at + 17);
    if (r.console.find("slow", u_at) != std::string::npos) d_residual = -d_residual;
    EXPECT_NEAR(d_residual, r.true_error_s, 0.005) << r.console;
  }
}

}  // namespace
