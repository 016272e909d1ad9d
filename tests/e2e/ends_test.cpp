// Unattended ends of the real zavtime against the real-time line simulator: the Linux words
// --help and --version, a clock it may not set (a user namespace) or cannot write (a full file
// system), an NTP feed it cannot open, and a line that goes away under it, with standard input
// a pipe and a terminal.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "support/linerun.h"

namespace {

const char* const kNumber = "01632960000";
const char* const kDuration = " Terminating -  Call duration was approximately ";
const char* const kUnshare = "/usr/bin/unshare";

bool works(const std::string& command) {
  return std::system((command + " >/dev/null 2>&1").c_str()) == 0;
}

// "text" shown in `out` before "later" (both there).
bool before(const std::string& out, const std::string& text, const std::string& later) {
  const size_t a = out.find(text), b = out.find(later);
  return a != std::string::npos && b != std::string::npos && a < b;
}

TEST(E2EEnds, HelpAndVersionSendNothing) {
  const struct {
    const char* arg;
    const char* shown;
  } cases[] = {{"--help", "    --version, -V -> Show the program's version"},
               {"--version", "zavtime V1.1\n"}};
  for (const auto& c : cases) {
    const support::linerun r = support::run_line({"--seed", "1"}, {c.arg}, 30);
    SCOPED_TRACE(std::string(c.arg) + "\nstdout:\n" + r.out + "\nstderr:\n" + r.err);
    EXPECT_EQ(r.code, 0);
    EXPECT_NE(r.out.find(c.shown), std::string::npos);
    EXPECT_EQ(r.pc_sent, "");
    EXPECT_FALSE(r.lock_left);
    EXPECT_EQ(r.out.find("Trying to open port"), std::string::npos);
  }
  EXPECT_EQ(support::run_line({"--seed", "1"}, {"--version"}, 30).out, "zavtime V1.1\n");
}

// In a user namespace the process holds CAP_SYS_TIME there only: the system clock (the
// default, so ZAVTIME_CLOCK is taken away) is refused before anything is sent. Run only inside
// the namespace, where the clock cannot be set.
TEST(E2EEnds, UserNamespaceIsRefusedBeforeThePortIsOpened) {
  if (!works(std::string(kUnshare) + " --user --map-root-user true")) {
    GTEST_SKIP() << "no user namespaces here";
  }
  support::runsetup s;
  s.around = {kUnshare, "--user", "--map-root-user"};
  s.before = {"env", "-u", "ZAVTIME_CLOCK"};
  s.line = {"--seed", "2", "--pc-error", "10"};
  s.args = {kNumber};
  s.limit_s = 30;
  const support::linerun r = support::run_line(s);
  SCOPED_TRACE("stdout:\n" + r.out + "\nstderr:\n" + r.err);
  EXPECT_EQ(r.code, 1);
  EXPECT_NE(r.err.find("zavtime: the system clock cannot be set from here: CAP_SYS_TIME is held "
                       "only inside a user namespace"),
            std::string::npos);
  EXPECT_EQ(r.pc_sent, "");
  EXPECT_FALSE(r.lock_left);
  EXPECT_EQ(r.out.find("Successfully opened port"), std::string::npos);
  ASSERT_TRUE(r.has_error);
  EXPECT_NEAR(r.true_error, 10.0, 0.0015);  // the file clock of zavline untouched as well
}

// /N names a socket that no chronyd reads: refused with the reason and exit code 1 before the
// port is opened, so that nothing is dialled.
TEST(E2EEnds, AnNtpFeedThatCannotBeOpenedIsRefusedBeforeThePort) {
  support::TempDir dir;
  const std::string sock = dir.file("chrony.zav.sock");
  const support::linerun r =
      support::run_line({"--seed", "3", "--direct"}, {"/D", "/N" + sock}, 30);
  SCOPED_TRACE("stdout:\n" + r.out + "\nstderr:\n" + r.err);
  EXPECT_EQ(r.code, 1);
  EXPECT_NE(r.err.find("zavtime: " + sock + ": cannot reach chronyd's SOCK refclock: No such file"),
            std::string::npos);
  EXPECT_EQ(r.out.find("Trying to open port"), std::string::npos);
  EXPECT_EQ(r.pc_sent, "");
  EXPECT_FALSE(r.lock_left);
}

// The file clock's folder on a small file system of its own (a private mount namespace):
// full before the first setting, or filled up once the loop is running. Either write fails: the
// reason on stderr, the hang-up, exit code 1, and no report of a setting that did not happen.
struct fullcase {
  const char* name;
  const char* filler;  // shell run in the background once zavline has written its clock file
  std::vector<std::string> shown;
  std::vector<std::string> notshown;
};

const fullcase kFull[] = {
    {"FullBeforeTheFirstSetting",
     "dd if=/dev/zero of=\"$0/fill\" bs=4k",
     {" Loopdelay is ", kDuration},
     {" PC time set", " PC Date changed", "Entering loop"}},
    {"FilledUpInTheLoop",
     // waits for the first setting to rewrite the file, then for the loop, and fills it
     "f=\"$0/pc.offset\"; a=$(cat \"$f\"); i=0;"
     " while [ \"$(cat \"$f\")\" = \"$a\" ] && [ $i -lt 600 ]; do sleep 0.1; i=$((i+1)); done;"
     " sleep 3; dd if=/dev/zero of=\"$0/fill\" bs=4k",
     {" PC time set to [", " PC is ", kDuration},
     {" Time precision", " Main Loop Timed Out"}},
};

void PrintTo(const fullcase& c, std::ostream* os) { *os << c.name; }

class E2EFull : public ::testing::TestWithParam<fullcase> {};

TEST_P(E2EFull, AFailedClockWriteEndsTheCallWithCode1) {
  const fullcase& c = GetParam();
  if (!works(std::string(kUnshare) + " --mount true")) GTEST_SKIP() << "no mount namespaces";
  support::TempDir mnt;
  support::runsetup s;
  // 64 KiB of its own: zavline's first clock file is written, then the filler takes the rest.
  const std::string script = std::string("mount -t tmpfs -o size=64k zavclock \"$0\" || exit 99;") +
                             " (while [ ! -s \"$0/pc.offset\" ]; do sleep 0.05; done; " + c.filler +
                             ") >/dev/null 2>&1 & exec \"$@\"";
  s.around = {kUnshare, "--mount", "--propagation", "private", "/bin/sh", "-c", script, mnt.path()};
  s.line = {"--seed",     "4",   "--dial-time",  "1",
            "--pc-error", "-25", "--clock-file", mnt.path() + "/pc.offset"};
  s.args = {kNumber, "/E0", "/T40"};
  s.limit_s = 120;
  const support::linerun r = support::run_line(s);
  SCOPED_TRACE("stdout:\n" + r.out + "\nstderr:\n" + r.err);
  ASSERT_NE(r.code, 99) << "cannot mount";
  EXPECT_EQ(r.code, 1);
  EXPECT_NE(r.err.find("/pc.offset: cannot write the PC clock file: No space left on device"),
            std::string::npos);
  for (const std::string& t : c.shown) EXPECT_NE(r.out.find(t), std::string::npos) << t;
  for (const std::string& t : c.notshown) EXPECT_EQ(r.out.find(t), std::string::npos) << t;
  ASSERT_GE(r.pc_sent.size(), 3u);
  EXPECT_EQ(r.pc_sent.substr(r.pc_sent.size() - 3), "HU\r");  // hung up, then nothing more
  EXPECT_FALSE(r.lock_left);
}

INSTANTIATE_TEST_SUITE_P(E2E, E2EFull, ::testing::ValuesIn(kFull),
                         [](const auto& info) { return std::string(info.param.name); });

// zavline closes the line's terminal under the call: half-way through the first time message
// (the initial setting's capture), half-way through one of the loop's, or between two passes.
// The call ends within seconds with exit code 1 and says the device went away, whether or not
// a key could still come; the program takes under 5% of a core to the end.
struct gonecase {
  const char* name;
  const char* vanish;
  support::input in;
  const char* lastshown;  // the console's last milestone before the end
};

const gonecase kGone[] = {
    {"MidCaptureStdinPipe", "time:1", support::input::pipe, " Loopdelay is "},
    {"MidCaptureStdinTerminal", "time:1", support::input::terminal, " Loopdelay is "},
    {"MidLoopCaptureStdinPipe", "time:3", support::input::pipe, " PC is "},
    {"BetweenLoopPassesStdinTerminal", "after-time:3", support::input::terminal, " PC is "},
};

void PrintTo(const gonecase& c, std::ostream* os) { *os << c.name; }

class E2EGone : public ::testing::TestWithParam<gonecase> {};

TEST_P(E2EGone, EndsWithinSecondsWithCode1) {
  const gonecase& c = GetParam();
  support::runsetup s;
  s.line = {"--seed", "6", "--dial-time", "1", "--pc-error", "30", "--vanish", c.vanish};
  s.args = {kNumber, "/E0", "/T40"};
  s.in = c.in;
  s.limit_s = 90;
  const support::linerun r = support::run_line(s);
  SCOPED_TRACE("stdout:\n" + r.out + "\nstderr:\n" + r.err);
  EXPECT_EQ(r.code, 1);
  EXPECT_NE(r.err.find(": the device went away ("), std::string::npos);
  EXPECT_TRUE(before(r.out, c.lastshown, kDuration));
  EXPECT_EQ(r.out.find("Unable to get Time"), std::string::npos);
  EXPECT_EQ(r.out.find("Main Loop Timed Out"), std::string::npos);
  EXPECT_FALSE(r.lock_left);
  ASSERT_GT(r.closed_at, 0);
  ASSERT_GT(r.cmd_wall_s, 0);
  // the tidy exit's 2 s wait, and little more
  EXPECT_LT(r.cmd_wall_s - r.closed_at, 4.0);
  EXPECT_LT(r.cpu_s / r.cmd_wall_s, 0.05) << r.cpu_s << " s of processor in " << r.cmd_wall_s;
}

INSTANTIATE_TEST_SUITE_P(E2E, E2EGone, ::testing::ValuesIn(kGone),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
