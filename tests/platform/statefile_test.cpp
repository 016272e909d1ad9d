// The state folder on Linux: made when missing, each file replaced whole (no temporary file
// left), a damaged one set aside, only a regular file read, and the lock taken in turns by two
// programs.
#include "ground/statefile.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/file.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <string>

#include "support/tempdir.h"

namespace {

using support::TempDir;

class StateFolder : public ::testing::Test {
 protected:
  void SetUp() override { setenv("ZAVTIME_STATEDIR", dir_.file("state").c_str(), 1); }
  void TearDown() override { unsetenv("ZAVTIME_STATEDIR"); }
  TempDir dir_;
};

TEST_F(StateFolder, MadeWhenMissingAndEachFileReplacedWhole) {
  ASSERT_EQ(statelock("redial.state"), 0);
  std::string text = "left";
  EXPECT_EQ(stateread("redial.state", text), 0);  // none yet
  ASSERT_EQ(statewrite("redial.state", "one\n"), 0);
  ASSERT_EQ(statewrite("redial.state", "two\n"), 0);
  stateunlock("redial.state");
  ASSERT_EQ(stateread("redial.state", text), 1);
  EXPECT_EQ(text, "two\n");
  // the file and its lock file, no temporary file
  int n = 0;
  for (const auto& e : std::filesystem::directory_iterator(dir_.file("state"))) {
    const std::string name = e.path().filename();
    EXPECT_TRUE(name == "redial.state" || name == "redial.state.lock") << name;
    ++n;
  }
  EXPECT_EQ(n, 2);
  EXPECT_EQ(statepath("redial.state"), dir_.file("state") + "/redial.state");
}

TEST_F(StateFolder, ASetAsideFileIsKeptBesideAndNoLongerRead) {
  dir_.write("state/redial.state", "garbage");
  ASSERT_EQ(statesetaside("redial.state"), 0);
  std::string text;
  EXPECT_EQ(stateread("redial.state", text), 0);
  EXPECT_EQ(dir_.read("state/redial.state.bad"), "garbage");
}

TEST_F(StateFolder, OnlyARegularFileIsRead) {
  dir_.write("elsewhere", "not ours");
  std::filesystem::create_directories(dir_.file("state"));
  std::filesystem::create_symlink(dir_.file("elsewhere"), dir_.file("state/redial.state"));
  std::string text;
  EXPECT_EQ(stateread("redial.state", text), -1);
  std::filesystem::remove(dir_.file("state/redial.state"));
  ASSERT_EQ(mkfifo(dir_.file("state/redial.state").c_str(), 0600), 0);
  EXPECT_EQ(stateread("redial.state", text), -1);  // and without waiting for a writer
}

// A second program waits for the lock while the first holds it.
TEST_F(StateFolder, TwoProgramsTakeTheLockInTurns) {
  ASSERT_EQ(statelock("redial.state"), 0);
  int done[2];
  ASSERT_EQ(pipe(done), 0);
  const pid_t pid = fork();
  if (pid == 0) {
    // the parent's lock is not ours to keep: fork shares its open file description
    for (int fd = 3; fd < 1024; ++fd) {
      if (fd != done[1]) close(fd);
    }
    // a new open file description of the lock file, as another program has
    const int fd = open(statepath("redial.state.lock").c_str(), O_RDWR);
    const int r = flock(fd, LOCK_EX);
    const char c = r == 0 ? 'y' : 'n';
    (void)!write(done[1], &c, 1);
    _exit(0);
  }
  close(done[1]);
  usleep(200000);
  fcntl(done[0], F_SETFL, O_NONBLOCK);
  char c = 0;
  EXPECT_EQ(read(done[0], &c, 1), -1);  // still waiting
  stateunlock("redial.state");
  fcntl(done[0], F_SETFL, 0);
  EXPECT_EQ(read(done[0], &c, 1), 1);
  EXPECT_EQ(c, 'y');
  int status = 0;
  waitpid(pid, &status, 0);
  close(done[0]);
}

TEST_F(StateFolder, AFolderThatCannotBeMadeIsRefused) {
  dir_.write("file", "");
  setenv("ZAVTIME_STATEDIR", dir_.file("file/state").c_str(), 1);
  EXPECT_EQ(statelock("redial.state"), -1);
}

}  // namespace
