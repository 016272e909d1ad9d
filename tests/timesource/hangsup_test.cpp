// A service that hangs up by itself (ACTS, a European centre) behind a modem: after a good pass
// that is the call's normal end (exit code 0, "hungup" in the log), not a lost line; before one
// it is still a failure.
#include <gtest/gtest.h>

#include <string>

#include "support/testutil.h"
#include "world.h"

namespace {

struct hangcase {
  const char* name;
  sim::service svc;
  const char* service;
  double after_s;  // the service hangs up this long after the line came up
  int exitcode;
  const char* end;
};

const hangcase cases[] = {
    {"ACTS after good passes", sim::service::acts, "/Uacts", 25.0, 0, "hungup"},
    {"a European centre after good passes", sim::service::euro, "/Ueuro", 25.0, 0, "hungup"},
    {"ACTS before any pass", sim::service::acts, "/Uacts", 1.0, 1, "nostatus"},
};

TEST(HangsUp, AServiceThatHangsUpAfterAGoodPassEndsTheCallNormally) {
  for (const hangcase& c : cases) {
    sim::options o;
    o.seed = 21;
    o.svc = c.svc;
    o.acts.hangup_after_s = c.after_s;
    o.euro.hangup_after_s = c.after_s;
    o.pc_error_s = 3.0;
    o.unattended = true;
    // /E0: every pass writes, so only the service's hang-up (or /T) ends the loop
    const sim::record r = sim::run(o, {"zavtime", c.service, "/E0", "/T60", "5551234"});
    SCOPED_TRACE(std::string(c.name) + " seed " + std::to_string(r.seed) + "\n" + r.console);
    EXPECT_EQ(r.exitcode, c.exitcode);
    const std::vector<std::string> cols = support::logcolumns(r.log);
    ASSERT_EQ(cols.size(), 13u) << r.log;
    EXPECT_EQ(cols[7], c.end);
    if (c.exitcode == 0) {
      EXPECT_NE(r.console.find(" The time service hung up \n Residual error is"),
                std::string::npos);
      EXPECT_LT(r.end_s, 40.0);  // well before /T
    }
  }
}

}  // namespace
