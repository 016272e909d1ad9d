// Esc in every phase of a call through the modem to the unit: typed during the status check,
// the loop delay or the date, it ends the call before the clock is set (code 1, nothing
// written, and the call's hang-up, duration and log line); typed during the first setting or
// the final hang-up of a call that set the clock, it ends that call as a good one (code 0).
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "world.h"

namespace {

const std::vector<std::string> kArgs = {"zavtime", "01632960000"};

sim::options calling() {
  sim::options o;
  o.pc_error_s = 30.0;
  return o;
}

// When the first byte c came in after `after` seconds; -1 when none did.
double arrival(const sim::record& r, char c, double after = 0.0) {
  for (const sim::rxbyte& b : r.received) {
    if (b.c == c && b.at_s > after) return b.at_s;
  }
  return -1.0;
}

// When the last byte c came in before `before` seconds; -1 when none did.
double lastarrival(const sim::record& r, char c, double before = 1e18) {
  double at = -1.0;
  for (const sim::rxbyte& b : r.received) {
    if (b.c == c && b.at_s < before) at = b.at_s;
  }
  return at;
}

struct phase {
  const char* name;
  std::function<double(const sim::record&)> esc_at;  // from the record of a call without Esc
  int code;
  bool clockset;        // the PC clock was written
  const char* logword;  // the end the call log gives
  const char* notsent;  // the request of the next phase, never sent (or nullptr)
};

const phase kPhases[] = {
    {"status check", [](const sim::record& r) { return arrival(r, 'G', r.connect_s) - 0.01; }, 1,
     false, " esc ", "L\r"},
    {"loop delay", [](const sim::record& r) { return arrival(r, '$', r.connect_s); }, 1, false,
     " esc ", "D\r"},
    {"date",
     [](const sim::record& r) {
       return arrival(r, '\r', lastarrival(r, '$', r.writes.at(0).at_s));
     },
     1, false, " esc ", nullptr},
    {"first setting", [](const sim::record& r) { return r.writes.at(0).at_s - 0.005; }, 0, true,
     " esc ", nullptr},
    {"final hang-up", [](const sim::record& r) { return lastarrival(r, 'N') - 0.3; }, 0, true,
     " accuracy ", nullptr},
};

TEST(EscPhases, EscInEveryPhase) {
  const sim::record calm = sim::run(calling(), kArgs);
  ASSERT_EQ(calm.exitcode, 0) << calm.console;
  ASSERT_FALSE(calm.writes.empty());
  for (const phase& p : kPhases) {
    sim::options o = calling();
    o.keys = {{p.esc_at(calm), 27}};
    const sim::record r = sim::run(o, kArgs);
    SCOPED_TRACE(std::string("Esc during the ") + p.name + " at " +
                 std::to_string(o.keys[0].first) + " s\n" + r.console + r.log);
    EXPECT_EQ(r.exitcode, p.code);
    EXPECT_EQ(!r.writes.empty(), p.clockset);
    EXPECT_NE(r.console.find(" Terminating -  Call duration was approximately "),
              std::string::npos);
    EXPECT_NE(r.log.find(p.logword), std::string::npos);
    EXPECT_FALSE(r.offhook);
    if (p.notsent) {
      EXPECT_EQ(r.sent.find(p.notsent), std::string::npos);
    }
    if (p.code == 0 && std::string(p.logword) == " esc ") {
      EXPECT_EQ(r.console.find(" PC is "), std::string::npos);  // ended before a pass
    }
  }
}

}  // namespace
