// The first setting's writes land on their instants: a setting held up past one (the process
// stopped or preempted while it waits for the instant) is made again, so
// that the first pass finds the PC right to the millisecond, not off by the hold-up.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "world.h"

namespace {

// The error of the first pass the console shows, seconds (positive: fast); NAN when none.
double firstpass(const std::string& c) {
  const size_t i = c.find(" PC is ");
  if (i == std::string::npos) return NAN;
  const double d = std::atof(c.c_str() + i + 15);
  return c.compare(i, 15, " PC is slow by ") == 0 ? -d : d;
}

sim::options wired() {
  sim::options o;
  o.far = sim::farend::direct;
  o.pc_error_s = 30.0;
  return o;
}

const std::vector<std::string> kArgs = {"zavtime", "/D", "/E1", "/T20"};

// The time of the first write of `kind` in the record, seconds.
double firstwrite(const sim::record& r, sim::clockwrite::kind_t kind) {
  for (const sim::clockwrite& w : r.writes) {
    if (w.kind == kind) return w.at_s;
  }
  return -1.0;
}

TEST(FirstSetting, AHoldUpBeforeAWriteSetsAgain) {
  const sim::record calm = sim::run(wired(), kArgs);
  const double d_dos = firstwrite(calm, sim::clockwrite::time);
  const double d_tick = firstwrite(calm, sim::clockwrite::ticks);
  ASSERT_GT(d_dos, 0.0);
  ASSERT_GT(d_tick, d_dos);
  const struct {
    const char* name;
    double at_s, len_s;
  } cases[] = {
      {"while it waits for the DOS time's instant", d_dos - 0.005, 0.197},
      {"while it waits for the tick's instant", d_tick - 0.001, 0.05},
  };
  for (const auto& c : cases) {
    sim::options o = wired();
    o.stops = {{c.at_s, c.len_s}};
    const sim::record r = sim::run(o, kArgs);
    SCOPED_TRACE(std::string(c.name) + "\n" + r.console);
    EXPECT_NE(r.console.find(" Clock write held up: setting again \n PC time set to ["),
              std::string::npos);
    EXPECT_LT(std::fabs(firstpass(r.console)), 0.002);
    EXPECT_EQ(r.exitcode, 0);
  }
}

}  // namespace
