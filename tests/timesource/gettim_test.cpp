// The time capture: both message forms across midnight, the layout, group and
// consecutive-seconds tests with the outputs each result writes, silence, and the marker's stamp:
// fitted from every character, its own when the message came unevenly, none when it is stale.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <utility>
#include <vector>

#include "ground/clockconst.h"
#include "support/gettimticks.h"
#include "timesource/unit/unit.h"
#include "world.h"

namespace {

constexpr double unset_ticks = -1.0;
constexpr uint32_t unset_secs = 777777;

struct capturecase {
  const char* name;
  std::string bytes;  // arrive back to back from 50 ms after the capture starts ("" : silence)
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
    o.script_paced = true;
    if (!c.bytes.empty()) o.script = {{0.05, c.bytes}};
    double d_ticktime = unset_ticks;
    uint32_t ul_extime = unset_secs;
    int i_r = -1;
    double d_took = 0;
    const sim::record r = sim::runfn(o, [&] {
      const double d_start = sim::now_s();
      i_r = support::gettimticks(d_ticktime, ul_extime);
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

constexpr double char_s = 10.0 / 300.0;  // one character at 300 baud

// How a message's characters reach the PC, relative to a marker arriving at 0.8 s.
enum class pacing {
  back_to_back,     // one a character time
  gap_before,       // the 13 before the marker came five character times early
  gap_after,        // the last four came five character times late
  stopped_after,    // the process was stopped from just after the marker for half a second
  stopped_through,  // ... and from just before it
  fifo_bursts,      // a FIFO handed them over 8 at a time, the last 6 on its time-out
};

struct stampcase {
  const char* name;
  pacing how;
  int result;
  const char* shown;  // on the console ("" nothing)
};

const stampcase stampcases[] = {
    {"back to back: fitted from all 22", pacing::back_to_back, gettim_good, ""},
    {"a gap before the marker: its own stamp", pacing::gap_before, gettim_good,
     " Time message not back to back: marker stamped on its own \n"},
    {"a gap after the marker: stale", pacing::gap_after, gettim_stale,
     " Time message stamped late: pass not used \n"},
    {"stopped between the marker's arrival and its read: stale", pacing::stopped_after,
     gettim_stale, " Time message stamped late: pass not used \n"},
    {"stopped before the marker came: stale", pacing::stopped_through, gettim_stale,
     " Time message stamped late: pass not used \n"},
    {"bursts of a FIFO: from the bytes they did not hold back", pacing::fifo_bursts, gettim_good,
     ""},
};

TEST(Gettim, MarkerStamp) {
  const double d_marker = 0.8;
  const std::string msg = "235959\r000000\r000001\r\n";
  for (const stampcase& c : stampcases) {
    sim::options o;
    o.far = sim::farend::script;
    o.script_paced = false;
    for (int i = 0; i < 22; ++i) {
      double d_at = d_marker + (i - 13) * char_s;
      if (c.how == pacing::gap_before && i < 13) d_at -= 5 * char_s;
      if (c.how == pacing::gap_after && i >= 18) d_at += 5 * char_s;
      if (c.how == pacing::fifo_bursts)
        d_at = d_marker + (i < 16 ? (i / 8 * 8 + 7) - 13 : 12) * char_s;
      o.script.push_back({d_at, std::string(1, msg[i])});
    }
    if (c.how == pacing::stopped_after) o.stops = {{d_marker + 1e-6, 0.5}};
    if (c.how == pacing::stopped_through) o.stops = {{d_marker - 0.1, 0.5}};
    double d_ticktime = unset_ticks, d_truth = 0;
    uint32_t ul_extime = unset_secs;
    int i_r = -1;
    const sim::record r = sim::runfn(o, [&] {
      d_truth = sim::pcticks_exact() + (d_marker - sim::now_s()) * gd_tickspersec;
      i_r = support::gettimticks(d_ticktime, ul_extime);
    });
    SCOPED_TRACE(std::string(c.name) + " seed " + std::to_string(r.seed));
    EXPECT_EQ(i_r, c.result);
    EXPECT_EQ(r.console, c.shown);
    if (c.result == gettim_good) {
      EXPECT_NEAR(d_ticktime, d_truth, 1e-6 * gd_tickspersec);  // a microsecond
      EXPECT_EQ(ul_extime, 0u);
    } else {
      EXPECT_EQ(d_ticktime, unset_ticks);
      EXPECT_EQ(ul_extime, unset_secs);
    }
  }
}

}  // namespace
