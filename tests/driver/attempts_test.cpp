// Unattended calls tell what happened: every call that opened the port leaves a line in the call
// log with its end word and exit code, and with /S a failed call says why on stderr, once; a
// number that fails before a good time gives way to the fallback numbers (/F); a good setting
// of the system clock marks it synchronised.
#include <gtest/gtest.h>

#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "support/testutil.h"
#include "world.h"

namespace {

using sim::dial;

using support::count;
using support::logcolumns;
using support::loglines;

struct endcase {
  const char* name;
  std::function<void(sim::options&)> world;
  std::vector<std::string> extra;  // options beyond the number
  const char* end;                 // the log's End word
  int exitcode;
  bool connected;  // the duration is reported
};

const endcase endcases[] = {
    {"accuracy", [](sim::options&) {}, {}, "accuracy", 0, true},
    {"no modem", [](sim::options& o) { o.modem.present = false; }, {}, "nomodem", 1, false},
    {"busy three times",
     [](sim::options& o) { o.modem.outcomes = {dial::busy}; },
     {},
     "busy",
     1,
     false},
    {"no carrier",
     [](sim::options& o) { o.modem.outcomes = {dial::no_carrier}; },
     {},
     "nocarrier",
     1,
     false},
    {"no dial tone",
     [](sim::options& o) { o.modem.outcomes = {dial::no_dialtone}; },
     {},
     "nodialtone",
     1,
     false},
    {"no answer",
     [](sim::options& o) { o.modem.outcomes = {dial::no_answer}; },
     {},
     "noanswer",
     1,
     false},
    {"the modem refuses the number",
     [](sim::options& o) { o.modem.outcomes = {dial::delayed}; },
     {},
     "barred",
     1,
     false},
    {"a voice answered",
     [](sim::options& o) { o.modem.outcomes = {dial::voice}; },
     {},
     "voice",
     1,
     false},
    {"ERROR after the dial",
     [](sim::options& o) { o.modem.outcomes = {dial::error}; },
     {},
     "refused",
     1,
     false},
    {"held back by the redial record",
     [](sim::options& o) {
       o.state["redial.state"] = "zavtime redial record 1\n5551234 " +
                                 std::to_string(static_cast<long long>(o.start_epoch) - 20) + " " +
                                 std::to_string(static_cast<long long>(o.start_epoch) - 10) +
                                 " 1 fail noanswer\n";
     },
     {},
     "held",
     1,
     false},
    {"no result from the modem",
     [](sim::options& o) { o.modem.outcomes = {dial::silence}; },
     {},
     "noconnect",
     1,
     false},
    {"Esc while dialling",
     [](sim::options& o) {
       o.modem.outcomes = {dial::silence};
       o.keys = {{20.5, 27}};
     },
     {},
     "esc",
     1,
     false},
    {"the device pulled out while dialling",
     [](sim::options& o) { o.device_gone_s = 3.0; },
     {},
     "linegone",
     1,
     false},
    {"no status", [](sim::options& o) { o.unit.status = "X\r"; }, {}, "nostatus", 1, true},
    {"no echo", [](sim::options& o) { o.unit.echo = false; }, {}, "nodelay", 1, true},
    {"no date", [](sim::options& o) { o.unit.date_silent = true; }, {}, "nodate", 1, true},
    {"no time", [](sim::options& o) { o.unit.time_silent = true; }, {}, "notime", 1, true},
    {"a clock that cannot be written",
     [](sim::options& o) { o.clock_fails_from = 1; },
     {},
     "clockfail",
     1,
     true},
    {"no good pass, unattended",
     [](sim::options& o) {
       o.unattended = true;
       o.unit.time_fault = {sim::faultkind::letter, 2, true};
     },
     {"/T10"},
     "nopass",
     1,
     true},
};

TEST(Attempts, EveryEndLeavesItsWordAndExitCodeAndItsReasonOnStderr) {
  for (const endcase& c : endcases) {
    for (bool shortform : {false, true}) {
      sim::options o;
      o.seed = 4;
      o.pc_error_s = -20.0;
      c.world(o);
      std::vector<std::string> args{"zavtime", "5551234"};
      args.insert(args.end(), c.extra.begin(), c.extra.end());
      if (shortform) args.push_back("/S");
      const sim::record r = sim::run(o, args);
      SCOPED_TRACE(std::string(c.name) + (shortform ? " /S" : "") + " seed " +
                   std::to_string(r.seed) + "\n" + r.console + r.errors + r.log);
      EXPECT_EQ(r.exitcode, c.exitcode);
      const std::vector<std::string> cols = logcolumns(r.log);
      ASSERT_EQ(cols.size(), 13u);
      EXPECT_EQ(cols[2], "5551234");
      EXPECT_EQ(cols[7], c.end);
      EXPECT_EQ(cols[8] == "-", !c.connected);
      EXPECT_EQ(cols[9], std::to_string(c.exitcode));
      const size_t u_reasons = count(r.errors, "zavtime: the call failed: ");
      EXPECT_EQ(u_reasons, c.exitcode != 0 ? 1u : 0u);  // in both output modes
      if (u_reasons == 1) {
        EXPECT_NE(r.errors.find("(" + std::string(c.end) + ", exit code 1)\n"), std::string::npos);
        EXPECT_EQ(r.errors.substr(r.errors.size() - 1), "\n");
        EXPECT_EQ(r.errors.rfind("zavtime: the call failed: "),
                  r.errors.rfind("zavtime: "));  // the last line of all
      }
    }
  }
}

// A port that cannot be opened leaves no line: no call was made.
TEST(Attempts, APortThatCannotBeOpenedLeavesNoLine) {
  sim::options o;
  o.asiopen_result = -1;
  const sim::record r = sim::run(o, {"zavtime", "5551234"});
  EXPECT_EQ(r.exitcode, -1);  // the kit's code, 255 as the shell sees it
  EXPECT_EQ(r.log, "");
}

struct fallbackcase {
  const char* name;
  std::function<void(sim::options&)> world;
  bool hangup;      // the first number connected and was hung up
  const char* end;  // the first number's end word
};

const fallbackcase fallbackcases[] = {
    {"busy three times",
     [](sim::options& o) {
       o.modem.outcomes = {dial::busy, dial::busy, dial::busy, dial::connect};
     },
     false, "busy"},
    {"no carrier",
     [](sim::options& o) {
       o.modem.outcomes = {dial::no_carrier, dial::connect};
     },
     false, "nocarrier"},
    {"a unit with no status", [](sim::options& o) { o.unit.status_silences = 2; }, true,
     "nostatus"},
};

// The log has a line for each number tried: the one that failed with its end word and no exit
// code, then the good one; with /S or without, stderr names the number that failed, once.
TEST(Attempts, AFailedNumberGivesWayToTheNextAndTheLogHasALineForEach) {
  for (const fallbackcase& c : fallbackcases) {
    sim::options o;
    o.seed = 6;
    o.pc_error_s = 30.0;
    c.world(o);
    const sim::record r = sim::run(o, {"zavtime", "/F5559876", "/F5550000", "5551234"});
    SCOPED_TRACE(std::string(c.name) + " seed " + std::to_string(r.seed) + "\n" + r.console);
    EXPECT_EQ(r.exitcode, 0);
    EXPECT_LT(std::fabs(r.true_error_s), 0.5);
    EXPECT_NE(r.console.find(" Trying the next number [5559876] "), std::string::npos);
    EXPECT_EQ(r.console.find("[5550000]"), std::string::npos);  // the second one was not needed
    // between the two dials, the hang-up of a connected number
    const size_t u_first = r.sent.find("ATV1E0Q0DT5551234\r");
    const size_t u_second = r.sent.find("ATV1E0Q0DT5559876\r");
    ASSERT_NE(u_first, std::string::npos);
    ASSERT_NE(u_second, std::string::npos);
    const std::string between = r.sent.substr(u_first, u_second - u_first);
    EXPECT_EQ(between.find("HU\r") != std::string::npos, c.hangup) << r.sent;
    const std::vector<std::vector<std::string>> lines = loglines(r.log);
    ASSERT_EQ(lines.size(), 2u) << r.log;
    for (const std::vector<std::string>& cols : lines) ASSERT_EQ(cols.size(), 13u) << r.log;
    EXPECT_EQ(lines[0][2], "5551234");
    EXPECT_EQ(lines[0][7], c.end);
    EXPECT_EQ(lines[0][8] != "-", c.hangup);  // a connected number has its duration
    EXPECT_EQ(lines[0][9], "-");
    const std::vector<std::string>& cols = lines[1];
    EXPECT_EQ(cols[2], "5559876");
    EXPECT_EQ(cols[7], "accuracy");
    EXPECT_EQ(cols[9], "0");
    EXPECT_EQ(count(r.errors, "zavtime: "), 1u) << r.errors;
    EXPECT_TRUE(support::inorder(
        r.errors, {"zavtime: number 5551234 failed: ",
                   "(" + std::string(c.end) + "); trying the next number, 5559876\n"}));
  }
}

// With /S the console says nothing of the number that failed; stderr does, in one line.
TEST(Attempts, WithSAFailedNumberIsOneLineOnStderrAndNothingMoreOnTheConsole) {
  auto run = [](std::vector<dial> outcomes, bool fallback) {
    sim::options o;
    o.seed = 6;
    o.modem.outcomes = std::move(outcomes);
    std::vector<std::string> args{"zavtime", "/S", "5551234"};
    if (fallback) args.insert(args.begin() + 1, "/F5559876");
    return sim::run(o, args);
  };
  const sim::record plain = run({dial::connect}, false);
  const sim::record failed = run({dial::no_carrier, dial::connect}, true);
  EXPECT_EQ(failed.exitcode, 0);
  EXPECT_EQ(failed.errors,
            "zavtime: number 5551234 failed: the modem found no carrier (nocarrier); trying the "
            "next number, 5559876\n");
  // the console of a call that needed the fallback reads as a call that did not
  EXPECT_EQ(failed.console.find("5551234"), std::string::npos) << failed.console;
  EXPECT_EQ(failed.console.find("5559876"), std::string::npos) << failed.console;
  EXPECT_EQ(count(failed.console, "\n"), count(plain.console, "\n")) << failed.console;
}

TEST(Attempts, EveryNumberFailingLeavesItsLineAndTheLastTheExitCode) {
  sim::options o;
  o.modem.outcomes = {dial::no_answer};
  const sim::record r = sim::run(o, {"zavtime", "/S", "/F5559876", "/F5550000", "5551234"});
  EXPECT_EQ(r.exitcode, 1);
  for (const char* n : {"5551234\r", "5559876\r", "5550000\r"}) {
    EXPECT_NE(r.sent.find(n), std::string::npos) << n;
  }
  const std::vector<std::vector<std::string>> lines = loglines(r.log);
  ASSERT_EQ(lines.size(), 3u) << r.log;
  const char* const numbers[] = {"5551234", "5559876", "5550000"};
  for (size_t i = 0; i < lines.size(); ++i) {
    ASSERT_EQ(lines[i].size(), 13u) << r.log;
    EXPECT_EQ(lines[i][2], numbers[i]);
    EXPECT_EQ(lines[i][7], "noanswer");
    EXPECT_EQ(lines[i][9], i + 1 < lines.size() ? "-" : "1");  // the last one's is the exit's
  }
  EXPECT_EQ(count(r.log, "\n"), 4u);  // the header and a line for each number
  EXPECT_EQ(count(r.errors, "the call failed"), 1u);
  EXPECT_EQ(count(r.errors, "failed: no one answered (noanswer); trying the next number"), 2u);
}

// The kernel is told only after a good setting of the system clock.
TEST(Attempts, AGoodSettingOfTheSystemClockMarksItSynchronised) {
  struct synccase {
    const char* name;
    bool system_clock;
    std::vector<std::string> extra;
    std::function<void(sim::options&)> world;
    bool synced;
  };
  const synccase cases[] = {
      {"system clock set", true, {"/E20"}, [](sim::options&) {}, true},
      {"file clock set", false, {"/E20"}, [](sim::options&) {}, false},
      {"a measurement", true, {"/Q"}, [](sim::options&) {}, false},
      {"a failed call", true, {}, [](sim::options& o) { o.unit.time_silent = true; }, false},
  };
  for (const synccase& c : cases) {
    sim::options o;
    o.system_clock = c.system_clock;
    o.pc_error_s = -40.0;
    c.world(o);
    std::vector<std::string> args{"zavtime", "5551234"};
    args.insert(args.end(), c.extra.begin(), c.extra.end());
    const sim::record r = sim::run(o, args);
    SCOPED_TRACE(std::string(c.name) + " seed " + std::to_string(r.seed) + "\n" + r.console);
    EXPECT_EQ(r.synced, c.synced);
    const bool shown =
        r.console.find(" System clock marked synchronised (within 0.020s.)") != std::string::npos;
    EXPECT_EQ(shown, c.synced);
    if (c.synced) {
      EXPECT_DOUBLE_EQ(r.synced_accuracy_s, 0.020);
    }
  }
}

}  // namespace
