// The transcript's files: one a day named by its UTC date, in the folder that ZAVTIME_TRANSCRIPT
// names or else the call log's; entries kept in memory until written out; a call's and a day's
// bound, each marked once; old days removed; an unwritable folder or a failed write one warning,
// and the call goes on; a signal's exit still writes what was kept.
#include <gtest/gtest.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <filesystem>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "ground/transcript.h"
#include "platform/exitguard_posix.h"
#include "platform/transcript_posix.h"
#include "support/spawn.h"
#include "support/tempdir.h"

namespace {

using support::TempDir;

int64_t today() { return static_cast<int64_t>(::time(nullptr)) / 86400; }

std::string todayname() {
  char c[64];
  transcript::dayname(c, sizeof c, today());
  return c;
}

std::vector<std::string> lines(const std::string& text) {
  std::vector<std::string> out;
  std::istringstream in(text);
  for (std::string l; std::getline(in, l);) out.push_back(l);
  return out;
}

class TranscriptFile : public ::testing::Test {
 protected:
  void SetUp() override { setenv("ZAVTIME_TRANSCRIPT", dir_.path().c_str(), 1); }
  void TearDown() override {
    unsetenv("ZAVTIME_TRANSCRIPT");
    unsetenv("ZAVTIME_LOG");
    unsetenv("ZAVTIME_TRANSCRIPT_DAYS");
    transcriptbegin("");  // none asked for: the last one is closed
  }
  TempDir dir_;
};

TEST(TranscriptDayName, NamesADayAndReadsOnlyItsOwnNamesBack) {
  const struct {
    int64_t days;
    const char* name;
  } days[] = {{0, "transcript-1970-01-01.log"},
              {20812, "transcript-2026-12-25.log"},
              {11016, "transcript-2000-02-29.log"}};
  for (const auto& d : days) {
    char c[64];
    transcript::dayname(c, sizeof c, d.days);
    EXPECT_EQ(std::string(c), d.name);
    EXPECT_EQ(transcript::dayofname(d.name), d.days) << d.name;
  }
  for (const char* other :
       {"transcript-2026-13-01.log", "transcript-2026-02-30.log", "transcript-2026-12-25.log.1",
        "transcript-26-12-25.log", "transcript-2026-1-255.log", "calls.log",
        "transcript-+026-12-25.log"}) {
    EXPECT_EQ(transcript::dayofname(other), -1) << other;
  }
}

// Nothing reaches the disk while the call goes on; at the flush every entry is one line, stamped
// with the UTC time to the millisecond, the process and the seconds since the call began.
TEST_F(TranscriptFile, EntriesAreKeptUntilTheFlushThenWrittenStampedAndMarked) {
  transcriptbegin("call: zavtime 0123");
  transcriptput(tkind::sent, "[AT\\x0D]");
  transcriptput(tkind::received, "[OK\\x0D\\x0A]");
  transcriptput(tkind::note, "pass 1: PC error +0.0001 s");
  transcriptput(tkind::error, "a raw\ncontrol byte");
  ASSERT_TRUE(dir_.exists(todayname()));
  EXPECT_EQ(dir_.read(todayname()), "");
  transcriptflush();
  const std::vector<std::string> l = lines(dir_.read(todayname()));
  ASSERT_EQ(l.size(), 5u) << dir_.read(todayname());
  const std::regex stamp(R"(\d{4}-\d\d-\d\d \d\d:\d\d:\d\d\.\d{3} \[(\d+)\] \+\d+\.\d{3} (.*))");
  const char* const rest[] = {"note call: zavtime 0123", "sent [AT\\x0D]",
                              "received [OK\\x0D\\x0A]", "note pass 1: PC error +0.0001 s",
                              "error a raw?control byte"};
  for (size_t i = 0; i < l.size(); ++i) {
    std::smatch m;
    ASSERT_TRUE(std::regex_match(l[i], m, stamp)) << l[i];
    EXPECT_EQ(m[1], std::to_string(getpid()));
    EXPECT_EQ(m[2], rest[i]);
  }
  transcriptflush();  // nothing new: nothing written
  EXPECT_EQ(lines(dir_.read(todayname())).size(), 5u);
  struct stat st;
  ASSERT_EQ(stat(dir_.file(todayname()).c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0640u);
}

TEST_F(TranscriptFile, TheFolderIsTheOneNamedElseTheCallLogsElseNone) {
  TempDir logdir;
  const struct {
    const char* name;
    const char* transcript;  // nullptr: unset
    std::string log;         // empty: unset
    const TempDir* where;    // nullptr: no transcript
  } cases[] = {
      {"named", dir_.path().c_str(), logdir.file("calls.log"), &dir_},
      {"the call log's folder", nullptr, logdir.file("calls.log"), &logdir},
      {"named empty: none", "", logdir.file("calls.log"), nullptr},
      {"neither: none", nullptr, "", nullptr},
  };
  for (const auto& c : cases) {
    std::filesystem::remove(dir_.file(todayname()));
    std::filesystem::remove(logdir.file(todayname()));
    if (c.transcript != nullptr) {
      setenv("ZAVTIME_TRANSCRIPT", c.transcript, 1);
    } else {
      unsetenv("ZAVTIME_TRANSCRIPT");
    }
    if (!c.log.empty()) {
      setenv("ZAVTIME_LOG", c.log.c_str(), 1);
    } else {
      unsetenv("ZAVTIME_LOG");
    }
    transcriptbegin("call");
    transcriptflush();
    EXPECT_EQ(dir_.exists(todayname()), c.where == &dir_) << c.name;
    EXPECT_EQ(logdir.exists(todayname()), c.where == &logdir) << c.name;
  }
}

TEST_F(TranscriptFile, AFolderThatCannotBeWrittenIsOneWarningAndTheCallGoesOn) {
  dir_.write("plain", "");
  const struct {
    const char* name;
    std::string folder;
    std::string reason;
  } cases[] = {
      {"missing", dir_.file("gone"), "No such file or directory"},
      {"a file", dir_.file("plain"), "Not a directory"},
  };
  for (const auto& c : cases) {
    setenv("ZAVTIME_TRANSCRIPT", c.folder.c_str(), 1);
    testing::internal::CaptureStderr();
    transcriptbegin("call");
    for (int i = 0; i < 3; ++i) {
      transcriptput(tkind::note, "pass");
      transcriptflush();
    }
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "zavtime: warning: transcript " + c.folder +
                                                          "/" + todayname() + ": " + c.reason +
                                                          " (this call has no transcript)\n")
        << c.name;
  }
}

using support::childrun;
using support::inchild;

// A full disk (here the file size limit): one warning for the call, however often it is written,
// no torn line, and the call goes on.
TEST_F(TranscriptFile, AFailedWriteIsOneWarningAndLeavesNoTornLine) {
  dir_.write(todayname(), "an earlier call\n");
  const childrun r = inchild([] {
    signal(SIGXFSZ, SIG_IGN);
    const rlimit lim{40, 40};  // no whole line fits after the earlier call's
    if (setrlimit(RLIMIT_FSIZE, &lim) != 0) _exit(98);
    transcriptbegin("call");
    for (int i = 0; i < 3; ++i) {
      transcriptput(tkind::note, "a pass of the convergence loop");
      transcriptflush();
    }
    _exit(7);  // the call went on
  });
  EXPECT_EQ(r.code, 7);
  EXPECT_EQ(r.err, "zavtime: warning: transcript " + dir_.file(todayname()) +
                       ": File too large (this call's transcript is incomplete)\n");
  EXPECT_EQ(dir_.read(todayname()), "an earlier call\n");
}

// A call's entries past its bound are left out after one line that says so.
TEST_F(TranscriptFile, ACallPastItsBoundIsCutWithOneLine) {
  transcriptbegin("call");
  const std::string entry(200, 'x');
  for (size_t u = 0; u < 2 * transcript::kCallMax / entry.size(); ++u) {
    transcriptput(tkind::received, entry.c_str());
    if (u % 1000 == 0) transcriptflush();
  }
  transcriptflush();
  const std::string text = dir_.read(todayname());
  EXPECT_LE(text.size(), transcript::kCallMax + 1024);
  EXPECT_GT(text.size(), transcript::kCallMax - 1024);
  const std::vector<std::string> l = lines(text);
  ASSERT_FALSE(l.empty());
  EXPECT_NE(l.back().find("note transcript: this call's bound reached"), std::string::npos);
  EXPECT_EQ(text.find("bound reached"), text.rfind("bound reached"));
}

// A day's file at its bound: one line says so, and later calls add nothing to it.
TEST_F(TranscriptFile, ADayFilePastItsBoundGetsOneLineAndNothingMore) {
  const std::string path = dir_.file(todayname());
  dir_.write(todayname(), "");
  ASSERT_EQ(truncate(path.c_str(), transcript::kFileMax - 100), 0);  // sparse: no disk used
  for (int call = 0; call < 3; ++call) {
    transcriptbegin("call");
    transcriptput(tkind::note, std::string(200, 'y').c_str());
    transcriptflush();
  }
  const std::uintmax_t size = std::filesystem::file_size(path);
  EXPECT_GT(size, transcript::kFileMax - 100);
  EXPECT_LT(size, transcript::kFileMax + 100);
  const std::string text = dir_.read(todayname());
  const std::string tail = "the day's file is full; the day's further calls are left out\n";
  EXPECT_EQ(text.substr(text.size() - tail.size()), tail);
  EXPECT_EQ(text.find("file is full"), text.rfind("file is full"));
}

TEST_F(TranscriptFile, DaysOlderThanTheKeptOnesAreRemovedWhenADayBegins) {
  char c[64];
  for (int64_t ago : {0, 1, 2, 3, 40}) {
    transcript::dayname(c, sizeof c, today() - ago);
    dir_.write(c, "old\n");
  }
  transcript::dayname(c, sizeof c, today() - 50);
  const std::string oldname = c;
  std::filesystem::create_directory(dir_.file(oldname));  // not a regular file: left alone
  dir_.write("calls.log", "kept\n");
  dir_.write("transcript-notes.log", "kept\n");
  std::filesystem::remove(dir_.file(todayname()));
  setenv("ZAVTIME_TRANSCRIPT_DAYS", "2", 1);
  transcriptbegin("call");  // today's file is made: the old days go
  std::vector<std::string> left;
  for (const auto& e : std::filesystem::directory_iterator(dir_.path())) {
    left.push_back(e.path().filename().string());
  }
  std::sort(left.begin(), left.end());
  std::vector<std::string> want{"calls.log", "transcript-notes.log", oldname, todayname()};
  for (int64_t ago : {1, 2}) {
    transcript::dayname(c, sizeof c, today() - ago);
    want.push_back(c);
  }
  std::sort(want.begin(), want.end());
  EXPECT_EQ(left, want);

  transcript::prune(dir_.path().c_str(), today() + 100, 0);  // 0 keeps every day
  EXPECT_EQ(static_cast<size_t>(dir_.count()), want.size());
}

// SIGTERM during a call: the exit guard still writes what was kept, and says why it ended.
TEST_F(TranscriptFile, ASignalsExitWritesWhatWasKept) {
  const childrun r = inchild([] {
    guard_install();
    transcriptbegin("call");
    transcriptput(tkind::sent, "[T\\x0D]");
    kill(getpid(), SIGTERM);
    _exit(9);  // not reached
  });
  EXPECT_EQ(r.code, 1);
  const std::vector<std::string> l = lines(dir_.read(todayname()));
  ASSERT_EQ(l.size(), 3u) << dir_.read(todayname());
  EXPECT_NE(l[1].find(" sent [T\\x0D]"), std::string::npos);
  EXPECT_NE(l[2].find(" error the call was ended by a signal"), std::string::npos);
}

}  // namespace
