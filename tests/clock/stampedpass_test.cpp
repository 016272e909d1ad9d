// Whole runs whose time messages do not come back to back: a unit that pauses before its marker
// (the marker's own stamp sets the clock), and a program stopped between a marker's arrival and
// the read of its stamp (the stale pass is not used, in the initial setting and in the loop).
#include <gtest/gtest.h>

#include <cctype>
#include <cmath>
#include <string>
#include <vector>

#include "ground/clockconst.h"
#include "support/testutil.h"
#include "world.h"

namespace {

const char* const ownstamp = " Time message not back to back: marker stamped on its own \n";
const char* const stale = " Time message stamped late: pass not used \n";

// The arrival (virtual seconds) of the marker of the n-th digit-first time message received
// (from 1), or -1.
double markerarrival(const sim::record& r, int n) {
  const std::vector<sim::rxbyte>& v = r.received;
  auto digits = [&](size_t i) {
    for (size_t k = i; k < i + 6; ++k) {
      if (!isdigit(static_cast<unsigned char>(v[k].c))) return false;
    }
    return true;
  };
  for (size_t i = 0; i + 22 <= v.size(); ++i) {
    if (digits(i) && v[i + 6].c == '\r' && digits(i + 7) && v[i + 13].c == '\r' && digits(i + 14) &&
        v[i + 20].c == '\r' && v[i + 21].c == '\n' && --n == 0) {
      return v[i + 13].at_s;
    }
  }
  return -1;
}

// The PC's error (seconds, positive: fast) that clock write w left: the DOS time or tick count
// it wrote against the true local time at the write.
double writeerror(const sim::options& o, const sim::clockwrite& w) {
  const double d_true = std::fmod(o.start_epoch + w.at_s, ul_secsperday);
  const double d_set = w.kind == sim::clockwrite::ticks ? w.tickvalue / gd_tickspersec
                                                        : w.t.hour * 3600.0 + w.t.minute * 60.0 +
                                                              w.t.second + w.t.hundredths / 100.0;
  return d_set - d_true;
}

sim::options line(uint64_t seed) {
  sim::options o;
  o.seed = seed;
  o.line_jitter_ms = 2.0;
  o.pc_error_s = -42.5;
  return o;
}

const std::vector<std::string> tight{"zavtime", "/E5", "/B", "5551234"};

TEST(StampedPass, AnUnevenMessageIsStampedByItsMarkerAlone) {
  for (uint64_t seed = 1; seed <= 5; ++seed) {
    sim::options o = line(seed);
    o.unit.gap_before_marker = 5;
    const sim::record r = sim::run(o, tight);
    SCOPED_TRACE("seed " + std::to_string(seed) + "\n" + r.console);
    EXPECT_EQ(r.exitcode, 0);
    EXPECT_GE(support::count(r.console, ownstamp), 2u);  // the initial setting's and a pass's
    EXPECT_LT(std::fabs(r.true_error_s), 0.004);         // one character's jitter, not its average
  }
}

// A stop of half a second from just after the n-th message's marker arrived.
struct stopcase {
  const char* name;
  int message;
};

const stopcase stopcases[] = {
    {"the initial setting's message", 1},
    {"the loop's first message", 2},
};

TEST(StampedPass, AStaleStampIsNoMeasurement) {
  for (const stopcase& c : stopcases) {
    for (uint64_t seed = 1; seed <= 3; ++seed) {
      sim::options o = line(seed);
      const double d_at = markerarrival(sim::run(o, tight), c.message);
      ASSERT_GT(d_at, 0.0);
      o.stops = {{d_at + 1e-6, 0.5}};
      const sim::record r = sim::run(o, tight);
      SCOPED_TRACE(std::string(c.name) + " seed " + std::to_string(seed) + "\n" + r.console);
      EXPECT_EQ(r.exitcode, 0);
      EXPECT_EQ(support::count(r.console, stale), 1u);
      EXPECT_LT(std::fabs(r.true_error_s), 0.002);
      // No write of the clock took the stale stamp: each one left the PC within the line's
      // few milliseconds, none half a second or a second wrong.
      for (const sim::clockwrite& w : r.writes) {
        if (w.kind != sim::clockwrite::date) {
          EXPECT_LT(std::fabs(writeerror(o, w)), 0.01) << "write at " << w.at_s;
        }
      }
    }
  }
}

}  // namespace
