// The tidy exit: the call-duration line, its 7-second allowance, the bracketing of the program's
// own clock changes, the 2000 ms wait, and the exit code handed through.
#include "driver/ending.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "ground/callstate.h"
#include "ground/clocksvc.h"
#include "ground/datespp.h"
#include "ground/duration.h"
#include "ground/serialkit.h"
#include "timesource/unit/unit.h"
#include "world.h"

namespace {

const char* const durationline =
    "\n Terminating -  Call duration was approximately %6.0f seconds\n\n";

std::string expectedline(double d_secs) {
  char c_buf[120];
  std::snprintf(c_buf, sizeof(c_buf), durationline, d_secs);
  return c_buf;
}

// Steps the DOS date by whole days without touching the time of day.
void movedate(int i_days) {
  dosdate d;
  getdosdate(&d);
  for (; i_days > 0; i_days--) stepdosdate(d, +1);
  for (; i_days < 0; i_days++) stepdosdate(d, -1);
  setdosdate(&d);
}

void moveticks(double d_secs) {
  double d_t = getticks() + d_secs * gd_tickspersec;
  if (d_t < 0) d_t += ul_ticksperday;
  setticks(static_cast<uint32_t>(d_t) % ul_ticksperday);
}

struct durationcase {
  const char* name;
  std::function<void()> change;  // a change of the PC clock made 5 s into the call
  bool bracketed;                // closed and reopened around the change
  double reported;               // the duration line's number
};

const durationcase durationcases[] = {
    {"no change", [] {}, true, 27},
    {"date three days on", [] { movedate(3); }, true, 27},
    {"date five days back", [] { movedate(-5); }, true, 27},
    {"ticks an hour back", [] { moveticks(-3600); }, true, 27},
    {"ticks six hours on", [] { moveticks(6 * 3600); }, true, 27},
    // the duration runs on the monotonic clock: a step of the PC clock never shows
    {"date three days on, unbracketed", [] { movedate(3); }, false, 27},
    {"ticks an hour back, unbracketed", [] { moveticks(-3600); }, false, 27},
};

TEST(Ending, DurationCountsRealTimeOnlyPlusSevenSeconds) {
  for (const durationcase& c : durationcases) {
    sim::options o;
    o.far = sim::farend::direct;
    double d_tidyat = 0;
    sim::record r = sim::runfn(o,
                               [&] {
                                 callstate cs;
                                 openstretch(cs);
                                 delay(5000);
                                 if (c.bracketed) closestretch(cs);
                                 c.change();
                                 if (c.bracketed) openstretch(cs);
                                 delay(15000);
                                 d_tidyat = sim::now_s();
                                 endcall(cs, unitsource, {callend::accuracy, 0});
                               },
                               {"zavtime", "/D", "/S"});
    SCOPED_TRACE(std::string(c.name) + " seed " + std::to_string(o.seed));
    EXPECT_EQ(r.exitcode, 0);
    EXPECT_EQ(r.console, expectedline(c.reported));
    EXPECT_EQ(r.sent, "");  // direct mode: no hang-up request
    EXPECT_NEAR(r.end_s - d_tidyat, 2.0, 0.05);
  }
}

TEST(Ending, HandsTheExitCodeThroughAndRightAlignsTheDuration) {
  sim::options o;
  o.far = sim::farend::direct;
  sim::record r = sim::runfn(o,
                             [] {
                               callstate cs;
                               cs.tstart = monotonicns() - int64_t{123456} * 1000000000;
                               endcall(cs, unitsource, {callend::nostatus, 1});
                             },
                             {"zavtime", "/D"});
  SCOPED_TRACE("seed " + std::to_string(o.seed));
  EXPECT_EQ(r.exitcode, 1);
  EXPECT_EQ(r.console, "\n Terminating -  Call duration was approximately 123463 seconds\n\n");
}

// The hang-up wait of the tidy exit: a line that never reports NO CARRIER is given up after
// more than 10 s, then the modem is asked with "ATH" whether DTR put it on hook, and without an
// OK within the guard time gets the guard-time escape and ATH ("+++", 1.2 s, up to 3 s for an OK
// that does not come); Esc during that wait ends the program at once with code 1 and no
// duration.
TEST(Ending, HangUpWaitEndsByTimeOutOrByEsc) {
  for (bool esc : {false, true}) {
    sim::options o;
    o.far = sim::farend::script;
    if (esc) o.keys = {{4.5, 27}};
    sim::record r = sim::runfn(o,
                               [] {
                                 callstate cs;
                                 openstretch(cs);
                                 endcall(cs, unitsource, {callend::accuracy, 0});
                               },
                               {"zavtime", "0123"});
    SCOPED_TRACE(std::string(esc ? "Esc" : "time-out") + " seed " + std::to_string(o.seed));
    EXPECT_EQ(r.sent, esc ? "HU\r" : "HU\rATH\r+++ATH\r");
    if (esc) {
      EXPECT_EQ(r.exitcode, 1);
      EXPECT_EQ(r.console, ">>>>>> \nUser Exit ");
      EXPECT_NEAR(r.end_s, 5.0, 0.1);
    } else {
      EXPECT_EQ(r.exitcode, 0);
      const double d_escape = 4 / 30.0 + 1.1 + 1.2 + 3.0;
      EXPECT_EQ(r.console, ">>>>>>>>>>>>" + expectedline(23));
      EXPECT_NEAR(r.end_s, 11.0 + d_escape + 2.0, 0.1);
    }
  }
}

}  // namespace
