// Whole calls of the real zavtime against the real-time line simulator, through the modem and
// wired: exit code, what the user reads on the console, what went over the line, and the PC's
// true error at the end, as far as the real serial kit and delays make it. Each case runs in
// real time (10 to 20 s); ctest runs them side by side. The simulated world carries the other
// dial outcomes, time units and options (tests/link, tests/timeunit, tests/clock).
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "support/linerun.h"
#include "support/testutil.h"

namespace {

struct callcase {
  const char* name;
  std::vector<std::string> line;  // zavline's options
  std::vector<std::string> args;  // zavtime's
  int code;
  std::vector<std::string> shown;     // on stdout, in this order
  std::vector<std::string> notshown;  // nowhere on stdout
  std::vector<std::string> zavline;   // in zavline's closing lines
  double max_error;                   // |true error| at the end below this
  // texts the PC sent, and how often (a negative count: at least that many)
  std::vector<std::pair<std::string, int>> sent;
};

const char* const kNumber = "01632960000";
const char* const kReached = " Time precision (   0.500) reached :  Residual error is ";
const char* const kDuration = " Terminating -  Call duration was approximately ";

const callcase kCases[] = {
    {"NormalCallConverges",
     {"--dial-time", "2", "--delay", "40", "--jitter", "2", "--pc-error", "-42.5"},
     {kNumber},
     0,
     {" Modem is There [ATV1E0Q0DT01632960000]\n", " CONNECTED", " Got Status .. OK",
      " Loopdelay is  0.0", " PC time set to [", " Initial correction +00:00:42.",
      "\n Entering loop to converge to accuracy of 0.500s. : ", kReached, kDuration},
     {"BUSY", "Unable"},
     {"(CONNECT to line drop)"},
     0.5,
     {{"ATV1E0Q0DT01632960000\r", 1}, {"S\r", 1}, {"L\r$", -2}, {"D\rT\r", 1}, {"HU\r", 1}}},
    {"StopBitUnitCalibrated",
     {"--direct", "--delay", "5", "--jitter", "1", "--marker", "stop", "--pc-error", "3.25"},
     {"/D", "/M33", "/E10", "/B"},
     0,
     {" PC time set to [", " Initial correction -00:00:03.2", " accuracy of 0.010s.",
      " Time precision (   0.010) reached : "},
     {},
     {"the marker's stop bit ends on the second, advance +0.000 s",
      "s (direct: from the PC's first byte to the command's end)"},
     0.015,
     {{"AT", 0}, {"HU\r", 0}, {"S\r", 1}}},
};

void PrintTo(const callcase& c, std::ostream* os) { *os << c.name; }

class E2ECall : public ::testing::TestWithParam<callcase> {};

TEST_P(E2ECall, Runs) {
  const callcase& c = GetParam();
  std::vector<std::string> line = c.line;
  line.insert(line.end(), {"--seed", "11"});
  const support::linerun r = support::run_line(line, c.args);
  SCOPED_TRACE("stdout:\n" + r.out + "\nstderr:\n" + r.err);

  EXPECT_EQ(r.code, c.code);
  EXPECT_FALSE(r.lock_left) << "the port's lock file was left behind";
  EXPECT_TRUE(support::inorder(r.out, c.shown));
  for (const std::string& s : c.notshown) {
    EXPECT_EQ(r.out.find(s), std::string::npos) << "unexpected: [" << s << "]";
  }
  for (const std::string& s : c.zavline) EXPECT_NE(r.err.find(s), std::string::npos) << s;
  for (const auto& [text, n] : c.sent) {
    if (n < 0) {  // at least -n: the loop delay's runs follow the line
      EXPECT_GE(support::count(r.pc_sent, text), static_cast<size_t>(-n)) << text;
    } else {
      EXPECT_EQ(support::count(r.pc_sent, text), static_cast<size_t>(n)) << text;
    }
  }

  ASSERT_TRUE(r.has_error);
  EXPECT_LT(std::fabs(r.true_error), c.max_error);
}

INSTANTIATE_TEST_SUITE_P(E2E, E2ECall, ::testing::ValuesIn(kCases),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
