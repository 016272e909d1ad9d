// The real zavtime on a port that zavline serves as real hardware would (a 16550 FIFO that hands
// bytes over at 8, a USB adapter with a 16 ms timer) with the port's knob in a sysfs tree that
// the program may write: the program sets the lowest latency, the call ends on true time as on a
// plain line, and the knob reads as found when the call is over.
#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

#include "support/linerun.h"
#include "support/testutil.h"

namespace {

struct tunecase {
  const char* name;
  std::vector<std::string> line;
  std::vector<std::string> args;
  const char* notes;  // what the verbose output says was set
  const char* found;  // the knob's value as zavline laid it
};

const tunecase kCases[] = {
    {"UnitBehindAFifo",
     {"--rx-fifo", "8"},
     {"/E5", "/B", "0123"},
     " receive FIFO trigger 8 -> 1 (",
     "8"},
    {"ActsBehindAUsbAdapter",
     {"--usb-timer", "16", "--service", "acts"},
     {"/Uacts", "/E5", "/B", "0123"},
     " USB latency timer 16 -> 1 ms (",
     "16"},
};

void PrintTo(const tunecase& c, std::ostream* os) { *os << c.name; }

class E2ERxPath : public ::testing::TestWithParam<tunecase> {};

TEST_P(E2ERxPath, TheProgramTunesThePortAndPutsItBack) {
  const tunecase& c = GetParam();
  std::vector<std::string> line = c.line;
  line.insert(line.end(), {"--rx-tunable", "--dial-time", "1", "--jitter", "2", "--seed", "4"});
  const support::linerun r = support::run_line(line, c.args, 90.0);
  SCOPED_TRACE("stdout:\n" + r.out + "\nstderr:\n" + r.err);
  EXPECT_EQ(r.code, 0);
  EXPECT_NE(r.out.find(c.notes), std::string::npos);
  EXPECT_NE(r.err.find("the command set the port's knob to 1 (its lowest latency); it reads " +
                       std::string(c.found) + " at the end"),
            std::string::npos);
  ASSERT_TRUE(r.has_error);
  EXPECT_NEAR(r.true_error, 0.0, 0.0015);
}

INSTANTIATE_TEST_SUITE_P(E2E, E2ERxPath, ::testing::ValuesIn(kCases),
                         [](const auto& i) { return std::string(i.param.name); });

}  // namespace
