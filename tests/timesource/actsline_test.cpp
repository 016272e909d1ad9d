// The reader of ACTS time lines: good lines with their fields, each way a line is refused,
// the greeting and header told apart from time lines, and consecutive seconds across midnight,
// a month's end and leap seconds.
#include "timesource/acts/actsline.h"

#include <gtest/gtest.h>

#include <string>

namespace {

const char* const good = "61397 26-12-23 23:59:59 50 1 -.3 024.2 UTC(NIST) #";

actsline read(const std::string& s) {
  actsline l;
  readactsline(s.data(), s.size(), l);
  return l;
}

// `good` with the characters at `at` replaced by `with`.
std::string broken(size_t at, const std::string& with) {
  std::string s = good;
  s.replace(at, with.size(), with);
  return s;
}

TEST(ActsLine, GoodLineFields) {
  const actsline l = read(std::string(good) + "\r\n");
  ASSERT_EQ(l.result, acts_good);
  EXPECT_EQ(l.l_mjd, 61397);
  EXPECT_EQ(l.u_year, 2026);
  EXPECT_EQ(l.u_month, 12);
  EXPECT_EQ(l.u_day, 23);
  EXPECT_EQ(l.u_hour, 23);
  EXPECT_EQ(l.u_min, 59);
  EXPECT_EQ(l.u_sec, 59);
  EXPECT_EQ(l.u_tt, 50);
  EXPECT_EQ(l.u_leap, 1);
  EXPECT_EQ(l.i_dut1, -3);
  EXPECT_DOUBLE_EQ(l.d_advms, 24.2);
  EXPECT_EQ(l.c_mark, '#');
}

TEST(ActsLine, CenturyComesFromTheMjd) {
  const struct {
    const char* line;
    uint16_t year;
  } rows[] = {{"47999 90-04-18 21:39:15 50 0 +.1 045.0 UTC(NIST) *", 1990},
              {"51544 00-01-01 00:00:00 00 0 +.0 045.0 UTC(NIST) *", 2000},
              {"51603 00-02-29 12:00:00 00 0 +.0 045.0 UTC(NIST) *", 2000},
              {"88068 99-12-31 23:59:59 00 0 +.0 045.0 UTC(NIST) *", 2099},
              {"88127 00-02-28 00:00:00 00 0 +.0 045.0 UTC(NIST) *", 2100}};
  for (const auto& r : rows) {
    const actsline l = read(r.line);
    EXPECT_EQ(l.result, acts_good) << r.line;
    EXPECT_EQ(l.u_year, r.year) << r.line;
  }
}

TEST(ActsLine, RefusedLines) {
  const struct {
    std::string line;
    actsresult why;
  } rows[] = {
      {std::string(good).substr(0, 49), acts_layout},  // the marker missing
      {std::string(good) + " ", acts_layout},          // one too many
      {broken(49, "+"), acts_layout},                  // not a marker
      {broken(8, "/"), acts_layout},                   // a separator moved
      {broken(22, " 9"), acts_layout},                 // a field shifted
      {broken(39, "UTC(USNO)"), acts_label},
      {broken(2, "x"), acts_digits},
      {broken(21, "5?"), acts_digits},
      {broken(29, " "), acts_digits},                  // DUT1 without its sign
      {broken(6, std::string(17, '?')), acts_layout},  // the model's garbled line
      {broken(34, "O"), acts_digits},
      {broken(9, "13"), acts_range},
      {broken(12, "32"), acts_range},
      {broken(15, "24"), acts_range},
      {broken(18, "60"), acts_range},
      {broken(21, "61"), acts_range},
      {broken(27, "3"), acts_range},
      {"61397 26-12-22 23:59:60 00 1 +.0 045.0 UTC(NIST) *", acts_range},  // not a month's end
      {"61437 27-02-29 00:00:00 00 0 +.0 045.0 UTC(NIST) *", acts_range},  // 2027: no 29th
      {broken(0, "61396"), acts_mjd},                                      // a day off
      {broken(0, "61398"), acts_mjd},
      {broken(6, "25"), acts_mjd},  // a year off
  };
  for (const auto& r : rows) {
    EXPECT_EQ(read(r.line).result, r.why) << r.line;
  }
}

TEST(ActsLine, TimeLinesAndTextToSkip) {
  const struct {
    const char* line;
    int timeline;
  } rows[] = {{"61397 26-12-23 23:59:59 50 1 -.3 024.2 UTC(NIST) #\r\n", 1},
              {"\r\n61397 26-12-23 23:59:59 50 1 -.3 045.0 UTC(NIST) *", 1},
              {"61397 ????????????????? 00 0 +.0 045.0 UTC(NIST) *", 1},  // read, then refused
              {"? = HELP\r\n", 0},
              {"National Institute of Standards and Technology", 0},
              {"                   D  L D", 0},
              {" MJD  YR MO DA H  M  S  ST S UT1 msADV         <OTM>\r\n", 0},
              {"\r\n", 0},
              {"", 0}};
  for (const auto& r : rows) {
    EXPECT_EQ(isactstimeline(r.line, std::string(r.line).size()), r.timeline) << r.line;
  }
}

TEST(ActsLine, ConsecutiveSeconds) {
  const struct {
    const char* a;
    const char* b;
    int follows;
  } rows[] = {
      {"61397 26-12-23 12:00:00 00 0 +.0 045.0 UTC(NIST) *",
       "61397 26-12-23 12:00:01 00 0 +.0 045.0 UTC(NIST) *", 1},
      {"61397 26-12-23 12:00:00 00 0 +.0 045.0 UTC(NIST) *",
       "61397 26-12-23 12:00:02 00 0 +.0 045.0 UTC(NIST) *", 0},  // one missed
      {"61397 26-12-23 12:00:01 00 0 +.0 045.0 UTC(NIST) *",
       "61397 26-12-23 12:00:00 00 0 +.0 045.0 UTC(NIST) *", 0},  // backwards
      {"61397 26-12-23 12:00:00 00 0 +.0 045.0 UTC(NIST) *",
       "61397 26-12-23 12:00:00 00 0 +.0 045.0 UTC(NIST) *", 0},  // the same
      {"61397 26-12-23 23:59:59 00 0 +.0 045.0 UTC(NIST) *",
       "61398 26-12-24 00:00:00 00 0 +.0 045.0 UTC(NIST) *", 1},  // midnight
      {"61405 26-12-31 23:59:59 00 0 +.0 045.0 UTC(NIST) *",
       "61406 27-01-01 00:00:00 00 0 +.0 045.0 UTC(NIST) *", 1},  // the year's end
      {"61405 26-12-31 23:59:59 00 1 +.0 045.0 UTC(NIST) #",
       "61405 26-12-31 23:59:60 00 0 +.0 045.0 UTC(NIST) #", 1},  // an announced leap second
      {"61405 26-12-31 23:59:60 00 0 +.0 045.0 UTC(NIST) #",
       "61406 27-01-01 00:00:00 00 0 +.0 045.0 UTC(NIST) #", 1},  // and after it
      {"61405 26-12-31 23:59:59 00 1 +.0 045.0 UTC(NIST) #",
       "61406 27-01-01 00:00:00 00 0 +.0 045.0 UTC(NIST) #", 0},  // the leap second skipped
      {"61405 26-12-31 23:59:59 00 0 +.0 045.0 UTC(NIST) #",
       "61405 26-12-31 23:59:60 00 0 +.0 045.0 UTC(NIST) #", 0},  // one not announced
      {"61397 26-12-23 23:59:59 00 1 +.0 045.0 UTC(NIST) *",
       "61398 26-12-24 00:00:00 00 1 +.0 045.0 UTC(NIST) *", 1},  // L 1 before the month's end
      {"61405 26-12-31 23:59:58 00 2 +.0 045.0 UTC(NIST) #",
       "61406 27-01-01 00:00:00 00 0 +.0 045.0 UTC(NIST) #", 1},  // a deleted second
      {"61405 26-12-31 23:59:58 00 2 +.0 045.0 UTC(NIST) #",
       "61405 26-12-31 23:59:59 00 2 +.0 045.0 UTC(NIST) #", 0},
      {"61397 26-12-23 12:00:00 00 0 +.0 045.0 UTC(NIST) *",
       "61397 26-12-23 12:00:0x 00 0 +.0 045.0 UTC(NIST) *", 0},  // a refused line
  };
  for (const auto& r : rows) {
    const actsline a = read(r.a), b = read(r.b);
    if (std::string(r.b).find('x') == std::string::npos) {
      ASSERT_EQ(a.result, acts_good) << r.a;
      ASSERT_EQ(b.result, acts_good) << r.b;
    }
    EXPECT_EQ(actsconsecutive(a, b), r.follows) << r.a << " -> " << r.b;
  }
}

}  // namespace
