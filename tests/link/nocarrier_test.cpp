// The modem's NO CARRIER in data mode is the line gone: from the connection to the hang-up a
// line that reads so ends the reading and linegone() says so, as a lost carrier does on a port
// that has one; before the connection, after the hang-up and on a wire it is a line like others.
#include <gtest/gtest.h>

#include <string>

#include "ground/settings.h"
#include "link/dialogue.h"
#include "link/lineread.h"
#include "support/simtest.h"

namespace {

TEST(NoCarrierText, IsTheLineGoneOnlyWhileTheCallIsWatched) {
  const struct {
    const char* name;
    std::string text;
    bool watched, direct;
    lineresult second;  // what the line after the blank one gives
    bool gone;
  } cases[] = {
      {"watched", "\r\nNO CARRIER\r\n", true, false, line_nocarrier, true},
      {"not watched", "\r\nNO CARRIER\r\n", false, false, line_got, false},
      {"on a wire", "\r\nNO CARRIER\r\n", true, true, line_got, false},
      {"another line", "\r\nNO CARRIER HERE\r\n", true, false, line_got, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    lineresult first = line_none, second = line_none;
    int gone = -1, after = -1;
    sim::options o = support::scripted({{0.1, c.text}});
    sim::runfn(o, [&] {
      settings s = thesettings();
      s.i_direct = c.direct;
      putsettings(s);
      watchnocarrier(c.watched);
      stampedline ln;
      first = readstampedline(ln, monotonicns() + 1000000000);
      second = readstampedline(ln, monotonicns() + 1000000000);
      gone = linegone();
      watchnocarrier(0);  // the hang-up forgets it
      after = linegone();
    });
    EXPECT_EQ(first, line_got);  // the blank line before the word
    EXPECT_EQ(second, c.second);
    EXPECT_EQ(gone, c.gone);
    EXPECT_EQ(after, 0);
  }
}

}  // namespace
