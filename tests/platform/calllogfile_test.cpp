// The call log's file: created whole with its header, then one line appended per call; nothing
// without ZAVTIME_LOG; one warning and no failure when it cannot be written.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <string>

#include "ground/calllog.h"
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
  dir_.write("folder/.keep", "");
  const struct {
    const char* name;
    std::string path;
    std::string reason;
  } cases[] = {
      {"its folder is missing", dir_.file("gone/calls.log"), "No such file or directory"},
      {"it is a folder", dir_.file("folder"), "Is a directory"},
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
