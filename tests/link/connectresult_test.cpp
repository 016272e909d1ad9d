// The dial's connect in the forms modems send it, verbal and numeric, with rates and suffixes,
// against the lowest rate of a service at 300 baud (the unit) and at 1200 baud (a service like
// ACTS): the rate shown, the call going on, or ended with lowrate after a hang-up that leaves
// the modem on hook.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ground/callstate.h"
#include "ground/settings.h"
#include "link/linksetup.h"
#include "support/simtest.h"
#include "world.h"

namespace {

// A modem that may be online hung up by DTR (&D2) after `after` seconds: DTR low, then up for
// "ATH", which is answered OK without the guard-time escape, then low again.
void expecthungupbydtr(const sim::record& r, double after) {
  EXPECT_EQ(r.sent.find("+++"), std::string::npos) << r.sent;
  EXPECT_EQ(r.sent.substr(r.sent.size() - 4), "ATH\r") << r.sent;
  ASSERT_EQ(r.dtr.size(), 3u);
  EXPECT_FALSE(r.dtr[0].on);
  EXPECT_TRUE(r.dtr[1].on);
  EXPECT_FALSE(r.dtr[2].on);
  EXPECT_GT(r.dtr[0].at_s, after);
  EXPECT_NEAR(r.onhook_s, r.dtr[0].at_s, 1e-3);  // on hook at the drop
}

struct connectcase {
  const char* reply;  // the modem's connect words (digits: sent with V0)
  int portbaud;       // /R
  int minbaud;        // the service's lowest rate
  int32_t shown;      // the rate in " CONNECTED at N baud"; 0: plain " CONNECTED"; <0: lowrate
};

// clang-format off
const connectcase connectcases[] = {
    {"CONNECT", 300, 300, 0},
    {"CONNECT", 1200, 1200, 0},    // no rate named: the port's speed is enough
    {"CONNECT", 300, 1200, -300},  // ... or is not
    {"CONNECT 300", 300, 300, 300},
    {"CONNECT 300", 1200, 1200, -300},
    {"CONNECT 300/ARQ", 1200, 1200, -300},
    {"CONNECT 1200", 300, 300, 1200},
    {"CONNECT 1200", 1200, 1200, 1200},
    {"CONNECT 1200/ARQ", 1200, 1200, 1200},
    {"CONNECT 1200 EC", 1200, 1200, 1200},
    {"CONNECT 2400/V42", 1200, 1200, 2400},
    {"CONNECT 9600/REL", 1200, 1200, 9600},
    {"CONNECT 14400/ARQ/V42/LAPM", 9600, 1200, 14400},
    {"CARRIER 2400\r\n\r\nCONNECT 2400/ARQ", 2400, 1200, 2400},
    {"1", 300, 300, 0},
    {"1", 1200, 1200, 0},
    {"1", 300, 1200, -300},
    {"5", 300, 300, 1200},
    {"5", 1200, 1200, 1200},
    {"10", 1200, 1200, 2400},
    {"11", 1200, 1200, 4800},
    {"12", 9600, 1200, 9600},
    {"13", 9600, 1200, 14400},
};
// clang-format on

bool numeric(const char* reply) { return reply[0] >= '0' && reply[0] <= '9'; }

TEST(ConnectResult, RateShownAndCheckedAgainstTheServicesLowest) {
  for (const connectcase& c : connectcases) {
    sim::options o;
    o.modem.connect_reply = c.reply;
    const std::string prefix = numeric(c.reply) ? "/PATV0E0Q0DT" : "/PATV1E0Q0DT";
    callstate cs{};
    callresult got{};
    sim::record r = sim::runfn(o,
                               [&] {
                                 dialstring ds;
                                 builddialstring(thesettings().c_number, ds);
                                 got = linksetup(cs, c.minbaud, ds);
                               },
                               {"zavtime", prefix, "/R" + std::to_string(c.portbaud), "0123"});
    SCOPED_TRACE(std::string(c.reply) + " port " + std::to_string(c.portbaud) + " lowest " +
                 std::to_string(c.minbaud) + " seed " + std::to_string(r.seed));
    if (c.shown >= 0) {
      EXPECT_FALSE(got.ends());
      const std::string line =
          c.shown > 0 ? " CONNECTED at " + std::to_string(c.shown) + " baud " : " CONNECTED  ";
      EXPECT_NE(r.console.find(line), std::string::npos) << r.console;
      EXPECT_TRUE(r.offhook);  // the call stands
      EXPECT_TRUE(r.dtr.empty());
      EXPECT_EQ(r.console.find("Unknown String"), std::string::npos) << r.console;
    } else {
      EXPECT_EQ(got.how, callend::lowrate);
      EXPECT_EQ(got.code, 1);
      const std::string line = " CONNECTED at " + std::to_string(-c.shown) + " baud, below the " +
                               std::to_string(c.minbaud) + " baud that the service needs";
      EXPECT_NE(r.console.find(line), std::string::npos) << r.console;
      EXPECT_FALSE(r.offhook);
      expecthungupbydtr(r, 0.0);
    }
  }
}

// Words that are no dial result are shown; the wait goes on to its time-out, then the modem,
// online after all, is hung up: DTR low, which hangs it up (&D2), then ATH answered OK.
TEST(ConnectResult, AnUnknownStringIsShownAndTheDialTimesOut) {
  for (const char* reply : {"CONNECT FAST", "CONNECTED", "OK"}) {
    sim::options o;
    o.modem.connect_reply = reply;
    callstate cs{};
    callresult got{};
    sim::record r = sim::runfn(o,
                               [&] {
                                 dialstring ds;
                                 builddialstring(thesettings().c_number, ds);
                                 got = linksetup(cs, 300, ds);
                               },
                               {"zavtime", "0123"});
    SCOPED_TRACE(std::string(reply) + " seed " + std::to_string(r.seed));
    EXPECT_EQ(got.how, callend::noconnect);
    EXPECT_NE(r.console.find(support::unknown(reply)), std::string::npos) << r.console;
    EXPECT_NE(r.console.find(" Connection Timed Out - Terminating\n"), std::string::npos);
    expecthungupbydtr(r, 60.0);  // after the dial's 60 s
    EXPECT_FALSE(r.offhook);
  }
}

}  // namespace
