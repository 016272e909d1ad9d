// The call log of the real program, ZAVTIME_LOG: two calls on two lines at the same time write
// one log, one header and a whole line each. (What a line holds for each end of a call is shown
// in the simulated world, tests/ground/calllog_test.cpp; the file's header and appends in
// tests/platform/calllogfile_test.cpp.)
#include <gtest/gtest.h>

#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "support/linerun.h"

namespace {

const char* const kNumber = "01632960000";

std::vector<std::string> lines(const std::string& text) {
  std::vector<std::string> out;
  std::istringstream in(text);
  for (std::string l; std::getline(in, l);) out.push_back(l);
  return out;
}

// A whole line of the log, its end word in `end` and the port's path in `port`.
bool wholeline(const std::string& line, std::string* end, std::string* port) {
  static const std::regex kLine(
      R"(\d{4}-\d\d-\d\d \d\d:\d\d:\d\d \S+ +(\d+\.\d{3}|-) +([+-]\d+\.\d{3}|-) +\d+ +)"
      R"(([+-]\d+\.\d{3}|-) +([a-z]+) +\d+ +\d+ +unit +(/dev/pts/\d+) +\S+)");
  std::smatch m;
  if (!std::regex_match(line, m, kLine)) return false;
  *end = m[4];
  *port = m[5];
  return true;
}

support::runsetup call(const std::string& log, std::vector<std::string> line) {
  support::runsetup s;
  s.line = std::move(line);
  s.line.insert(s.line.end(), {"--dial-time", "1"});
  s.args = {kNumber};
  s.env = {{"ZAVTIME_LOG", log}};
  s.limit_s = 120;
  return s;
}

TEST(E2ECallLog, TwoCallsAtOnceOnTwoLinesWriteWholeLines) {
  support::TempDir dir;
  const std::string log = dir.file("calls.log");
  support::linechild a = support::start_line(call(log, {"--seed", "8", "--pc-error", "20"}));
  support::linechild b = support::start_line(call(log, {"--seed", "9", "--pc-error", "-20"}));
  const support::linerun ra = support::finish_line(a);
  const support::linerun rb = support::finish_line(b);
  SCOPED_TRACE("log:\n" + dir.read("calls.log"));
  EXPECT_EQ(ra.code, 0);
  EXPECT_EQ(rb.code, 0);
  const std::vector<std::string> l = lines(dir.read("calls.log"));
  ASSERT_EQ(l.size(), 3u);
  EXPECT_EQ(l[0].rfind("Date ", 0), 0u);
  std::string ports[3];
  for (size_t i = 1; i < l.size(); ++i) {
    std::string end;
    EXPECT_TRUE(wholeline(l[i], &end, &ports[i])) << l[i];
    EXPECT_EQ(end, "accuracy");
  }
  EXPECT_NE(ports[1], ports[2]);  // each line names its own call's port
  // both calls ran at the same time
  EXPECT_LT(std::max(ra.wall_s, rb.wall_s), 0.8 * (ra.wall_s + rb.wall_s));
}

}  // namespace
