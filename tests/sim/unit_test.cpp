// The simulated time unit as the PC's port sees it: when the on-time marker arrives (the
// second boundary of the unit's clock, plus the marker's own character time when its start bit
// is on the second, plus the line delay), the layout of both message forms,
// faults, and the status, loop and date replies with their timing.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <string>

#include "support/probe.h"
#include "world.h"

namespace {

constexpr double y2k = 946684800.0;  // 2000-01-01 00:00:00

std::string group(long secs) {
  secs = ((secs % ul_secsperday) + ul_secsperday) % ul_secsperday;
  char b[16];
  std::snprintf(b, sizeof b, "%02ld%02ld%02ld\r", secs / 3600, secs / 60 % 60, secs % 60);
  return b;
}

long secs_of(const std::string& msg, size_t at) {
  return std::stol(msg.substr(at, 2)) * 3600 + std::stol(msg.substr(at + 2, 2)) * 60 +
         std::stol(msg.substr(at + 4, 2));
}

struct markercase {
  const char* name;
  sim::msgform form;
  sim::farend far;
  double start_epoch;
  double clock_offset_s;
  double line_delay_ms;
  double advance_s;
  double request_s;  // when "T" CR is queued
  sim::markeredge edge = sim::markeredge::start_bit;
};

const markercase markercases[] = {
    {"digit-first direct", sim::msgform::digit_first, sim::farend::direct, y2k + 43200, 0, 20, 0,
     0.3},
    {"cr-first direct", sim::msgform::cr_first, sim::farend::direct, y2k + 43200, 0, 20, 0, 0.3},
    {"stop bit on the second", sim::msgform::digit_first, sim::farend::direct, y2k + 43200, 0, 20,
     0, 0.3, sim::markeredge::stop_bit},
    {"odd phases of both clocks", sim::msgform::digit_first, sim::farend::direct, y2k + 43200.37,
     -5.81, 45, 0, 1.234},
    {"request just after the latest start", sim::msgform::digit_first, sim::farend::direct,
     y2k + 43200, 0, 0, 0, 1.0 - 13 / 30.0 - 2 / 30.0 + 0.001},
    {"the same, stop bit", sim::msgform::digit_first, sim::farend::direct, y2k + 43200, 0, 0, 0,
     1.0 - 14 / 30.0 - 2 / 30.0 + 0.001, sim::markeredge::stop_bit},
    {"advance", sim::msgform::cr_first, sim::farend::direct, y2k + 43200, 0.5, 20, 0.25, 0.3},
    {"advance, stop bit", sim::msgform::cr_first, sim::farend::direct, y2k + 43200, 0.5, 20, 0.25,
     0.3, sim::markeredge::stop_bit},
    {"across midnight", sim::msgform::cr_first, sim::farend::direct, y2k - 2.2, 0, 20, 0, 0.0},
    {"through the modem", sim::msgform::digit_first, sim::farend::modem, y2k + 43200.6, 0, 60, 0,
     9.0},
};

TEST(Unit, MarkerEdgeFallsOnTheSecondBoundary) {
  for (const markercase& c : markercases) {
    sim::options o;
    o.far = c.far;
    o.start_epoch = c.start_epoch;
    o.unit.clock_offset_s = c.clock_offset_s;
    o.unit.form = c.form;
    o.unit.marker_advance_s = c.advance_s;
    o.unit.marker = c.edge;
    o.line_delay_ms = c.line_delay_ms;
    std::vector<support::arrival> got;
    double asked = 0;
    sim::runfn(o, [&] {
      if (c.far == sim::farend::modem) support::send("ATE0DT1\r");
      support::collect(c.request_s, 1);
      asked = sim::now_s();
      support::send("T\r");
      got = support::collect(asked + 2.5);
    });
    SCOPED_TRACE(c.name);
    const std::string msg = support::text(got);
    ASSERT_EQ(msg.size(), 22u) << msg;
    const bool crfirst = c.form == sim::msgform::cr_first;
    const size_t m = crfirst ? 14 : 13, g2 = crfirst ? 8 : 7;
    const long named = secs_of(msg, g2);
    EXPECT_EQ(msg, crfirst ? "\r" + group(named - 1) + group(named) + group(named + 1)
                           : group(named - 1) + group(named) + group(named + 1) + "\n");

    // The unit's clock at the marker's edge (its start bit leaving, or its stop bit ending):
    // the named second, less the advance.
    const double d = c.line_delay_ms / 1000;
    const double edge = c.edge == sim::markeredge::start_bit ? 1 / 30.0 : 0.0;
    const double unit_at_marker = c.start_epoch + c.clock_offset_s + got[m].at_s - d - edge;
    const double boundary = std::round(unit_at_marker + c.advance_s);
    EXPECT_NEAR(unit_at_marker + c.advance_s - boundary, 0.0, 10e-6);
    EXPECT_EQ(static_cast<long>(std::fmod(boundary, ul_secsperday)), named);

    // The earliest second that leaves time for the characters before the marker.
    const double arrived = asked + 2 / 30.0 + d;  // "T" CR complete at the unit
    const double started = got[m].at_s - d - (m + 1) / 30.0;
    EXPECT_GE(started, arrived - 10e-6);
    EXPECT_LT(started, arrived + 1.0);
    for (size_t i = 0; i < msg.size(); ++i) {
      EXPECT_NEAR(got[i].at_s - got[m].at_s, (static_cast<double>(i) - m) / 30.0, 10e-6) << i;
    }
  }
}

TEST(Unit, FaultRewritesTheMessageOnTheSameTimingAndSilenceSendsNothing) {
  auto run = [](const sim::unitopts& u) {
    sim::options o;
    o.far = sim::farend::direct;
    o.unit = u;
    std::vector<support::arrival> got;
    sim::runfn(o, [&] {
      support::send("T\r");
      got = support::collect(2.5);
    });
    return got;
  };
  const auto plain = run(sim::unitopts{});
  sim::unitopts u;
  u.time_fault = {sim::faultkind::missing_cr};
  const auto faulted = run(u);
  ASSERT_EQ(plain.size(), 22u);
  ASSERT_EQ(faulted.size(), 21u);
  const std::string p = support::text(plain);
  EXPECT_EQ(support::text(faulted), p.substr(0, 6) + p.substr(7));
  for (size_t i = 0; i < faulted.size(); ++i) EXPECT_NEAR(faulted[i].at_s, plain[i].at_s, 1e-6);

  u = sim::unitopts{};
  u.time_silent = true;
  EXPECT_TRUE(run(u).empty());
}

// The time messages that three requests, 2.5 s apart from the start at 12:00:00, bring back.
std::vector<std::string> threemessages(sim::msgform form, sim::timefault f) {
  sim::options o;
  o.far = sim::farend::direct;
  o.start_epoch = y2k + 43200;
  o.unit.form = form;
  o.unit.time_fault = f;
  std::vector<std::string> got;
  sim::runfn(o, [&] {
    for (int k = 1; k <= 3; ++k) {
      support::send("T\r");
      got.push_back(support::text(support::collect(2.5 * k, 1)));
    }
  });
  return got;
}

TEST(Unit, CatalogueFaultsRewriteTheMessagesTheyName) {
  using sim::faultkind;
  using sim::msgform;
  const struct {
    faultkind kind;
    msgform form;
    std::string first;  // the first message, which names 12:00:01
  } kinds[] = {
      {faultkind::none, msgform::digit_first, "120000\r120001\r120002\r\n"},
      {faultkind::bad_layout, msgform::digit_first, "120000 120001\r120002\r\n"},
      {faultkind::bad_layout, msgform::cr_first, "\r120000 120001\r120002\r"},
      {faultkind::letter, msgform::digit_first, "120000\rX20001\r120002\r\n"},
      {faultkind::letter, msgform::cr_first, "\r120000\rX20001\r120002\r"},
      {faultkind::not_consecutive, msgform::digit_first, "120000\r120001\r120000\r\n"},
      {faultkind::not_consecutive, msgform::cr_first, "\r120000\r120001\r120000\r"},
      {faultkind::garbled, msgform::cr_first, std::string(22, 'x')},
      {faultkind::missing_cr, msgform::digit_first, "120000120001\r120002\r\n"},
      {faultkind::missing_cr, msgform::cr_first, "\r120000120001\r120002\r"},
  };
  for (const auto& k : kinds) {
    SCOPED_TRACE(static_cast<int>(k.kind));
    EXPECT_EQ(threemessages(k.form, {k.kind})[0], k.first);
  }

  // Which of three messages are garbled: every one, only the second, the second onward.
  const struct {
    sim::timefault f;
    std::vector<bool> hit;
  } picks[] = {{{faultkind::garbled}, {true, true, true}},
               {{faultkind::garbled, 2}, {false, true, false}},
               {{faultkind::garbled, 2, true}, {false, true, true}},
               {{faultkind::garbled, 4}, {false, false, false}}};
  for (const auto& p : picks) {
    const std::vector<std::string> got = threemessages(msgform::digit_first, p.f);
    ASSERT_EQ(got.size(), 3u);
    for (size_t i = 0; i < 3; ++i) {
      EXPECT_EQ(got[i] == std::string(22, 'x'), p.hit[i]) << "nth " << p.f.nth << ": " << i;
    }
  }
}

struct replycase {
  const char* name;
  sim::unitopts unit;
  std::string requests;  // sent at 0.1 s, and again at 5.1 s
  std::string received;  // everything, in order
  double first_after_s;  // from the requests' last CR at the unit to the first reply's end
};

sim::unitopts with(std::function<void(sim::unitopts&)> f) {
  sim::unitopts u;
  f(u);
  return u;
}

const replycase replycases[] = {
    {"status G", {}, "S\r", "G\rG\r", 1 / 30.0},
    {"status P", with([](auto& u) { u.status = "P\r"; }), "S\r", "P\rP\r", 1 / 30.0},
    {"status of several characters", with([](auto& u) { u.status = "GX\r"; }), "S\r", "GX\rGX\r",
     1 / 30.0},
    {"first status request unanswered", with([](auto& u) { u.status_silences = 1; }), "S\r", "G\r",
     -1},
    {"late status", with([](auto& u) { u.status_delay_s = 2.5; }), "S\r", "G\rG\r", 2.5 + 1 / 30.0},
    {"date from the unit's clock", {}, "D\r", "000201\r000201\r", 1 / 30.0},
    {"date a day back by the unit's offset", with([](auto& u) { u.clock_offset_s = -7200; }), "D\r",
     "000131\r000131\r", 1 / 30.0},
    {"scripted date", with([](auto& u) { u.date_reply = "9403X2"; }), "D\r", "9403X2\r9403X2\r",
     1 / 30.0},
    {"silent date", with([](auto& u) { u.date_silent = true; }), "D\r", "", -1},
    {"unknown and lower-case requests ignored", {}, "s\rQ\r", "", -1},
    {"HU in direct mode changes nothing", {}, "HU\rS\r", "G\rG\r", 1 / 30.0},
};

TEST(Unit, StatusAndDateReplies) {
  for (const replycase& c : replycases) {
    sim::options o;
    o.far = sim::farend::direct;
    o.start_epoch = y2k + 31.0 * ul_secsperday + 3600;  // 2000-02-01 01:00
    o.line_delay_ms = 30;
    o.unit = c.unit;
    std::vector<support::arrival> got;
    sim::record r = sim::runfn(o, [&] {
      delay(100);
      support::send(c.requests);
      got = support::collect(5.1, 1);
      support::send(c.requests);
      auto more = support::collect(10.0, 1);
      got.insert(got.end(), more.begin(), more.end());
    });
    SCOPED_TRACE(c.name);
    EXPECT_EQ(support::text(got), c.received);
    EXPECT_LT(r.drop_s, 0);
    if (c.first_after_s > 0 && !got.empty()) {
      const double cr_at_unit = 0.1 + c.requests.size() / 30.0 + 0.03;
      EXPECT_NEAR(got[0].at_s - 0.03 - cr_at_unit, c.first_after_s, 1.1e-3);
    }
  }
}

// "L" CR arms the loop: the next character comes straight back, two line delays and two
// character times after it was queued. Without "L", or with the echo off, nothing returns.
TEST(Unit, LoopEchoesTheNextCharacter) {
  for (double delay_ms : {0.0, 20.0, 250.0}) {
    for (bool echo : {true, false}) {
      sim::options o;
      o.far = sim::farend::direct;
      o.line_delay_ms = delay_ms;
      o.unit.echo = echo;
      std::vector<support::arrival> stray, got;
      double sent = 0;
      sim::runfn(o, [&] {
        support::send("$");
        stray = support::collect(1.0, 1);
        support::send("L\r");
        delay(300);
        sent = sim::now_s();
        support::send("$");
        got = support::collect(sent + 1.0);
      });
      SCOPED_TRACE("delay " + std::to_string(delay_ms) + (echo ? " echo" : " no echo"));
      EXPECT_TRUE(stray.empty());
      if (!echo) {
        EXPECT_TRUE(got.empty());
        continue;
      }
      ASSERT_EQ(support::text(got), "$");
      EXPECT_NEAR(got[0].at_s - sent, 2 / 30.0 + 2 * delay_ms / 1000, 10e-6);
    }
  }
}

TEST(Unit, NoiseIsASteadyStreamOnceTheLineIsUp) {
  for (sim::farend far : {sim::farend::direct, sim::farend::modem}) {
    sim::options o;
    o.far = far;
    o.unit.noise_cps = 10;
    std::string before, after;
    sim::runfn(o, [&] {
      if (far == sim::farend::modem) {
        support::send("ATE0DT1\r");
        before = support::text(support::collect(8.0, 1));  // dialling: only the echo
        support::collect(9.0, 1);
      }
      after = support::text(support::collect(sim::now_s() + 10.0, 1));
    });
    SCOPED_TRACE(far == sim::farend::modem ? "modem" : "direct");
    if (far == sim::farend::modem) {
      EXPECT_EQ(before, "ATE0DT1\r");
    }
    EXPECT_NEAR(static_cast<double>(after.size()), 100, 2) << after;
    for (char ch : after) {
      if (ch == '\r' || ch == '\n') continue;  // the modem's CONNECT
      EXPECT_TRUE(ch > 32 && ch < 127 && ch != '$') << static_cast<int>(ch);
    }
  }
}

}  // namespace
