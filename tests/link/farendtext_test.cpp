// Text from the far end reaches the console shown, never obeyed: a modem reply and a status
// reply holding ESC sequences, C1 codes (8-bit and in UTF-8), DEL and bytes 0x80-0xFF come out
// with every byte outside printable ASCII as \xNN, and nothing else but printable text and
// newlines is printed.
#include <gtest/gtest.h>

#include <string>

#include "ground/serialkit.h"
#include "link/dialogue.h"
#include "support/simtest.h"
#include "world.h"

namespace {

// The first byte of `s` that a terminal could obey (not printable ASCII, not a newline);
// npos when none.
size_t firstraw(const std::string& s) {
  for (size_t i = 0; i < s.size(); ++i) {
    const unsigned char c = static_cast<unsigned char>(s[i]);
    if (c != '\n' && (c < 0x20 || c > 0x7E)) return i;
  }
  return std::string::npos;
}

struct replycase {
  const char* name;
  std::string bytes;  // the reply line as sent (CR-ended)
  std::string shown;  // between the brackets of its Unknown String line
};

// The reader drops bytes below 32 (ESC among them) and keeps the rest; what it keeps outside
// printable ASCII is shown escaped.
const replycase replycases[] = {
    {"ESC sequences lose their ESC", "\x1B[2J\x1B]0;pwned\a\r", "[2J]0;pwned"},
    {"8-bit CSI",
     "\x9B"
     "2J\x9D"
     "0;x\x9C\r",
     "\\x9B2J\\x9D0;x\\x9C"},
    {"C1 in UTF-8",
     "\xC2\x9B"
     "31mRED\r",
     "\\xC2\\x9B31mRED"},
    {"DEL and high bytes",
     "A\x7F\x80\xA0\xFF"
     "B\r",
     "A\\x7F\\x80\\xA0\\xFFB"},
    {"a line of 0x9B, four times as long shown", std::string(40, '\x9B') + "\r",
     [] {
       std::string s;
       for (int i = 0; i < 40; ++i) s += "\\x9B";
       return s;
     }()},
};

TEST(FarEndText, ModemRepliesAreShownEscaped) {
  for (const replycase& c : replycases) {
    sim::options o = support::scripted({{0.5, c.bytes}, {3.5, "OK\r"}});
    int i_result = -1;
    const sim::record r = sim::runfn(o,
                                     [&] {
                                       ASSERT_EQ(asiopen(0, 7, 50, 50, 300, 0, 1, 8, 1, 1), 0);
                                       i_result = putoutandwaitfor("AT", 1, 10, 2, "OK", "0");
                                     },
                                     {"zavtime", "0123"});
    SCOPED_TRACE(c.name);
    EXPECT_EQ(i_result, 1);
    EXPECT_NE(r.console.find(support::unknown(c.shown)), std::string::npos) << r.console;
    EXPECT_EQ(firstraw(r.console), std::string::npos) << r.console;
  }
}

struct statuscase {
  const char* name;
  std::string reply;  // for each "S" CR
  const char* shown;  // the Status line
};

const statuscase statuscases[] = {
    {"8-bit CSI", "\x9B\r", " Status is {\\x9B} \n"},
    {"DEL", "\x7F\r", " Status is {\\x7F} \n"},
    {"a high byte", "\xFF\r", " Status is {\\xFF} \n"},
    {"C1 in UTF-8: its first byte", "\xC2\x9B\r", " Status is {\\xC2} \n"},
    {"an ESC sequence: ESC dropped", "\x1B[2J\r", " Status is {[} \n"},
};

TEST(FarEndText, StatusRepliesAreShownEscaped) {
  for (const statuscase& c : statuscases) {
    sim::options o;
    o.seed = 41;
    o.unit.status = c.reply;
    const sim::record r = sim::run(o, {"zavtime", "5551234"});
    SCOPED_TRACE(std::string(c.name) + " seed " + std::to_string(r.seed));
    EXPECT_EQ(r.exitcode, 1);
    EXPECT_NE(r.console.find(c.shown), std::string::npos) << r.console;
    EXPECT_EQ(firstraw(r.console), std::string::npos) << r.console;
    EXPECT_EQ(firstraw(r.log), std::string::npos) << r.log;
  }
}

}  // namespace
