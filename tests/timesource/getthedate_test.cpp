// The date request's reply: six digits naming a real calendar day give the date; anything else
// counts as no reply, so no date is set (or reported set) from it.
#include <gtest/gtest.h>

#include <string>

#include "timesource/unit/unit.h"
#include "world.h"

namespace {

struct datecase {
  const char* reply;  // sent with its CR half a second after the request
  int result;
  uint16_t year, month, day;
};

const datecase datecases[] = {
    {"940302", 1, 94, 3, 2},  {"251231", 1, 25, 12, 31}, {"240229", 1, 24, 2, 29},
    {"000229", 0, 0, 0, 0},    // 00 is 2100, which is no leap year
    {"960229", 1, 96, 2, 29},  // 2096 is one
    {"250229", 0, 0, 0, 0},    // 2025 was not
    {"250230", 0, 0, 0, 0},   {"250431", 0, 0, 0, 0},    {"941302", 0, 0, 0, 0},
    {"940300", 0, 0, 0, 0},   {"9403X2", 0, 0, 0, 0},    {"9403", 0, 0, 0, 0},
    {"94-302", 0, 0, 0, 0},
};

TEST(GetTheDate, OnlyARealCalendarDayIsADate) {
  for (const datecase& c : datecases) {
    sim::options o;
    o.far = sim::farend::script;
    o.script = {{0.5, std::string(c.reply) + "\r"}};
    int64_t l_tt = 0;
    uint16_t u_yr = 0, u_mn = 0, u_dt = 0;
    int i_r = -1;
    const sim::record r = sim::runfn(o, [&] { i_r = getthedate(l_tt, u_yr, u_mn, u_dt); });
    SCOPED_TRACE(std::string(c.reply) + " seed " + std::to_string(r.seed));
    EXPECT_EQ(i_r, c.result);
    EXPECT_EQ(u_yr, c.year);  // left unchanged (0) when the reply is no date
    EXPECT_EQ(u_mn, c.month);
    EXPECT_EQ(u_dt, c.day);
    EXPECT_EQ(r.sent, "D\r");
  }
}

}  // namespace
