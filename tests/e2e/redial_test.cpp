// The real zavtime against zavline in real time: a modem that answers the first number with
// DELAYED gives way to the fallback number, which connects and sets the clock; the redial record
// in its state folder keeps both attempts, and a restart at once is held back before the port.
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "support/linerun.h"
#include "support/tempdir.h"

namespace {

TEST(E2ERedial, ADelayedPrimaryFallsBackToTheSecondNumberWhichConnects) {
  support::TempDir state;
  support::runsetup s;
  s.line = {"--seed", "2", "--dial", "delayed,connect", "--dial-time", "2", "--pc-error", "15"};
  s.args = {"/F5559876", "5551234"};
  s.env = {{"ZAVTIME_STATEDIR", state.path()}};
  const support::linerun r = support::run_line(s);
  SCOPED_TRACE("stdout:\n" + r.out + "\nstderr:\n" + r.err);
  EXPECT_EQ(r.code, 0);
  EXPECT_NE(r.out.find(" DELAYED - THE MODEM WILL NOT DIAL THIS NUMBER \n"), std::string::npos);
  EXPECT_NE(r.out.find(" Trying the next number [5559876] "), std::string::npos);
  EXPECT_EQ(r.pc_sent.find("ATV1E0Q0DT5551234\r"),
            r.pc_sent.rfind("ATV1E0Q0DT5551234\r"));  // not dialled again
  EXPECT_NE(r.pc_sent.find("ATV1E0Q0DT5559876\r"), std::string::npos);
  ASSERT_TRUE(r.has_error);
  EXPECT_LT(std::abs(r.true_error), 0.5);
  const std::string record = state.read("redial.state");
  EXPECT_NE(record.find(" fail barred\n"), std::string::npos) << record;
  EXPECT_NE(record.find(" good accuracy\n"), std::string::npos) << record;

  // at once again: both numbers within 30 s of their last call, so the port is never opened
  support::runsetup again = s;
  again.args.push_back("/S");
  const support::linerun h = support::run_line(again);
  SCOPED_TRACE("again:\n" + h.out + "\n" + h.err);
  EXPECT_EQ(h.code, 1);
  EXPECT_EQ(h.pc_sent, "");
  EXPECT_NE(h.err.find("zavtime: number 5551234 held back until "), std::string::npos);
  EXPECT_NE(h.err.find("zavtime: number 5559876 held back until "), std::string::npos);
  EXPECT_NE(h.err.find("(held, exit code 1)"), std::string::npos);
}

}  // namespace
