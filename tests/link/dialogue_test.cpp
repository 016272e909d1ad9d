// The dialogue primitives against scripted bytes on the line: what one pass takes, what is
// passed over, what is reported, when the wait ends, and getstr's and flush's limits.
#include "link/dialogue.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "ground/serialkit.h"
#include "support/simtest.h"
#include "world.h"

namespace {

using support::script;
using support::scripted;
using support::unknown;

void openport() { ASSERT_EQ(asiopen(0, 7, 50, 50, 300, 0, 1, 8, 1, 1), 0); }

struct waitcase {
  const char* name;
  script bytes;
  std::vector<std::pair<double, int>> keys;
  int timeout;
  int result;           // -1: the program ends (Esc)
  std::string console;  // verbose
  double done_s;        // virtual time at which the wait ends
  bool paced = false;   // the bytes come at 300 baud
};

const std::string x100(100, 'X');

const waitcase waitcases[] = {
    {"verbal reply: the empty line first", {{0.5, "\r\nOK\r\n"}}, {}, 10, 1, ">>>", 0.5},
    {"numeric reply", {{0.5, "0\r"}}, {}, 10, 2, ">>", 0.5},
    {"echo passed over", {{0.3, "AT\r"}, {0.6, "\r\nOK\r\n"}}, {}, 10, 1, ">>>>", 0.6},
    {"unknown line reported, wait goes on",
     {{0.5, "CONNECT 1200\r"}, {2.5, "OK\r"}},
     {},
     10,
     1,
     ">>" + unknown("CONNECT 1200") + ">>",
     2.5},
    {"control-only line is empty", {{0.5, "\a\x01\n\r"}}, {}, 2, 0, ">>>>>", 3.0},
    {"100 characters make a line, the rest the next",
     {{0.0, x100 + "YZ\r"}, {4.0, "OK\r"}},
     {},
     10,
     1,
     ">>" + unknown(x100) + ">" + unknown("YZ") + ">",
     4.1,
     true},
    {"a line is read on without pause", {{0.9, "O"}, {1.3, "K\r"}}, {}, 10, 1, ">>", 1.3},
    {"a line in the last second before the time-out", {{2.5, "OK\r"}}, {}, 2, 1, ">>>>", 2.5},
    {"time-out", {{3.5, "OK\r"}}, {}, 2, 0, ">>>>", 3.0},
    {"a line cut off by the time-out", {{0.9, "OK"}}, {}, 1, 0, ">>", 2.0},
    {"Esc", {}, {{1.5, 27}}, 10, -1, ">>> \nUser Exit ", 2.0},
    {"other keys are discarded", {{3.5, "0\r"}}, {{1.5, 'x'}, {2.5, 0x4800}}, 10, 2, ">>>>>", 3.5},
};

TEST(Putoutandwaitfor, OneLinePerPassInBothOutputModes) {
  for (const waitcase& c : waitcases) {
    for (bool verbose : {true, false}) {
      sim::options o = scripted(c.bytes, c.keys, c.paced);
      int i_result = -1;
      double d_done = -1;
      std::vector<std::string> args{"zavtime", "0123"};
      if (!verbose) args.push_back("/S");
      sim::record r = sim::runfn(
          o,
          [&] {
            openport();
            i_result = putoutandwaitfor("AT", 1, c.timeout, 2, "OK", "0");
            d_done = sim::now_s();
          },
          args);
      SCOPED_TRACE(std::string(c.name) + (verbose ? " verbose" : " /S") + " seed " +
                   std::to_string(o.seed));
      std::string want = c.console;
      if (!verbose) {
        std::erase(want, '>');
        if (c.result == -1) want = "";  // " \nUser Exit " is verbose only
      }
      EXPECT_EQ(r.console, want);
      EXPECT_EQ(r.sent, "AT\r");
      // Esc is returned to the caller, which ends the call (i_escaped is -1)
      EXPECT_EQ(r.exitcode, -1);
      EXPECT_EQ(i_result, c.result);
      EXPECT_NEAR(d_done, c.done_s, 0.05);
    }
  }
}

TEST(Putoutandwaitfor, ReplyListEndsAtANullOrAtItsCount) {
  sim::options o = scripted({{0.5, "C\r"}, {3.5, "B\r"}});
  int i_short = -1, i_null = -1;
  sim::record r = sim::runfn(o,
                             [&] {
                               openport();
                               i_short = putoutandwaitfor("X", 0, 1, 2, "A", "B",
                                                          "C");  // "C" is not in the list
                               i_null = putoutandwaitfor("Y", 0, 5, 5, "A", "B", nullptr);
                             },
                             {"zavtime", "/S", "0123"});
  SCOPED_TRACE("seed " + std::to_string(o.seed));
  EXPECT_EQ(i_short, 0);
  EXPECT_EQ(i_null, 2);
  EXPECT_EQ(r.console, unknown("C"));
  EXPECT_EQ(r.sent, "XY");
}

TEST(Putoutandwaitfor, FifteenRepliesFitSixteenEndTheProgram) {
  sim::options o = scripted({{0.5, "r15\r"}});
  int i_fifteen = -1;
  sim::record r = sim::runfn(
      o,
      [&] {
        openport();
        i_fifteen = putoutandwaitfor("AT", 1, 5, 15, "r1", "r2", "r3", "r4", "r5", "r6", "r7", "r8",
                                     "r9", "r10", "r11", "r12", "r13", "r14", "r15");
        putoutandwaitfor("AT", 1, 5, 16, "r1", "r2", "r3", "r4", "r5", "r6", "r7", "r8", "r9",
                         "r10", "r11", "r12", "r13", "r14", "r15", "r16");
      },
      {"zavtime", "/S", "0123"});
  SCOPED_TRACE("seed " + std::to_string(o.seed));
  EXPECT_EQ(i_fifteen, 15);
  EXPECT_EQ(r.exitcode, 1);
  EXPECT_EQ(r.console, " ARRAY TOO BIG\n 16 16 [AT] \n");
}

// The wait says why it ended, so that its caller never asks the line again: a reply, the
// time-out or the device gone, with the last line read.
TEST(Putoutandwaitlist, SaysWhyTheWaitEndedWithTheLastLineRead) {
  const struct {
    const char* name;
    script bytes;
    double gone_s;  // the device goes away then; -1: never
    int result, gone;
    const char* line;
  } cases[] = {
      {"a reply", {{0.5, "OK\r"}}, -1, 1, 0, "OK"},
      {"the time-out after an unknown line", {{0.5, "HUH\r"}}, -1, 0, 0, "HUH"},
      {"the time-out in silence", {}, -1, 0, 0, ""},
      {"the device gone", {{0.5, "HUH\r"}}, 1.5, 0, 1, "HUH"},
  };
  for (const auto& c : cases) {
    sim::options o = scripted(c.bytes);
    o.device_gone_s = c.gone_s;
    waitreply w;
    double d_done = -1;
    sim::runfn(o,
               [&] {
                 openport();
                 const char* const c_ok[] = {"OK", "0"};
                 w = putoutandwaitlist("AT", 1, 3, c_ok, 2);
                 d_done = sim::now_s();
               },
               {"zavtime", "/S", "0123"});
    SCOPED_TRACE(std::string(c.name) + " seed " + std::to_string(o.seed));
    EXPECT_EQ(w.i_result, c.result);
    EXPECT_EQ(w.i_gone, c.gone);
    EXPECT_STREQ(w.c_line, c.line);
    if (c.gone) {
      EXPECT_LT(d_done, 3.0);  // at once, not at the time-out
    }
  }
}

TEST(Putout, QueuesTheTextAndACrOnlyWhenAsked) {
  sim::options o = scripted({});
  sim::record r = sim::runfn(o,
                             [] {
                               openport();
                               putout("AT", 1);
                               putout("HU", 0);
                               putout("", 1);
                             },
                             {"zavtime", "0123"});
  SCOPED_TRACE("seed " + std::to_string(o.seed));
  EXPECT_EQ(r.sent, "AT\rHU\r");
}

struct getstrcase {
  const char* name;
  script bytes;
  int size;
  int result;
  std::string stored;  // the buffer, prefilled with '#', after the call
  int next;            // what asigetc gives next (-1: nothing)
  double done_s;
};

const getstrcase getstrcases[] = {
    {"limit 1: G stored, CR left", {{0.0, "G\r"}}, 1, 1, "G#######", '\r', 0.1},
    {"leading CR: nothing stored", {{0.0, "\rG"}}, 1, 1, "########", 'G', 0.1},
    {"NUL and controls never stored",
     {{0.0, std::string("G\0\nH\r", 5)}},
     5,
     1,
     "GH######",
     -1,
     0.1},
    {"limit 0: nothing stored", {{0.0, "AB"}}, 0, 1, "########", 'B', 0.1},
    {"limit reached mid-reply", {{0.0, "ABCDEFGH"}}, 3, 1, "ABC#####", 'D', 0.1},
    {"nothing in time: more than 2 s for one", {}, 1, 0, "########", -1, 2.2},
    {"partial reply: more than 8 s for seven", {{0.0, "ABC"}}, 7, 0, "ABC#####", -1, 8.2},
};

TEST(Getstr, LimitsTimeOutAndWhatStaysInTheBuffer) {
  for (const getstrcase& c : getstrcases) {
    sim::options o = scripted(c.bytes);
    int i_result = -1, i_next = -2;
    double d_done = -1;
    char c_buf[9] = "########";
    sim::runfn(o,
               [&] {
                 openport();
                 delay(200);
                 i_result = getstr(c_buf, c.size);
                 d_done = sim::now_s();
                 i_next = asigetc(0);
               },
               {"zavtime", "0123"});
    SCOPED_TRACE(std::string(c.name) + " seed " + std::to_string(o.seed));
    EXPECT_EQ(i_result, c.result);
    EXPECT_EQ(std::string(c_buf), c.stored);
    EXPECT_EQ(i_next < 0 ? -1 : i_next, c.next);
    EXPECT_NEAR(d_done, c.done_s < 1 ? 0.2 : c.done_s, 0.05);
  }
}

// A line that goes while a reply is awaited ends the read at once with its own result, not as
// a time-out that the caller must tell apart by asking the line again.
TEST(Getstr, ALineThatGoesIsItsOwnResult) {
  sim::options o = scripted({{0.0, "AB"}});
  o.device_gone_s = 0.7;
  int i_result = -1;
  double d_done = -1;
  char c_buf[9] = "########";
  sim::runfn(o,
             [&] {
               openport();
               delay(200);
               i_result = getstr(c_buf, 7);
               d_done = sim::now_s();
             },
             {"zavtime", "0123"});
  EXPECT_EQ(i_result, getstr_gone);
  EXPECT_EQ(std::string(c_buf), "AB######");
  EXPECT_NEAR(d_done, 0.7, 0.01);
}

// What a routine that drops input leaves: the next byte asigetc gives (-1: nothing waits) and
// the virtual time at which the routine returned.
struct dropped {
  int next = -2;
  double done_s = -1;
};

dropped afterdrop(const sim::options& o, void (*drop)()) {
  dropped d;
  sim::runfn(o,
             [&] {
               openport();
               drop();
               d.done_s = sim::now_s();
               d.next = asigetc(0);
             },
             {"zavtime", "0123"});
  return d;
}

TEST(Flush, PausesThenDiscardsUpToANul) {
  sim::options o = scripted({{0.1, std::string("AB\0CD", 5)}});
  const dropped d = afterdrop(o, flush);
  SCOPED_TRACE("seed " + std::to_string(o.seed));
  EXPECT_EQ(d.next, 'C');
  EXPECT_NEAR(d.done_s, 0.25, 0.01);
}

// The discard before a request ends once the line is quiet (three character times and 20 ms
// at 300 baud, 120 ms): the rest of a reply goes, a reply still to come stays; a line that never
// falls quiet is left after 250 ms; a NUL ends it as flush's does.
TEST(Drain, DiscardsUntilTheLineIsQuiet) {
  const double quiet = 3 * 10.0 / 300 + 0.020;
  const struct {
    const char* name;
    support::script bytes;
    bool paced;
    int next;  // what asigetc gives after the discard (-1: nothing waits)
    double done_s;
  } cases[] = {
      {"nothing waits", {}, false, -1, quiet},
      {"the rest of a reply, then a quiet line",
       {{0.0, "\n"}, {0.05, "\r\n"}},
       false,
       -1,
       0.05 + quiet},
      {"a reply that comes later stays", {{0.0, "\n"}, {0.5, "G\r"}}, false, -1, quiet},
      {"a line that never falls quiet", {{0.0, std::string(40, 'x')}}, true, -1, 0.25},
      {"a NUL", {{0.0, std::string("AB\0CD", 5)}}, false, 'C', 0.0},
  };
  for (const auto& c : cases) {
    sim::options o = scripted(c.bytes, {}, c.paced);
    const dropped d = afterdrop(o, drain);
    SCOPED_TRACE(std::string(c.name) + " seed " + std::to_string(o.seed));
    EXPECT_EQ(d.next, c.next);
    EXPECT_NEAR(d.done_s, c.done_s, 0.005);
  }
}

}  // namespace
