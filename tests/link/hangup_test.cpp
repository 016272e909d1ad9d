// The hang-up that always happens: whole runs in the simulated world that end in each way the
// call log names after a dial, and by a signal, all leave the modem on hook with DTR dropped.
// The unit's "HU" comes first; then DTR low, and when no NO CARRIER followed, "ATH" to see that
// the modem is on hook; the guard-time escape only when no OK comes (the modem ignores DTR, the
// carrier stays up). Direct mode does none of it.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include "ground/callstate.h"
#include "ground/clocksvc.h"
#include "ground/settings.h"
#include "ground/transcript.h"
#include "link/dialogue.h"
#include "link/linksetup.h"
#include "support/toinitial.h"
#include "world.h"

namespace {

using sim::dial;

// The world starts on 23 December 2026; at(h, m, s) is a start time on that day (naive local).
constexpr double day0 = 1797984000.0;
double at(int h, int m, double s) { return day0 + h * 3600.0 + m * 60.0 + s; }

// After DTR low: nothing (NO CARRIER came, or no call stood), "ATH" answered by a modem on hook,
// or no answer and the guard-time escape with its ATH.
enum class hang { dtr, asked, escaped };
constexpr hang F = hang::dtr;

// The world's modem with this &D in its profile.
std::function<void(sim::options&)> dtrset(int i_d, std::function<void(sim::options&)> more) {
  return [=](sim::options& o) {
    o.modem.dtr_setting = i_d;
    more(o);
  };
}
void actsbehind(sim::options& o) { o.svc = sim::service::acts; }

struct hangcase {
  const char* name;
  std::vector<std::string> args;  // after the program's name and before the number
  std::function<void(sim::options&)> world;
  const char* end;  // the call log's end word; null: a signal, no line
  hang how;         // what followed the first DTR drop
};

// clang-format off
const std::vector<hangcase> hangcases = {
    {"accuracy", {}, [](sim::options& o) { o.pc_error_s = 3; }, "accuracy", F},
    {"loop time-out after good passes", {"/E0", "/T20"},
     [](sim::options& o) { o.pc_error_s = 4; o.unattended = true; }, "timeout", F},
    {"Esc in the loop", {"/E0"}, [](sim::options& o) { o.keys = {{40, 27}}; }, "esc", F},
    {"no status", {}, [](sim::options& o) { o.unit.status = "X\r"; }, "nostatus", F},
    {"no echo", {}, [](sim::options& o) { o.unit.echo = false; }, "nodelay", F},
    {"no date", {}, [](sim::options& o) { o.unit.date_silent = true; }, "nodate", F},
    {"no time", {}, [](sim::options& o) { o.unit.time_silent = true; }, "notime", F},
    {"too close before midnight", {"/A"},
     [](sim::options& o) { o.start_epoch = at(23, 59, 50) - support::toinitial(o); }, "midnight", F},
    {"clock write fails", {}, [](sim::options& o) { o.pc_error_s = 3; o.clock_fails_from = 1; }, "clockfail", F},
    {"the far end drops the line", {"/E0"}, [](sim::options& o) { o.unit.drops_line_at_s = 30; },
     "linegone", F},
    {"unattended without a good pass", {"/T10"},
     [](sim::options& o) {
       o.pc_error_s = -5 * 3600;
       o.unattended = true;
       o.unit.time_fault = {sim::faultkind::garbled, 2, true};
     }, "nopass", F},
    {"measured", {"/Q"}, [](sim::options& o) { o.pc_error_s = 0.2; }, "measured", F},
    {"beyond", {"/Q"}, [](sim::options& o) { o.pc_error_s = -3.7; }, "beyond", F},
    {"a far end that ignores HU", {}, [](sim::options& o) { o.svc = sim::service::acts; },
     "nostatus", hang::asked},
    {"HU ignored, a modem that ignores DTR (&D0)", {}, dtrset(0, actsbehind), "nostatus",
     hang::escaped},
    {"HU ignored, a modem that goes to command mode on DTR (&D1)", {}, dtrset(1, actsbehind),
     "nostatus", hang::asked},
    {"HU ignored, &D0 in the profile, &D2 in the prefix", {"/PAT&D2V1E0Q0DT"},
     dtrset(0, actsbehind), "nostatus", hang::asked},
    {"HU ignored, &D0 in the prefix", {"/PAT&D0V1E0Q0DT"}, actsbehind, "nostatus",
     hang::escaped},
    {"a connect not understood, a modem that ignores DTR (&D0)", {},
     dtrset(0, [](sim::options& o) { o.modem.connect_reply = "CONNECT FAST"; }), "noconnect",
     hang::escaped},
    {"busy", {}, [](sim::options& o) { o.modem.outcomes = {dial::busy}; }, "busy", F},
    {"no carrier", {}, [](sim::options& o) { o.modem.outcomes = {dial::no_carrier}; },
     "nocarrier", F},
    {"no dial tone", {}, [](sim::options& o) { o.modem.outcomes = {dial::no_dialtone}; },
     "nodialtone", F},
    {"no answer", {}, [](sim::options& o) { o.modem.outcomes = {dial::no_answer}; }, "noanswer",
     F},
    {"no result: the dial times out", {}, [](sim::options& o) { o.modem.outcomes = {dial::silence}; },
     "noconnect", hang::asked},
    {"a connect not understood: the dial times out", {},
     [](sim::options& o) { o.modem.connect_reply = "CONNECT FAST"; }, "noconnect", hang::asked},
    {"Esc while the modem dials", {},
     [](sim::options& o) { o.modem.outcomes = {dial::silence}; o.keys = {{20.5, 27}}; }, "esc",
     F},
    {"a signal while the modem dials", {},
     [](sim::options& o) { o.modem.outcomes = {dial::silence}; o.signal_s = 6; }, nullptr, F},
    {"a signal in the call", {"/E0"}, [](sim::options& o) { o.signal_s = 30; }, nullptr, F},
};
// clang-format on

TEST(HangUp, EveryEndAfterADialLeavesTheModemOnHookWithDtrDropped) {
  for (const hangcase& c : hangcases) {
    sim::options o;
    c.world(o);
    std::vector<std::string> args{"zavtime"};
    args.insert(args.end(), c.args.begin(), c.args.end());
    args.push_back("5551234");
    const sim::record r = sim::run(o, args);
    SCOPED_TRACE(std::string(c.name) + " seed " + std::to_string(r.seed) + "\n" + r.console);
    if (c.end != nullptr) {
      EXPECT_NE(r.log.find(std::string(" ") + c.end + " "), std::string::npos) << r.log;
    } else {
      EXPECT_EQ(r.exitcode, 1);
      EXPECT_EQ(r.log, "");  // a signal ends without the call's line
    }
    EXPECT_FALSE(r.offhook);
    ASSERT_FALSE(r.dtr.empty());
    EXPECT_FALSE(r.dtr.back().on);
    EXPECT_GE(r.end_s - r.dtr.back().at_s, c.end != nullptr ? 0.5 : 0.0);
    EXPECT_GT(r.dtr.back().at_s, r.connect_s);
    const size_t u_dialed = r.sent.find("5551234\r");
    const bool b_ath = r.sent.find("ATH\r", u_dialed) != std::string::npos;
    EXPECT_EQ(r.sent.find("+++ATH\r") != std::string::npos, c.how == hang::escaped) << r.sent;
    EXPECT_EQ(b_ath, c.how != hang::dtr) << r.sent;
    if (c.how == hang::dtr || r.connect_s < 0) continue;
    // DTR went low first, before any word to the modem
    const auto drop = std::find_if(r.dtr.begin(), r.dtr.end(), [&](const sim::dtrchange& d) {
      return !d.on && d.at_s > r.connect_s;
    });
    ASSERT_NE(drop, r.dtr.end());
    for (const sim::transcriptentry& e : r.transcript) {
      if (e.kind == tkind::sent && e.at_s > r.connect_s &&
          (e.text.find("ATH") != std::string::npos || e.text.find("+++") != std::string::npos)) {
        EXPECT_GT(e.at_s, drop->at_s) << e.text;
      }
    }
    EXPECT_GE(r.onhook_s, 0.0);
    const bool b_d2 = std::find(c.args.begin(), c.args.end(), "/PAT&D2V1E0Q0DT") != c.args.end() ||
                      (c.args.empty() && o.modem.dtr_setting == 2);
    if (b_d2) {
      EXPECT_NEAR(r.onhook_s, drop->at_s, 1e-3);  // &D2: on hook at the drop
    }
    if (c.how == hang::escaped) {  // ATH hung up a modem that DTR left online, before DTR went low
      EXPECT_LT(r.onhook_s, r.dtr.back().at_s);
    }
  }
}

TEST(HangUp, DirectModeNeitherEscapesNorDropsDtr) {
  for (double signal_s : {-1.0, 4.0}) {
    sim::options o;
    o.far = sim::farend::direct;
    o.pc_error_s = 3;
    o.signal_s = signal_s;
    const sim::record r = sim::run(o, {"zavtime", "/D"});
    SCOPED_TRACE("signal at " + std::to_string(signal_s) + " seed " + std::to_string(r.seed));
    EXPECT_EQ(r.exitcode, signal_s < 0 ? 0 : 1);
    EXPECT_TRUE(r.dtr.empty());
    EXPECT_EQ(r.sent.find("+++"), std::string::npos);
    EXPECT_EQ(r.sent.find("ATH"), std::string::npos);
  }
}

// A second number after a failed connected call: the first hang-up leaves DTR low, the next
// dial raises it again, so that the modem hears the dial string.
TEST(HangUp, TheNextNumberDialsWithDtrRaisedAgain) {
  sim::options o;
  o.unit.status = "X\r";
  const sim::record r = sim::run(o, {"zavtime", "/F5550000", "5551234"});
  SCOPED_TRACE("seed " + std::to_string(r.seed) + "\n" + r.console);
  ASSERT_EQ(r.dtr.size(), 3u);
  EXPECT_FALSE(r.dtr[0].on);
  EXPECT_TRUE(r.dtr[1].on);
  EXPECT_FALSE(r.dtr[2].on);
  EXPECT_GE(r.dtr[1].at_s - r.dtr[0].at_s, 0.5);
  EXPECT_EQ(r.sent.find("5550000"), r.sent.rfind("5550000"));  // dialled once, and heard:
  EXPECT_NE(r.console.find("Trying the next number [5550000]"), std::string::npos);
  EXPECT_FALSE(r.offhook);
}

// The modem leaves data mode only for "+++" between guard times of silence: sent at once after
// data, or followed at once by ATH, it is data for the far end and the call stands; the
// program's escape takes it to command mode, and its ATH hangs up without DTR.
TEST(HangUp, TheEscapeNeedsItsGuardTimes) {
  const struct {
    const char* name;
    bool early, late;  // "+++" right after data; ATH right after "+++"
    bool stands;
  } rows[] = {
      {"no silence before", true, false, true},
      {"no silence after", false, true, true},
      {"the program's escape", false, false, false},
  };
  for (const auto& c : rows) {
    sim::options o;
    callstate cs{};
    sim::record r = sim::runfn(o,
                               [&] {
                                 dialstring ds;
                                 builddialstring(thesettings().c_number, ds);
                                 if (linksetup(cs, 300, ds).ends()) return;
                                 if (!c.early && !c.late) {
                                   guardescape();
                                   return;
                                 }
                                 putout("S", 1);
                                 if (!c.early) delay(1500);
                                 putout("+++", 0);
                                 if (!c.late) delay(1500);
                                 putout("ATH", 1);
                                 delay(3000);
                               },
                               {"zavtime", "0123"});
    SCOPED_TRACE(std::string(c.name) + " seed " + std::to_string(r.seed));
    EXPECT_GE(r.connect_s, 0.0);
    EXPECT_EQ(r.offhook, c.stands);
    EXPECT_TRUE(r.dtr.empty());
  }
}

}  // namespace
