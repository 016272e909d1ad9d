// Whole runs of the clock setting in the simulated world, as a table: the PC's error and
// drift, options, the source's time of day near midnight, keys and faults of the time
// unit; each row checks console text, exit code, the clock writes and the PC's true error.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <optional>
#include <regex>
#include <string>
#include <vector>

#include "ground/clocksvc.h"
#include "support/simtest.h"
#include "support/testutil.h"
#include "support/toinitial.h"
#include "world.h"

namespace {

using support::count;
using support::datetext;

// The world starts on 23 December 2026; at(h, m, s) is a start time on that day (naive local).
constexpr double day0 = 1797984000.0;
constexpr double day_s = ul_secsperday;
double at(int h, int m, double s) { return day0 + h * 3600.0 + m * 60.0 + s; }

using support::toinitial;

struct scenario {
  const char* name;
  std::vector<std::string> args;             // after the program's name
  std::function<void(sim::options&)> world;  // changes from the default world
  int exitcode;
  std::vector<std::string> shown;                 // texts the console must hold, in this order
  std::vector<std::string> notshown;              // texts it must not hold
  const char* writes;                             // the clock writes as a pattern: T ticks, H DOS
                                                  // time, D date (regular expression)
  double maxerror_s;                              // bound of |true error| at the end; <0: none
  std::function<void(const sim::record&)> check;  // anything else
};

std::string writesig(const sim::record& r) {
  std::string s;
  for (const sim::clockwrite& w : r.writes) {
    s += w.kind == sim::clockwrite::ticks ? 'T' : w.kind == sim::clockwrite::time ? 'H' : 'D';
  }
  return s;
}

// The last date written, or "" when none was.
std::string lastdate(const sim::record& r) {
  std::string s;
  for (const sim::clockwrite& w : r.writes) {
    if (w.kind == sim::clockwrite::date) s = datetext(w.d);
  }
  return s;
}

void runscenario(const scenario& sc, uint64_t seed) {
  sim::options o;
  o.seed = seed;
  o.line_jitter_ms = 2.0;
  if (sc.world) sc.world(o);
  std::vector<std::string> args{"zavtime"};
  args.insert(args.end(), sc.args.begin(), sc.args.end());
  bool hasnumber = false;
  for (const std::string& a : sc.args) hasnumber = hasnumber || a[0] != '/';
  if (!hasnumber && o.far == sim::farend::modem) args.push_back("5551234");
  const sim::record r = sim::run(o, args);

  SCOPED_TRACE(std::string(sc.name) + " (seed " + std::to_string(r.seed) + ")");
  if (std::getenv("ZAV_SHOW")) std::printf("%s\n%s\n", sc.name, r.console.c_str());
  EXPECT_EQ(r.exitcode, sc.exitcode);
  EXPECT_TRUE(support::inorder(r.console, sc.shown)) << "\n" << r.console;
  for (const std::string& s : sc.notshown) {
    EXPECT_EQ(r.console.find(s), std::string::npos) << "unexpected: [" << s << "]\n" << r.console;
  }
  EXPECT_TRUE(std::regex_match(writesig(r), std::regex(sc.writes)))
      << "writes " << writesig(r) << ", expected " << sc.writes;
  if (sc.maxerror_s >= 0) {
    EXPECT_LT(std::fabs(r.true_error_s), sc.maxerror_s);
  }
  for (const sim::clockwrite& w : r.writes) EXPECT_FALSE(w.refused) << "a write was refused";
  if (sc.check) sc.check(r);
}

// A run whose clock write failed: the reason on stderr, the call hung up, the log's end.
void clockfailed(const sim::record& r) {
  EXPECT_EQ(count(r.errors, "cannot set the PC clock"), 1u) << r.errors;
  EXPECT_EQ(r.sent.substr(r.sent.size() - 3), "HU\r");
  EXPECT_NE(r.log.find(" clockfail "), std::string::npos) << r.log;
  EXPECT_TRUE(r.writes.back().failed);
}

// An unattended loop without a good pass: ended by its time-out, measured from the loop's entry
// just after the first setting (the writes), more than 10 s and not much more.
void unattendedend(const sim::record& r) {
  EXPECT_NE(r.log.find(" nopass "), std::string::npos) << r.log;
  const double d_loop = r.end_s - 2.0 - r.writes.back().at_s;
  EXPECT_GT(d_loop, 10.0);
  EXPECT_LT(d_loop, 10.0 + 1 + 8 + 1);  // a last pass of up to 7 s's capture, flush and pause
}

const char* const set = " PC time set to [";
const char* const reached = " Time precision (   0.500) reached :  Residual error is ";
const char* const first = "(HT)";      // the first setting: DOS time, then tick count
const char* const loopdos = "(HT)H*";  // ... then the loop's DOS time writes
const char* const datefirst = "D(HT)H*";

const scenario scenarios[] = {
    {"PC slow by seconds",
     {},
     [](sim::options& o) { o.pc_error_s = -5.25; },
     0,
     {" PC Date is [23-12-2026] \n", set, " Initial correction +00:00:05.2", " PC is ", reached},
     {},
     loopdos,
     0.6,
     nullptr},
    {"PC fast by seconds",
     {},
     [](sim::options& o) { o.pc_error_s = 5.25; },
     0,
     {set, " Initial correction -00:00:05.2", reached},
     {},
     loopdos,
     0.6,
     nullptr},
    {"PC slow by hours",
     {},
     [](sim::options& o) { o.pc_error_s = -3 * 3600 - 0.25; },
     0,
     {set, " Initial correction +03:00:00.2", reached},
     {},
     loopdos,
     0.6,
     nullptr},
    {"PC fast by hours",
     {},
     [](sim::options& o) { o.pc_error_s = 3 * 3600 + 0.25; },
     0,
     {set, " Initial correction -03:00:00.2", reached},
     {},
     loopdos,
     0.6,
     nullptr},
    {"PC slow by days",
     {},
     [](sim::options& o) { o.pc_error_s = -2 * day_s - 10.25; },
     0,
     {" PC Date changed from  [21-12-2026]  to [23-12-2026] \n", set,
      " Initial correction +2d 00:00:10.2", reached},
     {},
     datefirst,
     0.6,
     nullptr},
    {"PC fast by days",
     {},
     [](sim::options& o) { o.pc_error_s = 3 * day_s + 2.25; },
     0,
     {" PC Date changed from  [26-12-2026]  to [23-12-2026] \n", set,
      " Initial correction -3d 00:00:02.2", reached},
     {},
     datefirst,
     0.6,
     nullptr},
    {"already within 0.5 s, fast",
     {},
     [](sim::options& o) { o.pc_error_s = 0.2; },
     0,
     {" PC Date is [23-12-2026] \n PC Time is [", reached, " secs.  fast \n"},
     {set, "Entering loop"},
     "",
     0.25,
     nullptr},
    {"already within 0.5 s, slow",
     {},
     [](sim::options& o) { o.pc_error_s = -0.35; },
     0,
     {" PC Time is [", reached, " secs.  slow \n"},
     {set},
     "",
     0.4,
     nullptr},
    {"drifting PC",
     {},
     [](sim::options& o) {
       o.pc_error_s = -20;
       o.pc_drift_ppm = 60;
     },
     0,
     {set, reached},
     {},
     loopdos,
     0.6,
     nullptr},
    {"/E30",
     {"/E30"},
     [](sim::options& o) {
       o.pc_error_s = 7;
       o.pc_drift_ppm = 20000;  // 20 ms a second: the first pass finds it tens of ms fast
     },
     0,
     {"accuracy of 0.030s.", " Time precision (   0.030) reached : "},
     {},
     "(HT)H+",
     0.15,
     nullptr},
    {"/B writes the tick count in the loop",
     {"/B", "/E30"},
     [](sim::options& o) {
       o.pc_error_s = -7;
       o.pc_drift_ppm = 20000;  // 20 ms a second: the first pass finds it tens of ms fast
     },
     0,
     {" Time precision (   0.030) reached : "},
     {},
     "(HT)T+",
     0.15,
     nullptr},
    {"short output",
     {"/S"},
     [](sim::options& o) { o.pc_error_s = -5.25; },
     0,
     {set, " Initial correction +00:00:05.2", reached},
     {"PC is fast by", "PC is slow by", "Entering loop", "Loopdelay"},
     loopdos,
     0.6,
     nullptr},
    {"/+1: the date carried to the next day",
     {"/+1"},
     [](sim::options& o) {
       o.start_epoch = at(23, 30, 0);
       o.pc_error_s = 3600 - day_s - 4.25;  // local time of day, but a day behind
     },
     0,
     {" PC Date changed from  [23-12-2026]  to [24-12-2026] \n", set + std::string("00:30:"),
      " Initial correction +1d 00:00:04.2", reached},
     {},
     datefirst,
     0.6,
     nullptr},
    {"/-1:30: the date carried to the day before",
     {"/-1:30"},
     [](sim::options& o) {
       o.start_epoch = at(24, 10, 0);
       o.pc_error_s = -0.25;
     },
     0,
     {" PC Date changed from  [24-12-2026]  to [23-12-2026] \n", set + std::string("22:40:"),
      " Initial correction -01:29:59.7", reached},  // the date goes back, the time on: net
     {},
     datefirst,
     0.6,
     nullptr},
    {"/+1 with the source at 23:00: local midnight, the new day's count written",
     {"/+1", "/W0"},
     [](sim::options& o) {
       o.start_epoch = at(22, 59, 59.6) - toinitial(o);
       o.pc_error_s = 3;
     },
     0,
     {" PC Date changed from  [23-12-2026]  to [24-12-2026] \n", set + std::string("00:00:00]")},
     {},
     datefirst,
     0.6,
     [](const sim::record& r) { EXPECT_LT(r.writes[2].tickvalue, 18u); }},
    {"source at 23:59:50 waits for midnight",
     {},
     [](sim::options& o) {
       o.start_epoch = at(23, 59, 50) - toinitial(o);
       o.pc_error_s = 3.25;
     },
     0,
     {" seconds before midnight \n", " PC Date is [24-12-2026] \n", set + std::string("00:00:0"),
      " Initial correction -00:00:03.2", reached},
     {},
     loopdos,
     0.6,
     [](const sim::record& r) { EXPECT_GE(count(r.sent, "D\r"), 5u); }},
    {"source at 23:59:50 with /A",
     {"/A"},
     [](sim::options& o) { o.start_epoch = at(23, 59, 50) - toinitial(o); },
     1,
     {" Too close before midnight on time source  Time Source is [23:59:5", "] \n",
      "Terminating -  Call duration"},
     {set, " seconds before midnight"},
     "",
     -1,
     [](const sim::record& r) { EXPECT_EQ(r.sent.substr(r.sent.size() - 3), "HU\r"); }},
    {"local time at 23:59:50 with /A",
     {"/A", "/+1"},
     [](sim::options& o) { o.start_epoch = at(22, 59, 50) - toinitial(o); },
     1,
     {" Too close before midnight on time setting  Time to be Set is [23:59:5"},
     {set},
     "",
     -1,
     nullptr},
    {"Esc while waiting for midnight",
     {},
     [](sim::options& o) {
       o.start_epoch = at(23, 59, 50) - toinitial(o);
       o.keys = {{toinitial(o) + 1, 'x'}, {toinitial(o) + 4, 27}};
     },
     1,
     {" seconds before midnight \n", " User Terminating Program \n",
      "Terminating -  Call duration"},
     {set},
     "",
     -1,
     nullptr},
    {"PC near its own midnight moved to 00:00:15",
     {},
     [](sim::options& o) {
       o.start_epoch = at(12, 0, 0);
       o.pc_error_s = 12 * 3600 - 10 - toinitial(o) + 0.3;  // the PC reads 23:59:50 then
     },
     0,
     {" PC Date is [23-12-2026] \n", set + std::string("12:00:"), reached},
     {" seconds before midnight"},
     "T(HT)H*",
     0.6,
     [](const sim::record& r) { EXPECT_EQ(r.writes[0].tickvalue, 273u); }},
    {"/W0: no guard acts before midnight",
     {"/W0"},
     [](sim::options& o) {
       o.start_epoch = at(23, 59, 53) - toinitial(o);
       o.pc_error_s = -2;
     },
     0,
     {set + std::string("23:59:5"), reached},
     {" seconds before midnight"},
     "(HT)H*D?H*",
     0.6,
     nullptr},
    {"/W0: a setting in the day's last second, the date carried into the next day",
     {"/W0"},
     [](sim::options& o) {
       o.start_epoch = at(23, 59, 59.5) - toinitial(o) - 0.8;
       o.pc_error_s = 2;
     },
     0,
     {" PC Date changed from  [24-12-2026]  to [23-12-2026] \n", set + std::string("23:59:59]"),
      reached},
     {},
     "D(HT)D?H*",
     0.6,
     [](const sim::record& r) {
       EXPECT_GT(r.writes[2].tickvalue, ul_ticksperday - 19);  // the day's last second
       EXPECT_EQ(lastdate(r), "24-12-2026");
     }},
    {"date request before, time message after the source's midnight",
     {"/W0"},
     [](sim::options& o) {
       o.start_epoch = at(23, 59, 59.5) - toinitial(o);
       o.pc_error_s = 2;
     },
     0,
     {" PC Date is [24-12-2026] \n", set + std::string("00:00:0"), reached},
     {"23-12-2026"},
     loopdos,
     0.6,
     [](const sim::record& r) {
       const size_t t = r.sent.find("T\r", r.sent.find("D\r"));  // the first time request
       EXPECT_EQ(count(r.sent.substr(0, r.sent.find("T\r", t + 1)), "D\r"), 2u);
     }},
    {"the loop steps the date at the source's midnight",
     {"/E0", "/T60"},
     [](sim::options& o) { o.start_epoch = at(23, 59, 20) - toinitial(o); },
     0,
     {" PC Date is [23-12-2026] \n", set + std::string("23:59:"), " Main Loop Timed Out\n "},
     {},
     "(HT)H+DH+",
     0.2,
     [](const sim::record& r) { EXPECT_EQ(lastdate(r), "24-12-2026"); }},
    {"loop time-out after good passes",
     {"/E0", "/T20"},
     [](sim::options& o) { o.pc_error_s = 4; },
     0,
     {set, " Main Loop Timed Out\n ", "Terminating -  Call duration"},
     {"Time precision"},
     "(HT)H+",
     0.2,
     [](const sim::record& r) {
       // armed by the first good pass, some 20 s after the first setting
       EXPECT_GT(r.writes.back().at_s - r.writes[1].at_s, 19.0);
       EXPECT_LT(r.writes.back().at_s - r.writes[1].at_s, 24.0);
     }},
    {"loop time-out after a failed pass",
     {"/E0", "/T10"},
     [](sim::options& o) {
       o.pc_error_s = 4;
       o.unit.time_fault = {sim::faultkind::garbled, 2};  // the loop's first pass
     },
     0,
     {set, " PC is fast by", " Main Loop Timed Out\n "},
     {"Unable to get Time"},
     "(HT)H+",
     0.2,
     [](const sim::record& r) {
       EXPECT_EQ(count(r.console, " PC is "), writesig(r).size() - 2);  // one write a good pass
     }},
    {"every loop pass fails: no time-out, Esc ends",
     {"/T10"},
     [](sim::options& o) {
       o.pc_error_s = -6.25;
       o.unit.time_fault = {sim::faultkind::garbled, 2, true};
       o.keys = {{120, 27}};
     },
     0,
     {set, " Initial correction +00:00:06.2", " User Exit \n Residual error is     6.2",
      " secs. slow \n"},
     {" Main Loop Timed Out", " PC is "},
     first,
     1.0,
     [](const sim::record& r) { EXPECT_GT(r.end_s, 120.0); }},
    {"Esc after good passes",
     {"/E0"},
     [](sim::options& o) {
       o.pc_error_s = 6;
       o.keys = {{35, 27}};
     },
     0,
     {set, " PC is ", " User Exit \n Residual error is     0.0"},
     {" Main Loop Timed Out"},
     "(HT)H+",
     0.2,
     [](const sim::record& r) { EXPECT_LT(r.end_s, 45.0); }},
    {"date reply 940302: 2 March 2094",
     {},
     [](sim::options& o) { o.unit.date_reply = "940302"; },
     0,
     {" PC Date changed from  [23-12-2026]  to [02-03-2094] \n", reached},
     {},
     "D(HT)?H*",
     -1,
     nullptr},
    {"a date reply of eight characters is read to seven",
     {},
     [](sim::options& o) { o.unit.date_reply = "9403021X"; },
     0,
     {" PC Date changed from  [23-12-2026]  to [02-03-2094] \n"},
     {},
     "D(HT)?H*",
     -1,
     nullptr},
    {"no date reply",
     {},
     [](sim::options& o) { o.unit.date_silent = true; },
     1,
     {" Timed out getting information \n", "Terminating -  Call duration"},
     {set},
     "",
     -1,
     nullptr},
    {"a date reply with a letter is no date",
     {},
     [](sim::options& o) { o.unit.date_reply = "94A302"; },
     1,
     {" Timed out getting information \n"},
     {"PC Date"},
     "",
     -1,
     nullptr},
    {"a date reply with month 13 is no date",
     {},
     [](sim::options& o) { o.unit.date_reply = "941302"; },
     1,
     {" Timed out getting information \n"},
     {"PC Date"},
     "",
     -1,
     nullptr},
    {"a short date reply is no date",
     {},
     [](sim::options& o) { o.unit.date_reply = "9403"; },
     1,
     {" Timed out getting information \n"},
     {"PC Date"},
     "",
     -1,
     nullptr},
    {"day 0 is no date",
     {},
     [](sim::options& o) { o.unit.date_reply = "940300"; },
     1,
     {" Timed out getting information \n"},
     {"PC Date"},
     "",
     -1,
     nullptr},
    {"no valid time message",
     {},
     [](sim::options& o) { o.unit.time_fault = {sim::faultkind::garbled}; },
     1,
     {" Unable to get Time {2} \n", "Terminating -  Call duration"},
     {set},
     "",
     -1,
     nullptr},
    {"silent time unit on T",
     {},
     [](sim::options& o) { o.unit.time_silent = true; },
     1,
     {" Unable to get Time {0} \n"},
     {set},
     "",
     -1,
     nullptr},
    {"the date cannot be written",
     {},
     [](sim::options& o) {
       o.pc_error_s = -2 * day_s - 10;
       o.clock_fails_from = 1;
     },
     1,
     {" Loopdelay is", "Terminating -  Call duration"},
     {"PC Date changed", set},
     "D",
     -1,
     clockfailed},
    {"the first setting's tick count cannot be written",
     {},
     [](sim::options& o) {
       o.pc_error_s = -5;
       o.clock_fails_from = 2;
     },
     1,
     {" PC Date is [23-12-2026] \n", "Terminating -  Call duration"},
     {set, "Initial correction", "Entering loop"},
     "HT",
     -1,
     clockfailed},
    {"the first setting's DOS time cannot be written",
     {},
     [](sim::options& o) {
       o.pc_error_s = -5;
       o.clock_fails_from = 1;
     },
     1,
     {"Terminating -  Call duration"},
     {set, "Entering loop"},
     "H",
     -1,
     clockfailed},
    {"the loop's first correction cannot be written",
     {"/E30"},
     [](sim::options& o) {
       o.pc_error_s = -5;
       o.pc_drift_ppm = 20000;  // the first pass finds it tens of ms fast
       o.clock_fails_from = 3;
     },
     1,
     {set, " PC is fast by", "Terminating -  Call duration"},
     {"Time precision", "Main Loop Timed Out"},
     "HTH",
     -1,
     clockfailed},
    {"/B: the loop's tick count cannot be written",
     {"/B", "/E30"},
     [](sim::options& o) {
       o.pc_error_s = 5;
       o.pc_drift_ppm = 20000;  // the first pass finds it tens of ms fast
       o.clock_fails_from = 3;
     },
     1,
     {set, " PC is fast by"},
     {"Time precision"},
     "HTT",
     -1,
     clockfailed},
    {"the PC's move away from its midnight cannot be written",
     {},
     [](sim::options& o) {
       o.start_epoch = at(12, 0, 0);
       o.pc_error_s = 12 * 3600 - 10 - toinitial(o) + 0.3;
       o.clock_fails_from = 1;
     },
     1,
     {"Terminating -  Call duration"},
     {"PC Date", set},
     "T",
     -1,
     clockfailed},
    {"unattended, every loop pass fails: the time-out ends it with code 1",
     {"/T10"},
     [](sim::options& o) {
       o.pc_error_s = -6;
       o.unattended = true;
       o.unit.time_fault = {sim::faultkind::garbled, 2, true};
     },
     1,
     {set, " Main Loop Timed Out\n ", "Terminating -  Call duration"},
     {" PC is ", "User Exit"},
     first,
     1.0,
     unattendedend},
    {"unattended, the PC hours slow: the setting's step does not end the loop at once",
     {"/T10"},
     [](sim::options& o) {
       o.pc_error_s = -5 * 3600;
       o.unattended = true;
       o.unit.time_fault = {sim::faultkind::garbled, 2, true};
     },
     1,
     {set, " Main Loop Timed Out\n "},
     {" PC is "},
     "D?(HT)",
     1.0,
     unattendedend},
    {"unattended, the PC a day fast: the setting's step back does not stop the time-out",
     {"/T10"},
     [](sim::options& o) {
       o.pc_error_s = day_s + 7;
       o.unattended = true;
       o.unit.time_fault = {sim::faultkind::garbled, 2, true};
     },
     1,
     {set, " Main Loop Timed Out\n "},
     {" PC is "},
     "D(HT)",
     1.0,
     unattendedend},
    {"unattended, good passes: the time-out ends it with code 0",
     {"/E0", "/T20"},
     [](sim::options& o) {
       o.pc_error_s = 4;
       o.unattended = true;
     },
     0,
     {set, " PC is fast by", " Main Loop Timed Out\n "},
     {},
     "(HT)H+",
     0.2,
     [](const sim::record& r) { EXPECT_NE(r.log.find(" timeout "), std::string::npos); }},
    {"a wired time unit",
     {"/D"},
     [](sim::options& o) {
       o.far = sim::farend::direct;
       o.pc_error_s = 9;
     },
     0,
     {" after dialling ", " Got Status .. OK", set, reached, "Terminating -  Call duration"},
     {"CONNECTED", "Modem is There"},
     loopdos,
     0.6,
     [](const sim::record& r) {
       EXPECT_EQ(r.sent.find("HU"), std::string::npos);
       EXPECT_EQ(r.sent.find("AT"), std::string::npos);
       EXPECT_EQ(count(r.sent, "S\r"), 1u);
     }},
    {"busy, then a connection: the whole call",
     {},
     [](sim::options& o) {
       o.modem.outcomes = {sim::dial::busy, sim::dial::connect};
       o.modem.result_after_s = 1;
       o.pc_error_s = 75;
     },
     0,
     {" Press Esc to terminate \n", " CONNECTED", " Got Status .. OK",
      " Initial correction -00:01:1", reached, "Terminating -  Call duration"},
     {"TERMINATING AFTER 3 TRIES"},
     loopdos,
     0.5,
     [](const sim::record& r) {
       EXPECT_EQ(count(r.sent, "ATV1E0Q0DT5551234\r"), 2u);
       EXPECT_EQ(count(r.sent, "HU\r"), 1u);
       EXPECT_GT(r.connect_s, 30.0);  // after the busy pause
       EXPECT_GT(r.drop_s, r.connect_s);
     }},
    {"/+1 with the PC on the local time less 10 s: the advance is kept",
     {"/+1"},
     [](sim::options& o) { o.pc_error_s = 3590; },
     0,
     {" CONNECTED", " Initial correction +00:00:", reached},
     {},
     loopdos,
     0.5,
     nullptr},
};

TEST(ClockScenario, WholeRuns) {
  for (const scenario& sc : scenarios) {
    for (uint64_t seed = 1; seed <= 3; ++seed) runscenario(sc, seed);
  }
}

// The reported call duration follows the real time on the line, however far the program moves
// the PC clock: the line's time plus 7 s, to within a second a stretch.
TEST(ClockScenario, CallDurationIgnoresClockMoves) {
  for (double d_err : {-3 * day_s - 5, 3 * day_s + 5, -2 * 3600.0, 5.0, 0.2}) {
    sim::options o;
    o.seed = 11;
    o.pc_error_s = d_err;
    const sim::record r = sim::run(o, {"zavtime", "5551234"});
    SCOPED_TRACE("PC error " + std::to_string(d_err) + " seed " + std::to_string(r.seed));
    ASSERT_EQ(r.exitcode, 0);
    const std::optional<double> d_reported = support::callduration(r.console);
    ASSERT_TRUE(d_reported);
    const double d_real = r.end_s - 2.0 - r.connect_s + 7.0;
    // every stretch is measured in whole seconds, the sum rounded once
    EXPECT_NEAR(*d_reported, d_real, 1.5 + static_cast<double>(r.writes.size()));
  }
}

}  // namespace
