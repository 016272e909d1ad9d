// Calls in the years after 2090 with each service, wired direct: the date shown and set is the
// service's own year (the unit's two digits read in the build's window, ACTS's from its MJD, the
// European code's four digits), and 2100 has no 29 February.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ground/calendar.h"
#include "support/testutil.h"
#include "world.h"

namespace {

struct yearcase {
  const char* name;
  sim::service svc;
  int year, month, day, hour, minute;  // the true start, UTC (the unit: its own local time)
  int32_t zone_s;                      // local time minus the service's (/-1 or the host's zone)
  double pc_error_s;                   // the PC's local time minus the true local time
  std::vector<std::string> shown;      // on the console, in this order
};

const char* const reached = " Time precision (   0.500) reached";

const yearcase cases[] = {
    {"unit 2091",
     sim::service::unit,
     2091,
     6,
     15,
     12,
     0,
     0,
     -5.5,
     {" PC Date is [15-06-2091] ", reached}},
    {"unit 2095, PC a day behind",
     sim::service::unit,
     2095,
     6,
     15,
     12,
     0,
     0,
     -86405.5,
     {" PC Date changed from  [14-06-2095]  to [15-06-2095] ", reached}},
    {"unit 2099",
     sim::service::unit,
     2099,
     12,
     31,
     12,
     0,
     0,
     -5.5,
     {" PC Date is [31-12-2099] ", reached}},
    {"unit 2100, the day before 1 March",
     sim::service::unit,
     2100,
     3,
     1,
     0,
     30,
     -3600,
     -5.5,
     {" PC Date is [28-02-2100] ", " PC time set to [23:30:", reached}},
    {"acts 2091",
     sim::service::acts,
     2091,
     6,
     15,
     12,
     0,
     0,
     -5.5,
     {" Got [2091-06-15 12:00:", " PC Date is [15-06-2091] ", reached}},
    {"acts 2095, PC a day behind",
     sim::service::acts,
     2095,
     6,
     15,
     12,
     0,
     0,
     -86405.5,
     {" PC Date changed from  [14-06-2095]  to [15-06-2095] ", reached}},
    {"acts 2099",
     sim::service::acts,
     2099,
     12,
     31,
     12,
     0,
     0,
     -5.5,
     {" PC Date is [31-12-2099] ", reached}},
    {"acts 2100, the day before 1 March",
     sim::service::acts,
     2100,
     3,
     1,
     0,
     30,
     -3600,
     -5.5,
     {" PC Date is [28-02-2100] ", " PC time set to [23:30:", reached}},
    {"euro 2091",
     sim::service::euro,
     2091,
     6,
     15,
     12,
     0,
     0,
     -5.5,
     {" PC Date is [15-06-2091] ", reached}},
    {"euro 2095, PC a day behind",
     sim::service::euro,
     2095,
     6,
     15,
     12,
     0,
     0,
     -86405.5,
     {" PC Date changed from  [14-06-2095]  to [15-06-2095] ", reached}},
    {"euro 2099",
     sim::service::euro,
     2099,
     12,
     31,
     12,
     0,
     0,
     -5.5,
     {" PC Date is [31-12-2099] ", reached}},
    {"euro 2100, the day before 1 March",
     sim::service::euro,
     2100,
     3,
     1,
     0,
     30,
     -3600,
     -5.5,
     {" PC Date is [28-02-2100] ", " PC time set to [23:30:", reached}},
};

sim::record call(const yearcase& c) {
  sim::options o;
  o.far = sim::farend::direct;
  o.svc = c.svc;
  o.line_jitter_ms = 1.0;
  o.start_epoch = static_cast<double>(calendar::days_from_civil(c.year, c.month, c.day)) * 86400 +
                  c.hour * 3600.0 + c.minute * 60.0;
  std::vector<std::string> args{"zavtime", "/D"};
  if (c.svc == sim::service::unit) {
    if (c.zone_s == -3600) args.push_back("/-1");
  } else {
    o.baud = 1200;
    o.local_offset_s = c.zone_s;
    o.euro.advance_ms = o.line_delay_ms;  // the centre's W makes up for the line's delay
    args.push_back(c.svc == sim::service::acts ? "/Uacts" : "/Ueuro");
  }
  o.pc_error_s = c.zone_s + c.pc_error_s;  // the PC keeps local time
  return sim::run(o, args);
}

TEST(Years, After2090EachServiceSetsItsOwnYear) {
  for (const yearcase& c : cases) {
    const sim::record r = call(c);
    SCOPED_TRACE(std::string(c.name) + " (seed " + std::to_string(r.seed) + ")\n" + r.console);
    EXPECT_EQ(r.exitcode, 0);
    EXPECT_TRUE(support::inorder(r.console, c.shown));
    EXPECT_EQ(r.console.find("-19"), std::string::npos);  // no date of the 1900s
    for (const sim::clockwrite& w : r.writes) {
      EXPECT_FALSE(w.refused) << "a write was refused";
      if (w.kind == sim::clockwrite::date) {
        EXPECT_EQ(w.d.year, c.year);
      }
    }
    EXPECT_NEAR(r.true_error_s, 0.0, 0.01);
  }
}

// A date beyond the years the PC clock holds (to 2099) is not claimed set: the call ends as one
// whose clock could not be written, the clock left alone.
TEST(Years, ADateBeyondThePcClocksYearsEndsTheCall) {
  yearcase c{"unit 2100, PC a day behind", sim::service::unit, 2100, 3, 1, 12, 0, 0, -86405.5, {}};
  const sim::record r = call(c);
  SCOPED_TRACE(r.console);
  EXPECT_EQ(r.exitcode, 1);
  EXPECT_TRUE(support::inorder(
      r.console, {" PC Date [01-03-2100] is beyond the years 1980 to 2099 that the PC clock holds ",
                  "Terminating -  Call duration"}));
  EXPECT_EQ(r.console.find("PC Date changed"), std::string::npos);
  EXPECT_TRUE(r.writes.empty());
  EXPECT_NE(r.log.find(" clockfail "), std::string::npos) << r.log;
}

}  // namespace
