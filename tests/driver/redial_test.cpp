// The redial record across restarts, in virtual time: each run hands its state folder to the
// next, which starts later by the world's true (wall) clock. A number held back is not dialled
// and, when no number is left, the port is never opened.
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "driver/redialrule.h"
#include "support/testutil.h"
#include "world.h"

namespace {

using sim::dial;
using support::logcolumns;

constexpr double t_start = 1798000000.0;

// One run of the program, started at wall time `at` with the state folder `state`.
sim::record runat(double at, const std::map<std::string, std::string>& state,
                  std::vector<dial> outcomes, std::vector<std::string> extra = {}) {
  sim::options o;
  o.start_epoch = at;
  o.pc_error_s = 20.0;
  o.state = state;
  o.modem.outcomes = std::move(outcomes);
  std::vector<std::string> args{"zavtime", "5551234"};
  args.insert(args.end(), extra.begin(), extra.end());
  return sim::run(o, args);
}

double endof(const sim::record& r, double at) { return at + r.end_s; }

bool held(const sim::record& r) {
  return r.exitcode == 1 && r.asiopen.empty() && r.sent.empty() &&
         r.console.find(" Number [5551234] held back until ") != std::string::npos &&
         logcolumns(r.log).size() == 13 && logcolumns(r.log)[7] == "held";
}

TEST(Redial, ARestartWithin30SecondsIsHeldBackThenDials) {
  const sim::record first = runat(t_start, {}, {dial::no_answer});
  ASSERT_EQ(first.exitcode, 1);
  const double off = endof(first, t_start);  // on hook about then (DTR low)
  const sim::record soon = runat(off + 10, first.state, {dial::connect});
  SCOPED_TRACE(soon.console + soon.log);
  EXPECT_TRUE(held(soon));
  EXPECT_NE(soon.console.find("(30 s on hook between calls)"), std::string::npos);
  const sim::record later = runat(off + 31, soon.state, {dial::connect});
  EXPECT_EQ(later.exitcode, 0) << later.console;
}

TEST(Redial, FourFailuresHoldForTwoHoursAndTheHoldEnds) {
  // three busy dials, then one more: the second run's busy retries stop at the fourth failure
  const sim::record a = runat(t_start, {}, {dial::busy});
  const sim::record b = runat(endof(a, t_start) + 60, a.state, {dial::busy});
  const double off = endof(b, endof(a, t_start) + 60);
  EXPECT_EQ(support::count(b.sent, "DT5551234\r"), 1u) << b.sent;
  EXPECT_NE(b.console.find(" BUSY : TERMINATING AFTER 1 TRIES (THE REDIAL RULE ALLOWS NO MORE) "),
            std::string::npos)
      << b.console;
  const sim::record c = runat(off + 60, b.state, {dial::connect});
  SCOPED_TRACE(c.console);
  EXPECT_TRUE(held(c));
  EXPECT_NE(c.console.find("(4 failed dials, then none for 7200 s)"), std::string::npos);
  EXPECT_TRUE(held(runat(off + 7198, c.state, {dial::connect})));
  const sim::record d = runat(off + 7202, c.state, {dial::connect});
  EXPECT_EQ(d.exitcode, 0) << d.console;
}

TEST(Redial, AGoodCallClearsTheFailures) {
  const sim::record a = runat(t_start, {}, {dial::busy});  // three failures
  const double t_b = endof(a, t_start) + 60;
  const sim::record b = runat(t_b, a.state, {dial::connect});
  ASSERT_EQ(b.exitcode, 0);
  const double t_c = endof(b, t_b) + 60;
  const sim::record c = runat(t_c, b.state, {dial::busy});
  EXPECT_EQ(support::count(c.sent, "DT5551234\r"), 3u);  // three more allowed
  EXPECT_EQ(runat(endof(c, t_c) + 60, c.state, {dial::connect}).exitcode, 0);
}

TEST(Redial, TenDialsInThirtyMinutesAreTheMost) {
  std::map<std::string, std::string> state;
  double t = t_start;
  for (int i = 0; i < 10; ++i) {
    const sim::record r = runat(t, state, {dial::connect});
    ASSERT_EQ(r.exitcode, 0) << i << r.console;
    state = r.state;
    t = endof(r, t) + 40;
  }
  const sim::record r = runat(t, state, {dial::connect});
  EXPECT_TRUE(held(r)) << r.console;
  EXPECT_NE(r.console.find("(10 dials in 1800 s)"), std::string::npos) << r.console;
}

// A held number gives way to the next, and a refused one (DELAYED) is not dialled again.
TEST(Redial, AHeldNumberIsSkippedForTheFallback) {
  const sim::record a = runat(t_start, {}, {dial::delayed}, {"/S"});
  EXPECT_EQ(a.exitcode, 1);
  EXPECT_NE(a.errors.find("the modem will not dial 5551234 (DELAYED)"), std::string::npos);
  const sim::record b = runat(endof(a, t_start) + 5, a.state, {dial::connect}, {"/F5559876"});
  SCOPED_TRACE(b.console);
  EXPECT_EQ(b.exitcode, 0);
  EXPECT_EQ(b.sent.find("DT5551234"), std::string::npos);
  EXPECT_NE(b.sent.find("DT5559876\r"), std::string::npos);
  EXPECT_NE(b.console.find(" Number [5551234] held back until "), std::string::npos);
  // the held number has its own line, then the fallback's call
  const auto lines = support::loglines(b.log);
  ASSERT_EQ(lines.size(), 2u) << b.log;
  EXPECT_EQ(lines[0][2], "5551234");
  EXPECT_EQ(lines[0][7], "held");
  EXPECT_EQ(lines[1][2], "5559876");
  EXPECT_EQ(lines[1][7], "accuracy");
}

TEST(Redial, ADamagedOrForeignRecordIsSetAside) {
  const struct {
    const char* name;
    std::string text;
    const char* why;
  } cases[] = {
      {"foreign", "some other program's state\n", "not a redial record of this program"},
      {"damaged line",
       "zavtime redial record 1\n5551234 1797999990 1797999995 1 fail busy\n5551234 x\n",
       "line 3 is damaged"},
      {"cut short", "zavtime redial record 1\n5551234 1797999990", "line 2 is damaged"},
  };
  for (const auto& c : cases) {
    const sim::record r = runat(t_start, {{"redial.state", c.text}}, {dial::connect});
    SCOPED_TRACE(c.name + std::string("\n") + r.errors);
    EXPECT_EQ(r.exitcode, 0);  // nothing of it was trusted: the number is dialled
    EXPECT_NE(r.errors.find("zavtime: warning: redial record state/redial.state: " +
                            std::string(c.why) + "; set aside as state/redial.state.bad"),
              std::string::npos);
    EXPECT_EQ(r.state.at("redial.state.bad"), c.text);
    std::vector<redialentry> entries;
    std::string why;
    ASSERT_EQ(parserecord(r.state.at("redial.state"), entries, why), 1) << why;
    ASSERT_EQ(entries.size(), 1u);
    EXPECT_EQ(entries[0].word, "accuracy");
    EXPECT_EQ(entries[0].i_failed, 0);
  }
}

// A clock stepped back leaves entries in the future: they hold nothing.
TEST(Redial, EntriesInTheFutureAreStale) {
  std::string text = "zavtime redial record 1\n";
  for (int i = 0; i < 5; ++i) {
    const long long at = static_cast<long long>(t_start) + 3600 + i * 40;
    text += "5551234 " + std::to_string(at) + " " + std::to_string(at + 10) + " 1 fail busy\n";
  }
  const sim::record r = runat(t_start, {{"redial.state", text}}, {dial::connect});
  EXPECT_EQ(r.exitcode, 0) << r.console;
  EXPECT_EQ(r.state.count("redial.state.bad"), 0u);
}

// Without a usable folder the calls go on, with a warning.
TEST(Redial, AnUnusableFolderIsWarnedOfAndTheCallGoesOn) {
  sim::options o;
  o.state_unusable = true;
  const sim::record r = sim::run(o, {"zavtime", "5551234"});
  EXPECT_EQ(r.exitcode, 0);
  EXPECT_NE(r.errors.find("warning: state folder"), std::string::npos);
}

// The record's text keeps any number and refuses what it did not write.
TEST(RedialRule, TheRecordsTextRoundTrips) {
  std::vector<redialentry> in(2);
  in[0].number = "0 16 32 % x";
  in[0].l_start = 100;
  in[0].l_end = 130;
  in[0].i_dials = 3;
  in[0].word = "busy";
  in[1].number = "5551234";
  in[1].l_start = in[1].l_end = 200;
  in[1].i_failed = 0;
  in[1].word = "accuracy";
  std::vector<redialentry> out;
  std::string why;
  ASSERT_EQ(parserecord(formatrecord(in), out, why), 1) << why;
  ASSERT_EQ(out.size(), 2u);
  EXPECT_EQ(out[0].number, in[0].number);
  EXPECT_EQ(out[0].i_dials, 3);
  EXPECT_EQ(out[1].i_failed, 0);
  for (const char* bad :
       {"5551234 10 5 1 fail busy", "5551234 10 20 0 fail busy", "5551234 10 20 1 maybe busy",
        "5551234 10 20 1 fail Busy", "%4 10 20 1 fail busy", "5551234 -10 20 1 fail busy"}) {
    EXPECT_EQ(parserecord(std::string("zavtime redial record 1\n") + bad + "\n", out, why), 0)
        << bad;
  }
}

}  // namespace
