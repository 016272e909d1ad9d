// A service that hangs up by itself behind a modem on a pseudo-terminal, which has no carrier
// line: the modem's NO CARRIER ends the call within seconds, a normal end after a good pass,
// instead of a wait for the loop's time-out (/T60 here).
#include <gtest/gtest.h>

#include <string>

#include "support/linerun.h"
#include "support/testutil.h"

namespace {

TEST(E2ENoCarrier, TheModemsNoCarrierEndsTheCallAtOnce) {
  const struct {
    const char* name;
    const char* hangup_s;
    int code;
    const char* shown;
  } cases[] = {
      {"after good passes", "15", 0, " The time service hung up "},
      {"before any pass", "3", 1, " Terminating - "},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const support::linerun r = support::run_line(
        {"--service", "acts", "--dial-time", "1", "--hangup-after", c.hangup_s, "--seed", "9"},
        {"/Uacts", "/E0", "/T60", "0123"}, 100.0);
    SCOPED_TRACE("stdout:\n" + r.out + "\nstderr:\n" + r.err);
    EXPECT_EQ(r.code, c.code);
    EXPECT_NE(r.out.find(c.shown), std::string::npos);
    // The dial connects about 3.5 s into the run; then the hang-up, then at most 3 s.
    ASSERT_GT(r.cmd_wall_s, 0);
    EXPECT_LT(r.cmd_wall_s, 5.0 + std::stod(c.hangup_s) + 3.0);
  }
}

}  // namespace
