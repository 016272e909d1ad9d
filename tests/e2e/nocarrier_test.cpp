// A service that hangs up by itself behind a modem on a pseudo-terminal, which has no carrier
// line: the modem's NO CARRIER ends the call within seconds, a normal end after a good pass,
// instead of a wait for the loop's time-out (/T60 here).
#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

#include "support/linerun.h"
#include "support/testutil.h"

namespace {

struct hangcase {
  const char* name;
  const char* hangup_s;  // after the connection
  int code;
  const char* shown;
  std::vector<std::string> line;  // more of zavline's options
};

const hangcase kCases[] = {
    {"AfterGoodPasses", "15", 0, " The time service hung up ", {}},
    {"BeforeAnyPass", "3", 1, " Terminating - ", {}},
    // a loop that cannot finish (/E0 on a jittery line) and would go on to /T, 60 s
    {"FortySecondsIntoALoopThatCannotFinish",
     "40",
     0,
     " The time service hung up ",
     {"--jitter", "2"}},
};

void PrintTo(const hangcase& c, std::ostream* os) { *os << c.name; }

class E2ENoCarrier : public ::testing::TestWithParam<hangcase> {};

TEST_P(E2ENoCarrier, TheModemsNoCarrierEndsTheCallAtOnce) {
  const hangcase& c = GetParam();
  std::vector<std::string> line = {"--service", "acts", "--dial-time",    "1",
                                   "--seed",    "9",    "--hangup-after", c.hangup_s};
  line.insert(line.end(), c.line.begin(), c.line.end());
  const support::linerun r = support::run_line(line, {"/Uacts", "/E0", "/T60", "0123"}, 100.0);
  SCOPED_TRACE("stdout:\n" + r.out + "\nstderr:\n" + r.err);
  EXPECT_EQ(r.code, c.code);
  EXPECT_NE(r.out.find(c.shown), std::string::npos);
  EXPECT_NE(r.out.find(" The port has no carrier line (DCD): only the modem's NO CARRIER ends"),
            std::string::npos);
  // The dial connects about 3.5 s into the run; then the hang-up, then at most 3 s.
  ASSERT_GT(r.cmd_wall_s, 0);
  EXPECT_LT(r.cmd_wall_s, 5.0 + std::stod(c.hangup_s) + 3.0);
  // The call itself ends, its last words printed, within 3 s of the far end's hang-up; the
  // command's end follows after its fixed tidy end (DTR low, the final wait).
  ASSERT_GT(r.after_drop_s, 0);
  const double dropped = r.wall_s - r.after_drop_s;  // on the run's clock, a few ms late at most
  const double said = support::shown_at(r, c.shown);
  ASSERT_GT(said, 0);
  EXPECT_LT(said - dropped, 3.0);
}

INSTANTIATE_TEST_SUITE_P(E2E, E2ENoCarrier, ::testing::ValuesIn(kCases),
                         [](const auto& i) { return std::string(i.param.name); });

}  // namespace
