// The world's own clockwork: virtual time and the cost of a call, scripted bytes and keys at
// their times, the 50-character receive buffer, the end of a run, and runs kept apart.
#include <gtest/gtest.h>

#include <string>

#include "ground/clocksvc.h"
#include "ground/console.h"
#include "ground/serialkit.h"
#include "ground/settings.h"
#include "support/probe.h"
#include "support/simtest.h"
#include "world.h"

namespace {

using support::scripted;

TEST(WorldTime, DelayIsExactAndEveryOtherCallCostsItsMicroseconds) {
  for (double cost : {3.0, 10.0}) {
    sim::options o;
    o.call_cost_us = cost;
    double d_start = -1, d_delay = -1, d_zero = -1, d_polls = -1;
    sim::runfn(o, [&] {
      d_start = sim::now_s();
      delay(250);
      d_delay = sim::now_s() - d_start;
      delay(0);
      d_zero = sim::now_s() - d_start - d_delay;
      const double t = sim::now_s();
      for (int i = 0; i < 1000; ++i) asigetc(0);
      d_polls = sim::now_s() - t;
    });
    SCOPED_TRACE("cost " + std::to_string(cost));
    EXPECT_EQ(d_start, 0.0);
    EXPECT_DOUBLE_EQ(d_delay, 0.25);
    EXPECT_EQ(d_zero, 0.0);
    EXPECT_NEAR(d_polls, 1000 * cost * 1e-6, 1e-9);
  }
}

// Scripted strings arrive whole at their times, or paced at 300 baud when asked.
TEST(WorldTime, ScriptedBytesArriveAtTheirTimes) {
  for (bool paced : {false, true}) {
    sim::options o = scripted({{0.5, "ABC"}, {0.52, "D"}});
    o.script_paced = paced;
    o.start_epoch = 946684800.0 + 3600;  // 01:00:00
    o.pc_error_s = 0.25;
    std::vector<support::arrival> got;
    sim::record r = sim::runfn(o, [&] { got = support::collect(1.0); });
    SCOPED_TRACE(paced ? "paced" : "whole");
    ASSERT_EQ(support::text(got), "ABCD");
    const double want[2][4] = {{0.5, 0.5, 0.5, 0.52},
                               {0.5 + 1 / 30.0, 0.5 + 2 / 30.0, 0.6, 0.6 + 1 / 30.0}};
    ASSERT_EQ(r.received.size(), 4u);
    for (int k = 0; k < 4; ++k) {
      EXPECT_NEAR(got[k].at_s, want[paced][k], 10e-6) << k;  // seen within three polls
      EXPECT_NEAR(r.received[k].at_s, want[paced][k], 1e-6) << k;
      EXPECT_NEAR(r.received[k].pcticks, (3600.25 + want[paced][k]) * gd_tickspersec, 1e-4);
    }
  }
}

TEST(WorldTime, ReceiveBufferHoldsFiftyAndLosesTheRest) {
  std::string sixty;
  for (int i = 0; i < 60; ++i) sixty.push_back(static_cast<char>('0' + i % 40));
  sim::options o = scripted({{0.1, sixty}, {2.0, "Z"}});
  std::string got;
  sim::record r = sim::runfn(o, [&] {
    delay(1000);
    got = support::text(support::collect(3.0));
  });
  EXPECT_EQ(got, sixty.substr(0, 50) + "Z");
  EXPECT_EQ(r.rx_lost, 10);
  ASSERT_EQ(r.received.size(), 61u);
  for (size_t k = 0; k < 61; ++k) EXPECT_EQ(r.received[k].lost, k >= 50 && k < 60) << k;
}

TEST(WorldTime, NulIsReadAsZeroAndAnEmptyBufferAsNegative) {
  sim::options o = scripted({{0.1, std::string("\0A", 2)}});
  int a = 0, b = 0, c = 0, d = 0;
  sim::runfn(o, [&] {
    a = asigetc(0);
    delay(200);
    b = asigetc(0);
    c = asigetc(0);
    d = asigetc(0);
  });
  EXPECT_LT(a, 0);
  EXPECT_EQ(b, 0);
  EXPECT_EQ(c, 'A');
  EXPECT_LT(d, 0);
}

TEST(WorldTime, KeysWaitFromTheirTimes) {
  sim::options o;
  o.keys = {{1.0, 'x'}, {1.0, 0x4800}, {2.0, 27}};
  int before = -1, k1 = 0, after = 0, k2 = 0, k3 = 0, none = -1, end = -1;
  double t_blocked = 0;
  sim::runfn(o, [&] {
    delay(999);
    before = gfkbhit();
    delay(1);
    after = gfkbhit();
    k1 = getkey();
    k2 = getkey();
    k3 = getkey();  // waits for the key at 2.0 s, as a key read blocks
    t_blocked = sim::now_s();
    none = gfkbhit();
    end = getkey();
  });
  EXPECT_EQ(before, 0);
  EXPECT_NE(after, 0);
  EXPECT_EQ(k1, 'x');
  EXPECT_EQ(k2, 0x4800);
  EXPECT_EQ(k3, 27);
  EXPECT_NEAR(t_blocked, 2.0, 1e-4);
  EXPECT_EQ(none, 0);
  EXPECT_EQ(end, 0);
}

TEST(WorldTime, ExitEndsTheRunWithItsCodeAndTheLimitStopsARunaway) {
  sim::options o;
  o.seed = 42;
  sim::record r = sim::runfn(o, [] {
    delay(1500);
    _asiexit(7);
  });
  EXPECT_EQ(r.exitcode, 7);
  EXPECT_EQ(r.seed, 42u);
  EXPECT_NEAR(r.end_s, 1.5, 1e-4);
  EXPECT_FALSE(r.limit_hit);

  o.limit_s = 10;
  r = sim::runfn(o, [] {
    for (;;) delay(1000);
  });
  EXPECT_TRUE(r.limit_hit);
  EXPECT_EQ(r.exitcode, -1);
  EXPECT_NEAR(r.end_s, 10.0, 1.01);
}

// Nothing of one run reaches the next: input, keys, bytes sent, console, settings.
TEST(WorldTime, RunsDoNotLeakIntoEachOther) {
  sim::options first = scripted({{0.1, "LEFTOVER"}});
  first.keys = {{0.0, 'k'}};
  sim::runfn(first,
             [] {
               asiputc(0, 'X');
               conprintf("hello");
               delay(500);
             },
             {"zavtime", "/+2", "0123"});
  int c = 0, k = -1;
  sim::record r = sim::runfn(sim::options{}, [&] {
    delay(500);
    c = asigetc(0);
    k = gfkbhit();
  });
  EXPECT_LT(c, 0);
  EXPECT_EQ(k, 0);
  EXPECT_EQ(r.sent, "");
  EXPECT_EQ(r.console, "");
  EXPECT_EQ(thesettings().c_number[0], '\0');
  EXPECT_EQ(thesettings().l_advancesecs, 0);
}

}  // namespace
