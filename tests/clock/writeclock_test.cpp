// Writing the PC clock: the DOS time from a tick count (floored to the hundredth) as the world
// records it, and the printed first correction.
#include <gtest/gtest.h>

#include <string>

#include "clock/localtime.h"
#include "ground/datespp.h"
#include "world.h"

namespace {

struct tickcase {
  int32_t ticks;
  int h, m, s, cs;
};

const tickcase tickcases[] = {
    {0, 0, 0, 0, 0}, {1573039, 23, 59, 59, 94}, {65543, 0, 59, 59, 98},
    {1, 0, 0, 0, 5}, {18, 0, 0, 0, 98},         {786520, 12, 0, 0, 0},
};

TEST(WriteClock, SetDosTicksWritesTheStartOfTheTickToTheHundredth) {
  for (const tickcase& c : tickcases) {
    sim::record r = sim::runfn(sim::options{}, [&] { setdosticks(c.ticks); });
    ASSERT_EQ(r.writes.size(), 1u) << c.ticks;
    const sim::clockwrite& w = r.writes[0];
    EXPECT_EQ(w.kind, sim::clockwrite::time) << c.ticks;
    EXPECT_EQ(w.t.hour * 1000000 + w.t.minute * 10000 + w.t.second * 100 + w.t.hundredths,
              c.h * 1000000 + c.m * 10000 + c.s * 100 + c.cs)
        << c.ticks;
  }
}

TEST(WriteClock, Displ) {
  const struct {
    double d_r;
    const char* shown;
  } cases[] = {
      {-62.5, " Initial correction +00:01:02.500 \n"},
      {123.25, " Initial correction -00:02:03.250 \n"},
      {0.0, " Initial correction -00:00:00.000 \n"},
      {59.9996, " Initial correction -00:00:60.000 \n"},  // rounds without a carry
      {-3723.125, " Initial correction +01:02:03.125 \n"},
  };
  for (const auto& c : cases) {
    sim::record r = sim::runfn(sim::options{}, [&] { displ(c.d_r); });
    EXPECT_EQ(r.console, c.shown) << c.d_r;
  }
}

}  // namespace
