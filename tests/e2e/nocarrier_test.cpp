// A service that hangs up by itself behind a modem on a pseudo-terminal, which has no carrier
// line: the modem's NO CARRIER ends the call within seconds, a normal end after a good pass,
// instead of a wait for the loop's time-out (/T60 here).
#include <gtest/gtest.h>

#include <ostream>
#include <string>

#include "support/linerun.h"
#include "support/testutil.h"

namespace {

struct hangcase {
  const char* name;
  const char* hangup_s;  // after the connection
  int code;
  const char* shown;
};

const hangcase kCases[] = {
    {"AfterGoodPasses", "15", 0, " The time service hung up "},
    {"BeforeAnyPass", "3", 1, " Terminating - "},
};

void PrintTo(const hangcase& c, std::ostream* os) { *os << c.name; }

class E2ENoCarrier : public ::testing::TestWithParam<hangcase> {};

TEST_P(E2ENoCarrier, TheModemsNoCarrierEndsTheCallAtOnce) {
  const hangcase& c = GetParam();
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

INSTANTIATE_TEST_SUITE_P(E2E, E2ENoCarrier, ::testing::ValuesIn(kCases),
                         [](const auto& i) { return std::string(i.param.name); });

}  // namespace
