// Every result word and report a modem sends on a dial, verbal and numeric: each ends the number
// as it should (or lets the call go on), and after every end that followed a dial the modem is
// on hook and DTR was dropped.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ground/callstate.h"
#include "ground/settings.h"
#include "link/linksetup.h"
#include "support/simtest.h"
#include "world.h"

namespace {

using sim::dial;

struct wordcase {
  const char* name;
  dial outcome;
  bool numeric;   // the modem set to V0
  bool reports;   // the V.250 and W1 reports before a connect
  callend end;    // goon: connected
  bool unknown;   // the word is shown as unknown (its numeric code differs between modems)
  bool athfirst;  // the modem is off hook after its word: ATH before DTR
};

// clang-format off
const wordcase wordcases[] = {
    {"CONNECT",            dial::connect,        false, false, callend::goon,       false, false},
    {"1",                  dial::connect,        true,  false, callend::goon,       false, false},
    {"reports, CONNECT",   dial::connect,        false, true,  callend::goon,       false, false},
    {"reports, 1",         dial::connect,        true,  true,  callend::goon,       false, false},
    {"RINGING, CONNECT",   dial::ringing,        false, false, callend::goon,       false, false},
    {"BUSY",               dial::busy,           false, false, callend::busy,       false, false},
    {"7",                  dial::busy,           true,  false, callend::busy,       false, false},
    {"NO CARRIER",         dial::no_carrier,     false, false, callend::nocarrier,  false, false},
    {"3",                  dial::no_carrier,     true,  false, callend::nocarrier,  false, false},
    {"NO DIALTONE",        dial::no_dialtone,    false, false, callend::nodialtone, false, false},
    {"6",                  dial::no_dialtone,    true,  false, callend::nodialtone, false, false},
    {"NO ANSWER",          dial::no_answer,      false, false, callend::noanswer,   false, false},
    {"8",                  dial::no_answer,      true,  false, callend::noanswer,   false, false},
    {"ERROR",              dial::error,          false, false, callend::refused,    false, false},
    {"4",                  dial::error,          true,  false, callend::refused,    false, false},
    {"DELAYED",            dial::delayed,        false, false, callend::barred,     false, false},
    {"BLACKLISTED",        dial::blacklisted,    false, false, callend::barred,     false, false},
    {"BLACKLIST FULL",     dial::blacklist_full, false, false, callend::barred,     false, false},
    {"VOICE",              dial::voice,          false, false, callend::voice,      false, true},
    // numeric DELAYED (88 here, 13 or 24 on other modems) is no word of its own: the dial times
    // out and the modem, perhaps online, gets the escape and ATH
    {"88",                 dial::delayed,        true,  false, callend::noconnect,  true,  true},
};
// clang-format on

TEST(ResultWords, EachEndsTheNumberAsListedAndLeavesTheModemOnHook) {
  for (const wordcase& c : wordcases) {
    sim::options o;
    o.modem.outcomes = {c.outcome};
    o.modem.reports = c.reports;
    callstate cs{};
    callresult got{};
    const std::string prefix = c.numeric ? "/PATV0E0Q0DT" : "/PATV1E0Q0DT";
    const sim::record r = sim::runfn(o,
                                     [&] {
                                       dialstring ds;
                                       builddialstring(thesettings().c_number, ds);
                                       got = linksetup(cs, 300, ds);
                                     },
                                     {"zavtime", prefix, "0123"});
    SCOPED_TRACE(std::string(c.name) + " seed " + std::to_string(r.seed) + "\n" + r.console);
    EXPECT_EQ(got.how, c.end);
    EXPECT_EQ(r.console.find("Unknown String") != std::string::npos, c.unknown);
    if (c.end == callend::goon) {
      EXPECT_TRUE(r.offhook);
      continue;
    }
    EXPECT_EQ(got.code, 1);
    EXPECT_FALSE(r.offhook);
    ASSERT_FALSE(r.dtr.empty());
    EXPECT_FALSE(r.dtr.back().on);
    const bool ath = r.sent.find("ATH\r") != std::string::npos;
    EXPECT_EQ(ath, c.athfirst) << r.sent;
    if (c.athfirst) {
      EXPECT_LE(r.onhook_s, r.dtr.back().at_s);
    }
    EXPECT_EQ(cs.i_dials, c.end == callend::busy ? 3 : 1);
  }
}

// The refusals say which word the modem gave: on the console, or with /S once on stderr.
TEST(ResultWords, ABarredNumberSaysTheModemsWord) {
  for (bool shortform : {false, true}) {
    for (dial d : {dial::delayed, dial::blacklisted, dial::blacklist_full}) {
      sim::options o;
      o.modem.outcomes = {d};
      std::vector<std::string> args{"zavtime", "0123"};
      if (shortform) args.push_back("/S");
      const sim::record r = sim::runfn(
          o,
          [&] {
            callstate cs{};
            cs.c_number = thesettings().c_number;
            dialstring ds;
            builddialstring(thesettings().c_number, ds);
            linksetup(cs, 300, ds);
          },
          args);
      const std::string word = d == dial::delayed       ? "DELAYED"
                               : d == dial::blacklisted ? "BLACKLISTED"
                                                        : "BLACKLIST FULL";
      SCOPED_TRACE(word + (shortform ? " /S" : ""));
      const bool onconsole =
          r.console.find(" " + word + " - THE MODEM WILL NOT DIAL THIS NUMBER \n") !=
          std::string::npos;
      EXPECT_EQ(onconsole, !shortform) << r.console;
      EXPECT_EQ(r.errors, shortform ? "zavtime: the modem will not dial 0123 (" + word +
                                          "): not dialled again\n"
                                    : "");
    }
  }
}

}  // namespace
