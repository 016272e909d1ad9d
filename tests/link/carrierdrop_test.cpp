// A far end that hangs up by itself in the convergence loop: the modem's DCD drops at once and
// its NO CARRIER follows 0.2 s later. The carrier ends the call at the drop, without waiting
// for the text, with the words that fit: a normal end after a good pass, a failure before one.
#include <gtest/gtest.h>

#include <string>

#include "support/testutil.h"
#include "world.h"

namespace {

struct dropcase {
  const char* name;
  sim::service svc;
  const char* service;
  double drop_s;  // the far end drops the line this long after the connection
  int exitcode;
  const char* end;    // the call log's End column
  const char* shown;  // on the console
  double react_s;     // the far end's drop to the PC's DTR drop, at most
};

// DCD drops a line delay (20 +- 2 ms) after the far end; NO CARRIER would come 0.2 s after that.
constexpr double kAtOnce = 0.022 + 0.030;

const dropcase cases[] = {
    {"ACTS after good passes", sim::service::acts, "/Uacts", 25.0, 0, "hungup",
     " The time service hung up \n", kAtOnce},
    {"a European centre after good passes", sim::service::euro, "/Ueuro", 25.0, 0, "hungup",
     " The time service hung up \n", kAtOnce},
    // the unit never hangs up by itself: its line gone is a failure, found at the latest at
    // the end of the pause between its passes (500 ms)
    {"the unit in the loop", sim::service::unit, "/Uunit", 25.0, 1, "linegone", "\n Terminating - ",
     0.5 + kAtOnce},
};

// The first fall of DTR after `from` (seconds), -1 when none.
double dtr_drop_after(const sim::record& r, double from) {
  for (const sim::dtrchange& d : r.dtr) {
    if (!d.on && d.at_s > from) return d.at_s;
  }
  return -1;
}

TEST(CarrierDrop, TheDropOfDcdEndsTheCallBeforeTheModemSaysNoCarrier) {
  for (const dropcase& c : cases) {
    sim::options o;
    o.seed = 33;
    o.svc = c.svc;
    o.pc_error_s = 3.0;
    o.unattended = true;
    o.line_delay_ms = 20.0;
    o.line_jitter_ms = 2.0;
    sim::record kept;
    {
      // the moment of the connection, from the same world without the drop
      kept = sim::run(o, {"zavtime", c.service, "/E0", "/T10", "5551234"});
      ASSERT_GT(kept.connect_s, 0);
    }
    const double at = kept.connect_s + c.drop_s;
    o.acts.hangup_after_s = c.drop_s;
    o.euro.hangup_after_s = c.drop_s;
    o.unit.drops_line_at_s = at;
    // /E0: every pass writes, so only the far end's hang-up (or /T) ends the loop
    const sim::record r = sim::run(o, {"zavtime", c.service, "/E0", "/T60", "5551234"});
    SCOPED_TRACE(std::string(c.name) + " seed " + std::to_string(r.seed) + "\n" + r.console +
                 r.errors);
    EXPECT_EQ(r.exitcode, c.exitcode);
    EXPECT_NE(r.console.find(c.shown), std::string::npos);
    const std::vector<std::string> cols = support::logcolumns(r.log);
    ASSERT_GE(cols.size(), 8u) << r.log;
    EXPECT_EQ(cols[7], c.end);
    EXPECT_NE(r.errors.find("the line went away (carrier lost)"), std::string::npos);
    ASSERT_GT(r.drop_s, 0);
    const double hung = dtr_drop_after(r, r.drop_s);
    ASSERT_GT(hung, 0);
    EXPECT_LT(hung - r.drop_s, c.react_s);
  }
}

}  // namespace
