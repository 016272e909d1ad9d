// A hang-up during the 30 s pause after a busy line, in real time against the line simulator:
// the line's terminal closing under the program (zavline killed, as a modem pulled out) or
// SIGHUP to the program ends the call within a second, not at the pause's next dial.
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <unistd.h>

#include <fstream>
#include <string>

#include "support/linerun.h"
#include "support/tempdir.h"
#include "support/testutil.h"

namespace {

// The first child of `pid` (the command zavline runs); -1 when it has none.
pid_t child_of(pid_t pid) {
  std::ifstream f("/proc/" + std::to_string(pid) + "/task/" + std::to_string(pid) + "/children");
  pid_t c = -1;
  return (f >> c) ? c : -1;
}

// Reads the command's stdout until `text` shows or `limit_s` passes; true when it showed.
bool await_text(int fd, const std::string& text, double limit_s, std::string* out) {
  const double end = support::mono_s() + limit_s;
  while (out->find(text) == std::string::npos) {
    const double left = end - support::mono_s();
    pollfd p{fd, POLLIN, 0};
    if (left <= 0 || poll(&p, 1, static_cast<int>(left * 1000) + 1) <= 0) return false;
    char buf[512];
    const ssize_t n = read(fd, buf, sizeof buf);
    if (n <= 0) return false;
    out->append(buf, static_cast<size_t>(n));
  }
  return true;
}

struct hangcase {
  const char* name;
  bool line_closes;  // zavline dies and the line's terminal with it; else SIGHUP to the command
  const char* said;  // on stderr
};

const hangcase kHangs[] = {
    {"LineClosesUnderIt", true, ": the device went away ("},
    {"SighupToTheCommand", false, ""},
};

void PrintTo(const hangcase& c, std::ostream* os) { *os << c.name; }

class E2EBusyPause : public ::testing::TestWithParam<hangcase> {};

TEST_P(E2EBusyPause, AHangUpEndsTheCallWithinASecond) {
  const hangcase& c = GetParam();
  support::TempDir dir;
  support::runsetup s;
  s.line = {"--seed",      "3", "--dial",       "busy,connect",
            "--dial-time", "1", "--clock-file", dir.file("pc.offset")};
  s.args = {"01632960000"};
  s.limit_s = 60;
  support::linechild lc = support::start_line(s);
  ASSERT_GT(lc.c.pid, 0);
  std::string shown;
  const bool paused = await_text(lc.c.out, " Press Esc to terminate \n", 20, &shown);
  const pid_t cmd = child_of(lc.c.pid);
  usleep(2500 * 1000);  // well into the pause
  const double hung = support::mono_s();
  if (paused && cmd > 0) {
    if (c.line_closes) {
      kill(lc.c.pid, SIGKILL);
    } else {
      kill(cmd, SIGHUP);
    }
  }
  const support::linerun r = support::finish_line(lc);  // ends when the command's output closes
  const double ended = lc.start + r.wall_s;
  SCOPED_TRACE("stdout:\n" + shown + r.out + "\nstderr:\n" + r.err);
  ASSERT_TRUE(paused);
  ASSERT_GT(cmd, 0);
  EXPECT_LT(ended - hung, 1.0);
  EXPECT_NE(r.err.find(c.said), std::string::npos);
  EXPECT_EQ(support::count(r.pc_sent, "DT01632960000\r"), 1u);  // no second dial
  EXPECT_FALSE(r.lock_left);
}

INSTANTIATE_TEST_SUITE_P(E2E, E2EBusyPause, ::testing::ValuesIn(kHangs),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
