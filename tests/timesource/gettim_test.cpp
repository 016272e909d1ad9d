// The time capture: both message forms across midnight, the layout, group and
// consecutive-seconds tests with the outputs each result writes, silence, and the sub-tick
// stamp.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <utility>
#include <vector>

#include "timesource/unit/unit.h"
#include "world.h"

namespace {

constexpr double unset_ticks = -1.0;
constexpr uint32_t unset_secs = 777777;

struct capturecase {
  const char* name;
  std::string bytes;  // arrive together 50 ms after the capture starts ("" : silence)
  int result;
  bool tickswritten;
  uint32_t extime;  // unset_secs: left unchanged
};

const capturecase capturecases[] = {
    {"CR-first across midnight", "\r235958\r235959\r000000\r", 1, true, 86399},
    {"digit-first across midnight", "235959\r000000\r000001\rZ", 1, true, 0},
    {"digit-first waits for a 22nd character", "235959\r000000\r000001\r", 0, false, unset_secs},
    {"three equal groups", "120000\r120000\r120000\rZ", 3, true, unset_secs},
    {"a skipped second", "120000\r120001\r120003\rZ", 3, true, unset_secs},
    {"CR after the first group replaced", "120000Z120001\r120002\rZ", 0, true, 43201},
    {"CR after the first group left out", "120000120001\r120002\rZZ", 2, true, unset_secs},
    {"a field beginning with a letter", "12A000\r12A001\r12A002\rZ", 2, true, unset_secs},
    {"a digit then a letter is no field", "1A0000\r010001\r010002\rZ", 2, true, unset_secs},
    // Groups that read as consecutive seconds only when converted leniently: a sign, a blank,
    // minutes or seconds of 60 and more. Each would set the clock hours wrong.
    {"a sign in a field", "12-158\r12-159\r120000\rZ", 2, true, unset_secs},
    {"a blank in a field", "\r12 958\r12 959\r121000\r", 2, true, unset_secs},
    {"seconds of 60 and more", "000059\r000060\r000061\rZ", 3, true, unset_secs},
    {"minutes of 60 and more", "\r005959\r006000\r006001\r", 3, true, unset_secs},
    {"a steady stream of noise", "xxxxxxxxxxxxxxxxxxxxxx", 2, true, unset_secs},
    {"NULs are not captured", std::string("\0\0", 2) + "\r120000\r120001\r120002\r", 1, true,
     43201},
    {"hours of 24 and more are no time of day", "250000\r250001\r250002\rZ", 3, true, unset_secs},
    {"silence: nothing written", "", 0, false, unset_secs},
};

TEST(Gettim, Messages) {
  for (const capturecase& c : capturecases) {
    sim::options o;
    o.far = sim::farend::script;
    if (!c.bytes.empty()) o.script = {{0.05, c.bytes}};
    double d_ticktime = unset_ticks;
    uint32_t ul_extime = unset_secs;
    int i_r = -1;
    double d_took = 0;
    const sim::record r = sim::runfn(o, [&] {
      const double d_start = sim::now_s();
      i_r = gettim(d_ticktime, ul_extime);
      d_took = sim::now_s() - d_start;
    });
    SCOPED_TRACE(std::string(c.name) + " seed " + std::to_string(r.seed));
    EXPECT_EQ(i_r, c.result);
    EXPECT_EQ(ul_extime, c.extime);
    if (c.tickswritten) {
      EXPECT_GT(d_ticktime, 0.0);
    } else {
      EXPECT_EQ(d_ticktime, unset_ticks);
      EXPECT_GT(d_took, 5.0);  // more than 6 whole seconds of calendar time
      EXPECT_LT(d_took, 7.1);
    }
  }
}

// The stamp's fraction, with a poll made 1.39 ms long (three platform calls of 130 us and the
// 1 ms pause), so that a tick of 54.9 ms holds 39 or 40 polls and u_countmax is 40. The PC
// clock is placed so that tick 700 begins at a chosen point of the capture's polls.
constexpr double cost_us = 130;
constexpr double poll_us = 3 * cost_us + 1000;

// Virtual time (s) of the tick-count reading of poll j (1-based), the capture started at s0.
double pollread(double s0, int j) { return s0 + (2 * cost_us + (j - 1) * poll_us) * 1e-6; }

struct stampcase {
  const char* name;
  int tickpoll;  // tick 700 begins this long (us) after the tick-count reading of this poll
  double tick_us;
  int markerpoll;  // the poll that fetches the marker
  double stamp;
};

const stampcase stampcases[] = {
    {"10 polls into tick 700, 40 polls a tick", 100, poll_us / 2, 111, 700.25},
    {"fetched at the poll that sees the tick change", 100, poll_us / 2, 101, 700.0},
    {"the last poll of tick 699", 100, poll_us / 2, 100, 699.0 + 39 / 40.0},
    // The tick changes between the poll's first reading and the one after the fetch: the stamp
    // gets the new tick with the old tick's poll count, nearly a tick late.
    {"tick changes during the fetching poll", 111, 2 * cost_us - 60, 111, 700.0 + 39 / 40.0},
};

TEST(Gettim, SubTickStamp) {
  double s0 = 0;  // where the capture starts in a world with this call cost
  sim::options probe;
  probe.far = sim::farend::script;
  probe.call_cost_us = cost_us;
  sim::runfn(probe, [&] { s0 = sim::now_s(); });

  for (const stampcase& c : stampcases) {
    sim::options o = probe;
    const double d_tick700 = pollread(s0, c.tickpoll) + c.tick_us * 1e-6;
    const double d_midnight = std::floor(o.start_epoch / ul_secsperday) * ul_secsperday;
    o.start_epoch = d_midnight + 700.0 / gd_tickspersec - d_tick700;
    const double d_marker = pollread(s0, c.markerpoll) - 0.3e-3;  // just before its fetch
    o.script = {{0.005, "235959\r000000"},                        // taken one a poll from poll 5 on
                {d_marker, "\r"},
                {d_marker + 0.2, "000001\rZ"}};
    o.script_paced = false;
    double d_ticktime = 0;
    uint32_t ul_extime = 0;
    int i_r = -1;
    const sim::record r = sim::runfn(o, [&] { i_r = gettim(d_ticktime, ul_extime); });
    SCOPED_TRACE(std::string(c.name) + " seed " + std::to_string(r.seed));
    EXPECT_EQ(i_r, 1);
    EXPECT_EQ(ul_extime, 0u);
    EXPECT_DOUBLE_EQ(d_ticktime, c.stamp);
  }
}

}  // namespace
