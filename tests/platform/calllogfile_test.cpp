// The call log's file: created whole with its header, then one line appended per call; nothing
// without ZAVTIME_LOG; one warning and no failure when it cannot be written; only a regular file
// is written (no link followed, no FIFO waited on), and a line is whole or not there.
#include <gtest/gtest.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <functional>
#include <string>

#include "ground/calllog.h"
#include "support/spawn.h"
#include "support/tempdir.h"

namespace {

using support::TempDir;

class CallLogFile : public ::testing::Test {
 protected:
  void TearDown() override { unsetenv("ZAVTIME_LOG"); }
  TempDir dir_;
};

TEST_F(CallLogFile, NewLogGetsTheHeaderThenOneLineACall) {
  setenv("ZAVTIME_LOG", dir_.file("calls.log").c_str(), 1);
  logappend("H\n", "one\n");
  logappend("H\n", "two\n");
  EXPECT_EQ(dir_.read("calls.log"), "H\none\ntwo\n");
  EXPECT_EQ(dir_.count(), 1);  // no temporary file left behind

  dir_.write("kept.log", "old\n");  // a log that is there already is only appended to
  setenv("ZAVTIME_LOG", dir_.file("kept.log").c_str(), 1);
  logappend("H\n", "three\n");
  EXPECT_EQ(dir_.read("kept.log"), "old\nthree\n");
}

TEST_F(CallLogFile, NoLogAskedForWritesNothing) {
  unsetenv("ZAVTIME_LOG");
  logappend("H\n", "one\n");
  setenv("ZAVTIME_LOG", "", 1);
  logappend("H\n", "one\n");
  EXPECT_EQ(dir_.count(), 0);
}

TEST_F(CallLogFile, AnUnwritableLogWarnsOnceAndGoesOn) {
  dir_.write("plain", "");
  const struct {
    const char* name;
    std::string path;
    std::string reason;
  } cases[] = {
      {"its folder is missing", dir_.file("gone/calls.log"), "No such file or directory"},
      {"its folder is a file", dir_.file("plain/calls.log"), "Not a directory"},
  };
  for (const auto& c : cases) {
    setenv("ZAVTIME_LOG", c.path.c_str(), 1);
    testing::internal::CaptureStderr();
    logappend("H\n", "one\n");
    EXPECT_EQ(
        testing::internal::GetCapturedStderr(),
        "zavtime: warning: call log " + c.path + ": " + c.reason + " (this call is not logged)\n")
        << c.name;
  }
}

// Whoever can write to the log's folder may plant something at its path: a FIFO must not hang
// the end of the call, a link must not make a root run append to the file it names.
TEST_F(CallLogFile, APathThatIsNoRegularFileIsWarnedOfAndLeftAlone) {
  dir_.write("target", "T\n");
  const struct {
    const char* kind;
    std::string path;
    std::function<void(const std::string&)> make;
  } cases[] = {
      {"a FIFO", dir_.file("fifo.log"), [](const std::string& p) { mkfifo(p.c_str(), 0666); }},
      {"a symbolic link", dir_.file("link.log"),
       [&](const std::string& p) { std::filesystem::create_symlink(dir_.file("target"), p); }},
      {"a symbolic link", dir_.file("dangling.log"),
       [&](const std::string& p) { std::filesystem::create_symlink(dir_.file("none"), p); }},
      {"a device", "/dev/null", [](const std::string&) {}},
      {"a directory", dir_.file("folder"), [](const std::string& p) { mkdir(p.c_str(), 0777); }},
  };
  for (const auto& c : cases) {
    c.make(c.path);
    setenv("ZAVTIME_LOG", c.path.c_str(), 1);
    EXPECT_EXIT(
        {
          alarm(5);  // a FIFO opened for writing would wait here for a reader
          logappend("H\n", "one\n");
          std::_Exit(0);
        },
        testing::ExitedWithCode(0),
        "^zavtime: warning: call log " + c.path + " is " + c.kind +
            ", not a regular file \\(this call is not logged\\)\n$")
        << c.path;
  }
  EXPECT_EQ(dir_.read("target"), "T\n");
  EXPECT_FALSE(dir_.exists("none"));
}

// Runs logappend(header, line) in a child whose files end at `bytes` (a write beyond fails with
// EFBIG instead of a signal); its stderr comes back through a pipe, which has no such limit.
std::string append_with_size_limit(rlim_t bytes, const char* header, const char* line) {
  const support::childrun r = support::inchild([&] {
    signal(SIGXFSZ, SIG_IGN);
    const rlimit lim{bytes, bytes};
    if (setrlimit(RLIMIT_FSIZE, &lim) != 0) _exit(98);
    logappend(header, line);
  });
  return r.code == 0 ? r.err : "child failed: " + r.err;
}

// A write cut short (a full disk; here the file size limit, whose write fails with EFBIG) is
// undone: no torn line for the next call's line to be glued to, and the warning says why.
TEST_F(CallLogFile, AShortWriteLeavesNoPartOfTheLineAndSaysWhy) {
  const struct {
    const char* name;
    const char* before;  // nullptr: no log yet
    rlim_t limit;
    std::string after;
  } cases[] = {
      {"a line", "H\nold\n", 9, "H\nold\nnext\n"},
      {"a new log's header", nullptr, 1, "H\nnext\n"},
  };
  for (const auto& c : cases) {
    if (c.before) dir_.write("calls.log", c.before);
    setenv("ZAVTIME_LOG", dir_.file("calls.log").c_str(), 1);
    EXPECT_EQ(append_with_size_limit(c.limit, "H\n", "a long line\n"),
              "zavtime: warning: call log " + dir_.file("calls.log") +
                  ": File too large (this call is not logged)\n")
        << c.name;
    EXPECT_EQ(dir_.read("calls.log"), c.before ? c.before : "") << c.name;
    logappend("H\n", "next\n");
    EXPECT_EQ(dir_.read("calls.log"), c.after) << c.name;
    EXPECT_EQ(dir_.count(), 1) << c.name;  // no temporary file left behind
    std::filesystem::remove(dir_.file("calls.log"));
  }
}

TEST(CallLogStamp, IsTheUtcDateAndTime) {
  char stamp[32];
  logstamp(stamp, sizeof stamp);
  const std::string s = stamp;
  ASSERT_EQ(s.size(), 19u) << s;
  EXPECT_EQ(s[4], '-');
  EXPECT_EQ(s[10], ' ');
  EXPECT_EQ(s[13], ':');
  const time_t now = time(nullptr);
  tm utc;
  gmtime_r(&now, &utc);
  EXPECT_EQ(std::stoi(s.substr(0, 4)), utc.tm_year + 1900);
}

}  // namespace
