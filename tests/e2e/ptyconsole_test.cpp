// zavtime with its console on a real terminal (a pseudo-terminal that is its controlling
// terminal, stdin and stdout): keys typed into it while the call runs. Ctrl-S does not stop the
// program (output flow control is off while it runs, and back as found after it); Esc during the
// loop delay ends the call before the clock is set, with its hang-up, duration and log line; Esc
// after the first setting ends it as a good call.
#include <gtest/gtest.h>
#include <poll.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <string>
#include <vector>

#include "support/linerun.h"
#include "support/tempdir.h"
#include "support/testutil.h"

namespace {

struct keycase {
  const char* name;
  const char* after;                  // typed once the terminal shows this text
  const char* typed;                  // the bytes typed
  int code;                           // zavtime's exit code
  const char* shown;                  // on the terminal after the key
  std::vector<std::string> logwords;  // the call log's end word: one of these
  double error;                       // the PC's true error at the end, seconds, within 0.5
};

const keycase kCases[] = {
    {"CtrlSDoesNotStopTheCall",
     "Entering loop",
     "\x13",
     0,
     " Time precision (   0.500) reached",
     {" accuracy "},
     0.0},
    {"EscDuringTheLoopDelay", " Measuring Loop Delay ", "\x1b", 1, " User Exit", {" esc "}, 30.0},
    // read by the loop, or by the hang-up when a first pass ends the loop: a good call either way
    {"EscAfterTheFirstSetting",
     " PC time set to [",
     "\x1b",
     0,
     "User Exit",
     {" esc ", " accuracy "},
     0.0},
};

void PrintTo(const keycase& c, std::ostream* os) { *os << c.name; }

// What the terminal shows within `limit_s`, until it holds `until` (empty: until it closes).
std::string terminal_text(int master, const std::string& until, double limit_s) {
  std::string got;
  const double end = support::mono_s() + limit_s;
  while (support::mono_s() < end && (until.empty() || got.find(until) == std::string::npos)) {
    pollfd p{master, POLLIN, 0};
    if (poll(&p, 1, 200) <= 0) continue;
    char buf[512];
    const ssize_t n = read(master, buf, sizeof buf);
    if (n <= 0) break;
    got.append(buf, static_cast<size_t>(n));
  }
  return got;
}

class PtyConsole : public ::testing::TestWithParam<keycase> {};

TEST_P(PtyConsole, KeysTypedDuringTheCall) {
  const keycase& c = GetParam();
  support::TempDir dir;
  support::runsetup s;
  s.in = support::input::terminal;
  s.line = {"--seed", "3", "--dial-time", "2", "--pc-error", "30"};
  s.args = {"01632960000"};
  s.env = {{"ZAVTIME_LOG", dir.file("calls.log")}};
  // a shell around zavtime keeps the terminal's settings before and after; stdout is the terminal
  s.before = {"/bin/sh", "-c",
              "stty -g > '" + dir.file("before") + "'; \"$@\" >&0; c=$?; stty -g > '" +
                  dir.file("after") + "'; exit $c",
              "sh"};
  s.limit_s = 120;
  support::linechild lc = support::start_line(s);
  ASSERT_GE(lc.keep, 0);
  const int master = dup(lc.keep);  // outlives finish_line, to read what is left
  std::string shown = terminal_text(master, c.after, 90);
  ASSERT_NE(shown.find(c.after), std::string::npos) << shown;
  ASSERT_EQ(write(master, c.typed, 1), 1);
  const support::linerun r = support::finish_line(lc);
  shown += terminal_text(master, "", 2);
  close(master);
  SCOPED_TRACE("terminal:\n" + shown + "\nstderr:\n" + r.err);

  EXPECT_EQ(r.code, c.code);
  EXPECT_LT(r.wall_s, 100);
  EXPECT_NE(shown.find(c.shown), std::string::npos);
  EXPECT_NE(shown.find(" Terminating -  Call duration was approximately "), std::string::npos);
  const std::string log = dir.read("calls.log");
  EXPECT_TRUE(std::any_of(c.logwords.begin(), c.logwords.end(), [&](const std::string& w) {
    return log.find(w) != std::string::npos;
  })) << log;
  ASSERT_TRUE(r.has_error);
  EXPECT_NEAR(r.true_error, c.error, 0.5);
  const std::string before = dir.read("before");
  ASSERT_FALSE(before.empty());
  EXPECT_EQ(before, dir.read("after")) << "the terminal's settings changed";
  EXPECT_NE(std::strtoul(before.c_str(), nullptr, 16) & IXON, 0u) << "flow control as found";
}

INSTANTIATE_TEST_SUITE_P(E2E, PtyConsole, ::testing::ValuesIn(kCases),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
