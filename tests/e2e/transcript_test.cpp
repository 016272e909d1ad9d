// The transcript of a real call through zavline, whose first number finds no carrier and whose
// fallback connects: the modem's commands, both numbers' results, the lines received, the loop
// delay's runs, the passes and the clock's writes, each line stamped and marked; the call log
// has a line for each number, and stderr names the one that failed.
#include <gtest/gtest.h>

#include <filesystem>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "support/linerun.h"
#include "support/tempdir.h"
#include "support/testutil.h"

namespace {

using support::count;
using support::inorder;

// The transcript files in `dir`, their text joined.
std::string transcripts(const support::TempDir& dir, int* files) {
  std::string text;
  *files = 0;
  for (const auto& e : std::filesystem::directory_iterator(dir.path())) {
    const std::string name = e.path().filename().string();
    if (name.rfind("transcript-", 0) != 0) continue;
    ++*files;
    text += dir.read(name);
  }
  return text;
}

TEST(E2ETranscript, AFallbackCallsTranscriptHoldsBothNumbersAndTheWholeCall) {
  support::TempDir dir;
  support::runsetup s;
  s.line = {"--seed", "5", "--dial", "no-carrier,connect", "--dial-time", "1", "--pc-error", "20"};
  s.args = {"/S", "/F01632960001", "01632960000"};
  s.env = {{"ZAVTIME_TRANSCRIPT", dir.path()}, {"ZAVTIME_LOG", dir.file("calls.log")}};
  s.limit_s = 120;
  const support::linerun r = support::run_line(s);
  int files = 0;
  const std::string t = transcripts(dir, &files);
  SCOPED_TRACE("transcript:\n" + t + "stdout:\n" + r.out + "stderr:\n" + r.err);
  ASSERT_EQ(r.code, 0);
  EXPECT_EQ(files, 1);
  EXPECT_TRUE(inorder(
      t, {" note call: ",
          " /S /F01632960001 01632960000\n",
          " sent [AT\\x0D]\n",
          "OK",
          " sent [ATV1E0Q0DT01632960000\\x0D]\n",
          "NO CARRIER",
          " error number 01632960000 failed: the modem found no carrier (nocarrier); trying the "
          "next number, 01632960001\n",
          " sent [ATV1E0Q0DT01632960001\\x0D]\n",
          "CONNECT",
          " sent [S\\x0D]\n",
          " received [G\\x0D]\n",
          " sent [L\\x0D]\n",
          " sent [$]\n",
          " received [$]\n",
          " note loop delay run: ",
          " note loop delay 0.0",
          " sent [D\\x0D]\n",
          " received [",
          " sent [T\\x0D]\n",
          " received [",
          "\\x0D",
          "\\x0D",
          "\\x0D",
          " note first reading: ",
          " note clock write: DOS time ",
          " note clock write: tick count ",
          " sent [T\\x0D]\n",
          " note pass 1: PC error ",
          " sent [HU\\x0D]\n",
          "NO CARRIER",
          " note call ends: accuracy, exit code 0\n"}));
  // as many runs as the accuracy asks for, each with its own line
  EXPECT_GE(count(t, " note loop delay run: "), 2u);
  // every line stamped, by one process, and marked with one of the four kinds
  const std::regex line(R"(\d{4}-\d\d-\d\d \d\d:\d\d:\d\d\.\d{3} \[(\d+)\] \+\d+\.\d{3} )"
                        R"((sent \[.*\]|received \[.*\]|note .+|error .+))");
  std::istringstream in(t);
  std::string pid;
  for (std::string l; std::getline(in, l);) {
    std::smatch m;
    ASSERT_TRUE(std::regex_match(l, m, line)) << l;
    if (pid.empty()) pid = m[1];
    EXPECT_EQ(m[1], pid) << l;
  }
  // the call log's line for each number; stderr names the first, the console does not (/S)
  const std::vector<std::vector<std::string>> log = support::loglines(dir.read("calls.log"));
  ASSERT_EQ(log.size(), 2u) << dir.read("calls.log");
  EXPECT_EQ(log[0][2], "01632960000");
  EXPECT_EQ(log[0][7], "nocarrier");
  EXPECT_EQ(log[0][9], "-");
  EXPECT_EQ(log[1][2], "01632960001");
  EXPECT_EQ(log[1][7], "accuracy");
  EXPECT_EQ(log[1][9], "0");
  EXPECT_EQ(count(r.err, "zavtime: number 01632960000 failed: "), 1u);
  EXPECT_EQ(r.out.find("0163296000"), std::string::npos);
}

}  // namespace
