// Calendar and time-of-day arithmetic: one day forward and back across month, leap-day and year
// ends, the four-digit year, seconds split into h:m:s, and the local time with its day carry.
#include <gtest/gtest.h>

#include "clock/localtime.h"
#include "ground/datespp.h"
#include "ground/settings.h"

namespace {

struct daycase {
  uint16_t d, m, y;     // start
  uint16_t nd, nm, ny;  // the day after
};

// Every row is checked both ways: nextday from the start, prevday back from the day after.
const daycase daycases[] = {
    {28, 2, 1996, 29, 2, 1996},  // leap day exists in a year divisible by four
    {29, 2, 1996, 1, 3, 1996},  {28, 2, 1995, 1, 3, 1995},
    {28, 2, 2000, 29, 2, 2000},  // no century rule
    {28, 2, 94, 1, 3, 94},       // the rule on the unit's two-digit year
    {28, 2, 96, 29, 2, 96},     {31, 12, 1993, 1, 1, 1994},
    {31, 12, 99, 1, 1, 100},    // two-digit year steps to 100
    {31, 12, 65535, 1, 1, 0},   // year -1 (read unsigned) back to year 0
    {30, 4, 1994, 1, 5, 1994},  // 30-day month
    {31, 1, 1994, 1, 2, 1994},  {15, 6, 1994, 16, 6, 1994},
};

TEST(Calendar, NextDayAndPrevDay) {
  for (const daycase& c : daycases) {
    uint16_t d = c.d, m = c.m, y = c.y;
    nextday(d, m, y);
    EXPECT_EQ(d * 1000000 + m * 10000 + y, c.nd * 1000000 + c.nm * 10000 + c.ny)
        << "nextday " << c.d << "." << c.m << "." << c.y;
    prevday(d, m, y);
    EXPECT_EQ(d * 1000000 + m * 10000 + y, c.d * 1000000 + c.m * 10000 + c.y)
        << "prevday " << c.nd << "." << c.nm << "." << c.ny;
  }
}

TEST(Calendar, LeapFebruaryStaysTwentyNineDaysOnRepeatedCalls) {
  for (int i = 0; i < 3; ++i) {
    uint16_t d = 1, m = 3, y = 1996;
    prevday(d, m, y);
    EXPECT_EQ(d, 29);
    d = 28, m = 2;
    nextday(d, m, y);
    EXPECT_EQ(d, 29);
  }
  EXPECT_EQ(monthlength(2, 2023), 28);  // the table itself never changes
}

TEST(Calendar, MonthOutsideTheYearIsLeftAlone) {
  uint16_t d = 31, m = 13, y = 94;
  nextday(d, m, y);
  EXPECT_EQ(d, 31);
  EXPECT_EQ(m, 13);
  m = 0;
  prevday(d, m, y);
  EXPECT_EQ(d, 31);
  EXPECT_EQ(m, 0);
}

// The two-digit year's window of a hundred years, here from 2006 (a build of 2026).
TEST(Calendar, FullYear) {
  const struct {
    uint16_t y, full;
  } cases[] = {{94, 2094}, {91, 2091}, {99, 2099},  {0, 2100},    {5, 2105},
               {6, 2006},  {90, 2090}, {100, 2100}, {65535, 2099}};
  for (const auto& c : cases) EXPECT_EQ(yearinwindow(c.y, 2006), c.full) << c.y;
  EXPECT_EQ(yearinwindow(99, 2000), 2099);  // a window on a century's first year
  EXPECT_EQ(yearinwindow(0, 2000), 2000);
  EXPECT_EQ(yearinwindow(100, 2000), 2100);
  EXPECT_EQ(yearinwindow(65535, 2000), 1999);

  uint16_t d = 31, m = 12, y = 99;  // 31 December 99 -> 1 January of the year after 2099
  nextday(d, m, y);
  EXPECT_EQ(yearinwindow(y, 2006), 2100);
  d = 1, m = 1, y = 0;  // 1 January 00 (2100) -> 31 December 2099
  prevday(d, m, y);
  EXPECT_EQ(yearinwindow(y, 2006), 2099);
}

// The build's own window starts twenty years before it: it holds the years of the simulated
// world's calls and runs past 2099.
TEST(Calendar, BuildsWindowRunsPast2099) {
  EXPECT_LE(gu_firstyear, 2026);
  EXPECT_EQ(fullyear(26), 2026);
  EXPECT_EQ(fullyear(91), 2091);
  EXPECT_EQ(fullyear(99), 2099);
  EXPECT_EQ(fullyear(0), 2100);
}

// The Gregorian rule on four-digit years: a century is a leap year only when divisible by 400.
TEST(Calendar, CenturyYears) {
  EXPECT_EQ(monthlength(2, 2100), 28);
  EXPECT_EQ(monthlength(2, 2000), 29);
  EXPECT_EQ(monthlength(2, 2096), 29);
  uint16_t d = 28, m = 2, y = 2100;
  nextday(d, m, y);
  EXPECT_EQ(d * 100 + m, 103);
  prevday(d, m, y);
  EXPECT_EQ(d * 100 + m, 2802);
  EXPECT_EQ(daysbetween({2100, 3, 1}, {2100, 2, 28}), 1);
  EXPECT_EQ(daysbetween({2101, 1, 1}, {2100, 1, 1}), 365);
  EXPECT_EQ(daysbetween({2001, 1, 1}, {2000, 1, 1}), 366);
}

TEST(Calendar, Convert) {
  const struct {
    int32_t ss;
    uint16_t h, m, s;
  } cases[] = {{0, 0, 0, 0}, {86399, 23, 59, 59}, {86400, 24, 0, 0}, {3661, 1, 1, 1}};
  for (const auto& c : cases) {
    uint16_t h = 99, m = 99, s = 99;
    convert(c.ss, h, m, s);
    EXPECT_EQ(h * 10000 + m * 100 + s, c.h * 10000 + c.m * 100 + c.s) << c.ss;
  }
}

TEST(Calendar, LocalTimeAndDayCarry) {
  const struct {
    uint32_t s;
    int32_t advance;
    uint32_t local;
    int carry;
  } cases[] = {
      {82800, 3600, 0, 1},      {1800, -3600, 84600, -1}, {86399, 0, 86399, 0},     {0, 0, 0, 0},
      {84600, -5400, 79200, 0}, {0, -71940, 14460, -1},   {86399, 71940, 71939, 1},
  };
  const settings saved = thesettings();
  for (const auto& c : cases) {
    settings s = saved;
    s.l_advancesecs = c.advance;
    putsettings(s);
    int i_carry = 7;
    EXPECT_EQ(loctime(c.s, i_carry), c.local) << c.s << " " << c.advance;
    EXPECT_EQ(i_carry, c.carry) << c.s << " " << c.advance;
  }
  putsettings(saved);
}

}  // namespace
