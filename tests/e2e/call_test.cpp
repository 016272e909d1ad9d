// Whole calls of the real zavtime against the real-time line simulator: exit code, what the
// user reads on the console, what went over the line, and the PC's true error at the end.
// Each case runs in real time (about 15 to 50 s); ctest runs them side by side.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "support/linerun.h"
#include "support/testutil.h"

namespace {

constexpr double kUnchanged = -1.0;  // the PC clock must not have been touched

struct callcase {
  const char* name;
  std::vector<std::string> line;  // zavline's options
  std::vector<std::string> args;  // zavtime's
  int code;
  std::vector<std::string> shown;     // on stdout, in this order
  std::vector<std::string> notshown;  // nowhere on stdout
  std::string zavline;                // in zavline's closing lines
  double pc_error;                    // the PC's error at the start (--pc-error)
  double max_error;                   // |true error| at the end below this; or kUnchanged
  std::vector<std::pair<std::string, size_t>> sent;  // texts the PC sent, and how often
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
     "(CONNECT to line drop)",
     -42.5,
     0.5,
     {{"ATV1E0Q0DT01632960000\r", 1}, {"S\r", 1}, {"L\r$", 3}, {"D\rT\r", 1}, {"HU\r", 1}}},
    {"BusyThenConnect",
     {"--dial", "busy,connect", "--dial-time", "1", "--pc-error", "75"},
     {kNumber},
     0,
     {" Press Esc to terminate \n", " CONNECTED", " Got Status .. OK",
      " Initial correction -00:01:1", kReached, kDuration},
     {"TERMINATING AFTER 3 TRIES"},
     "(CONNECT to line drop)",
     75.0,
     0.5,
     {{"ATV1E0Q0DT01632960000\r", 2}, {"HU\r", 1}}},
    {"DirectMode",
     {"--direct", "--delay", "5", "--pc-error", "-7.25"},
     {"/D"},
     0,
     {" after dialling ", " Got Status .. OK", " PC time set to [", kReached, kDuration},
     {"CONNECTED", "Modem is There"},
     "(direct: from the PC's first byte",
     -7.25,
     0.5,
     {{"AT", 0}, {"HU\r", 0}, {"S\r", 1}}},
    {"StopBitUnitCalibrated",
     {"--direct", "--delay", "5", "--jitter", "1", "--marker", "stop", "--pc-error", "3.25"},
     {"/D", "/M33", "/E10", "/B"},
     0,
     {" PC time set to [", " Initial correction -00:00:03.2", " accuracy of 0.010s.",
      " Time precision (   0.010) reached : "},
     {},
     "the marker's stop bit ends on the second, advance +0.000 s",
     3.25,
     0.015,
     {{"HU\r", 0}}},
    {"TimeZoneAdvanceIsKept",
     {"--dial-time", "1", "--pc-error", "3590"},
     {kNumber, "/+1"},
     0,
     {" CONNECTED", " Initial correction +00:00:", kReached},
     {},
     "after the time-zone advance of 3600 s",
     -10.0,
     0.5,
     {}},
    {"UnitNeverAnswersStatus",
     {"--dial-time", "1", "--status-silences", "1000", "--pc-error", "20"},
     {kNumber},
     1,
     {" CONNECTED", " Checking Status ", " No Status Reply from Time Unit : Terminating\n",
      " Status is { } \n", kDuration},
     {"Loopdelay", "PC time set"},
     "(CONNECT to line drop)",
     20.0,
     kUnchanged,
     {{"S\r", 2}, {"L\r", 0}, {"HU\r", 1}}},
    {"NoModem",
     {"--no-modem", "--pc-error", "-3"},
     {kNumber},
     1,
     {" Connecting to modem ... ", " Modem not Responding: Exiting Program\n"},
     {"CONNECTED", kDuration},
     "no connection was made",
     -3.0,
     kUnchanged,
     {{"ATV1E0Q0DT", 0}}},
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
  EXPECT_NE(r.err.find(c.zavline), std::string::npos) << c.zavline;
  for (const auto& [text, n] : c.sent) EXPECT_EQ(support::count(r.pc_sent, text), n) << text;

  ASSERT_TRUE(r.has_error);
  if (c.max_error == kUnchanged) {
    EXPECT_NEAR(r.true_error, c.pc_error, 0.0015);
  } else {
    EXPECT_LT(std::fabs(r.true_error), c.max_error);
  }
}

INSTANTIATE_TEST_SUITE_P(E2E, E2ECall, ::testing::ValuesIn(kCases),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
