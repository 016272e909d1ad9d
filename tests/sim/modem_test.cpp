// The simulated Hayes modem as the PC's port sees it: echo and result codes in both forms, the
// settings a command line leaves behind, scripted dial outcomes, data mode to the time unit and
// the NO CARRIER after the unit drops the line; and when each character arrives.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ground/serialkit.h"
#include "support/probe.h"
#include "world.h"

namespace {

using sim::dial;

struct step {
  double at_s;
  std::string text;
};

struct modemcase {
  const char* name;
  std::vector<dial> outcomes;
  std::vector<step> steps;
  std::string received;
  bool present = true;
};

const std::string dialv1 = "ATV1E0Q0DT0123\r";
const std::string dialv0 = "ATV0E0Q0DT0123\r";

const modemcase cases[] = {
    {"factory E1 V1", {}, {{0, "AT\r"}}, "AT\r\r\nOK\r\n"},
    {"lower case", {}, {{0, "at\r"}}, "at\r\r\nOK\r\n"},
    {"E0 echoes its own line, then no more",
     {},
     {{0, "ATE0\r"}, {1, "AT\r"}},
     "ATE0\r\r\nOK\r\n\r\nOK\r\n"},
    {"V0 numeric", {}, {{0, "ATV0\r"}, {1, "AT\r"}}, "ATV0\r0\rAT\r0\r"},
    {"Q1 quiet", {}, {{0, "ATQ1\r"}, {1, "AT\r"}}, "ATQ1\rAT\r"},
    {"Z restores the factory settings",
     {},
     {{0, "ATE0V0\r"}, {1, "ATZ\r"}},
     "ATE0V0\r0\r\r\nOK\r\n"},
    {"a line without AT is ignored", {}, {{0, "HU\r"}}, "HU\r"},
    {"no modem", {}, {{0, "AT\r"}, {1, dialv1}}, "", false},
    {"prefix with V0 E1: echo, numeric", {}, {{0, "ATV0E1Q0DT123\r"}}, "ATV0E1Q0DT123\r1\r"},
    {"connect", {dial::connect}, {{0, dialv1}}, dialv1 + "\r\nCONNECT\r\n"},
    {"busy", {dial::busy}, {{0, dialv1}}, dialv1 + "\r\nBUSY\r\n"},
    {"no carrier", {dial::no_carrier}, {{0, dialv1}}, dialv1 + "\r\nNO CARRIER\r\n"},
    {"no dialtone", {dial::no_dialtone}, {{0, dialv1}}, dialv1 + "\r\nNO DIALTONE\r\n"},
    {"no answer", {dial::no_answer}, {{0, dialv1}}, dialv1 + "\r\nNO ANSWER\r\n"},
    {"connect 1200", {dial::connect1200}, {{0, dialv1}}, dialv1 + "\r\nCONNECT 1200\r\n"},
    {"silence", {dial::silence}, {{0, dialv1}}, dialv1},
    {"numeric connect", {dial::connect}, {{0, dialv0}}, dialv0 + "1\r"},
    {"numeric busy", {dial::busy}, {{0, dialv0}}, dialv0 + "7\r"},
    {"numeric no carrier", {dial::no_carrier}, {{0, dialv0}}, dialv0 + "3\r"},
    {"numeric no dialtone", {dial::no_dialtone}, {{0, dialv0}}, dialv0 + "6\r"},
    {"numeric no answer", {dial::no_answer}, {{0, dialv0}}, dialv0 + "8\r"},
    {"numeric connect 1200", {dial::connect1200}, {{0, dialv0}}, dialv0 + "5\r"},
    {"busy twice, then connect (the last outcome repeats)",
     {dial::busy, dial::connect},
     {{0, dialv1}, {10, dialv1}, {20, "ATV1E0Q0DT0123\r"}},
     dialv1 + "\r\nBUSY\r\n\r\nCONNECT\r\n"},
    {"a character while dialling abandons the call",
     {dial::connect},
     {{0, "ATDT1\r"}, {2, "X"}},
     "ATDT1\r\r\nNO CARRIER\r\n"},
    {"online: unit answers, HU drops the line, NO CARRIER, command mode again",
     {dial::connect},
     {{0, dialv1}, {10, "S\r"}, {11, "HU\r"}, {13, "AT\r"}},
     dialv1 + "\r\nCONNECT\r\nG\r\r\nNO CARRIER\r\n\r\nOK\r\n"},
    {"NO CARRIER in the V mode of the dial",
     {dial::connect},
     {{0, dialv0}, {10, "HU\r"}},
     dialv0 + "1\r3\r"},
};

TEST(Modem, EchoResultCodesAndDialOutcomes) {
  for (const modemcase& c : cases) {
    sim::options o;
    o.modem.present = c.present;
    if (!c.outcomes.empty()) o.modem.outcomes = c.outcomes;
    std::vector<support::arrival> got;
    sim::runfn(o, [&] {
      for (const step& s : c.steps) {
        auto part = support::collect(s.at_s, 1);
        got.insert(got.end(), part.begin(), part.end());
        support::send(s.text);
      }
      auto part = support::collect(c.steps.back().at_s + 10, 1);
      got.insert(got.end(), part.begin(), part.end());
    });
    SCOPED_TRACE(c.name);
    EXPECT_EQ(support::text(got), c.received);
  }
}

// Each character takes 1/30 s: the echo of a character is complete one character time after
// the character itself reached the modem, and the result code follows back to back.
TEST(Modem, CharacterTimesOfEchoAndResult) {
  std::vector<support::arrival> got;
  sim::runfn(sim::options{}, [&] {
    support::send("AT\r");
    got = support::collect(1.0);
  });
  ASSERT_EQ(support::text(got), "AT\r\r\nOK\r\n");
  for (size_t k = 0; k < got.size(); ++k) {
    EXPECT_NEAR(got[k].at_s, (k + 2) / 30.0, 10e-6) << k;
  }
}

TEST(Modem, DialResultComesAfterItsTimeAndConnectIsRecorded) {
  sim::options o;
  o.modem.result_after_s = 5.0;
  std::vector<support::arrival> got;
  sim::record r = sim::runfn(o, [&] {
    support::send("ATV0E0Q0DT1\r");  // factory E1: the line is echoed
    got = support::collect(7.0);
  });
  ASSERT_EQ(support::text(got), "ATV0E0Q0DT1\r1\r");
  const double cr = 12 / 30.0;  // the dial string's CR reached the modem
  EXPECT_NEAR(r.connect_s, cr + 5.0, 10e-6);
  EXPECT_NEAR(got[12].at_s, cr + 5.0 + 1 / 30.0, 10e-6);
  EXPECT_NEAR(got[13].at_s, cr + 5.0 + 2 / 30.0, 10e-6);
  EXPECT_LT(r.drop_s, 0);
}

// Online, the unit's reply crosses the line: the round trip of "S" CR is two line delays plus
// the characters; the drop is recorded when the unit takes "HU" CR.
TEST(Modem, DataModeCrossesTheLineBothWays) {
  for (double delay_ms : {0.0, 20.0, 150.0}) {
    sim::options o;
    o.line_delay_ms = delay_ms;
    std::vector<support::arrival> got;
    double sent = 0, hu = 0;
    sim::record r = sim::runfn(o, [&] {
      support::send("ATE0V1DT1\r");
      support::collect(10.0, 1);
      sent = sim::now_s();
      support::send("S\r");
      got = support::collect(12.0);
      hu = sim::now_s();
      support::send("HU\r");
      auto rest = support::collect(14.0);
      got.insert(got.end(), rest.begin(), rest.end());
    });
    SCOPED_TRACE("line delay " + std::to_string(delay_ms));
    const double d = delay_ms / 1000;
    ASSERT_EQ(support::text(got), "G\r\r\nNO CARRIER\r\n");
    EXPECT_NEAR(got[0].at_s - sent, 2 / 30.0 + 2 * d + 1 / 30.0, 10e-6);
    EXPECT_NEAR(got[1].at_s - sent, 2 / 30.0 + 2 * d + 2 / 30.0, 10e-6);
    EXPECT_NEAR(r.drop_s, hu + 3 / 30.0 + d, 10e-6);
    // The modem notices the lost carrier one line delay later and reports it shortly after.
    EXPECT_NEAR(got[2].at_s, r.drop_s + d + 0.2 + 1 / 30.0, 10e-6);
  }
}

TEST(Modem, JitterKeepsTheOrderOfCharacters) {
  sim::options o;
  o.far = sim::farend::direct;
  o.line_delay_ms = 20;
  o.line_jitter_ms = 30;  // wider than a character time
  for (uint64_t seed = 1; seed <= 20; ++seed) {
    o.seed = seed;
    std::string got;
    sim::runfn(o, [&] {
      support::send("D\r");
      got = support::text(support::collect(2.0, 1));
    });
    EXPECT_EQ(got.size(), 7u) << "seed " << seed;
    EXPECT_EQ(got.back(), '\r') << "seed " << seed;
  }
}

// A plain connect reports the rate the port was opened at, verbal and numeric; a port opened
// faster than 300 baud also makes every character of the dialogue that much shorter.
TEST(Modem, ConnectReportsTheLinesRate) {
  const struct {
    int baud;
    const char* verbal;
    const char* numeric;
  } rates[] = {{300, "CONNECT", "1"},
               {1200, "CONNECT 1200", "5"},
               {2400, "CONNECT 2400", "10"},
               {4800, "CONNECT 4800", "11"},
               {9600, "CONNECT 9600", "12"}};
  for (const auto& r : rates) {
    for (bool verbal : {true, false}) {
      const std::string dial = verbal ? "ATE0V1DT1\r" : "ATE0V0DT1\r";
      std::vector<support::arrival> got;
      sim::runfn(sim::options{}, [&] {
        ASSERT_EQ(asiopen(0, 7, 50, 50, r.baud, 0, 1, 8, 1, 1), 0);
        support::send(dial);
        got = support::collect(10.0, 1);
      });
      const std::string reply =
          verbal ? std::string("\r\n") + r.verbal + "\r\n" : std::string(r.numeric) + "\r";
      EXPECT_EQ(support::text(got), dial + reply) << r.baud;
      ASSERT_GE(got.size(), 2u);
      EXPECT_NEAR(got[1].at_s - got[0].at_s, 10.0 / r.baud, 2e-3) << r.baud;  // echo, polled
    }
  }
}

// Noise on the line reaches the PC once the far end is on it: never inside the modem's own
// CONNECT reply, however dense.
TEST(Modem, NoiseStartsAfterTheConnectReply) {
  for (uint64_t seed = 1; seed <= 10; ++seed) {
    sim::options o;
    o.seed = seed;
    o.unit.noise_cps = 30;
    o.modem.result_after_s = 2.0;
    std::string got;
    sim::runfn(o, [&] {
      support::send("ATE0V1DT1\r");
      got = support::text(support::collect(5.0, 1));
    });
    const std::string head = "ATE0V1DT1\r\r\nCONNECT\r\n";
    EXPECT_EQ(got.compare(0, head.size(), head), 0) << "seed " << seed << ": " << got;
    EXPECT_GT(got.size(), head.size() + 50) << "seed " << seed;  // and it does come after
  }
}

}  // namespace
