// Whole calls of the real zavtime with /Ueuro against zavline's European centre in real time,
// wired direct at 1200 baud on a 20 +- 2 ms line whose centre advances its lines by W = 10 ms:
// with the matching /M (W less the delay, -10) and /E5 /B the PC ends within 3 ms of true time;
// without it, the line's delay less W (10 ms) slow.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "support/linerun.h"
#include "support/testutil.h"

namespace {

struct eurocase {
  const char* name;
  std::vector<std::string> args;  // zavtime's, after /Ueuro /D
  double error_s;                 // the true error at the end, within 3 ms
};

const eurocase kCases[] = {
    {"CalibratedEndsOnTime", {"/E5", "/B", "/M-10"}, 0.0},
    {"UncalibratedEndsTheDelayLessWSlow", {"/E5", "/B"}, -0.010},
};

void PrintTo(const eurocase& c, std::ostream* os) { *os << c.name; }

class E2EEuro : public ::testing::TestWithParam<eurocase> {};

TEST_P(E2EEuro, Runs) {
  const eurocase& c = GetParam();
  std::vector<std::string> args{"/Ueuro", "/D"};
  args.insert(args.end(), c.args.begin(), c.args.end());
  const support::linerun r =
      support::run_line({"--direct", "--service", "euro", "--delay", "20", "--jitter", "2",
                         "--euro-advance", "10", "--pc-error", "-17.4", "--seed", "5"},
                        args);
  SCOPED_TRACE("stdout:\n" + r.out + "\nstderr:\n" + r.err);
  EXPECT_EQ(r.code, 0);
  EXPECT_TRUE(support::inorder(
      r.out, {" Zone MEZ (UTC+1:00), next change 28-03 at 02:00", " Initial correction +00:00:17.",
              " Time precision (   0.005) reached : "}));
  EXPECT_NE(r.err.find("European time code: one line a second, its CR-LF change 10.0 ms (W)"),
            std::string::npos);
  EXPECT_TRUE(r.pc_sent.empty()) << "the centre takes no requests";
  ASSERT_TRUE(r.has_error);
  EXPECT_NEAR(r.true_error, c.error_s, 0.003);
}

INSTANTIATE_TEST_SUITE_P(E2E, E2EEuro, ::testing::ValuesIn(kCases),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
