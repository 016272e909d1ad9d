// The reader of one line of the European telephone time code: good lines across a year's zone
// changes give the right UTC second, each broken field is refused with its reason, consecutive
// seconds follow across midnight and leap seconds, and the simulated centre's lines read back.
#include "timesource/euro/euroline.h"

#include <gtest/gtest.h>

#include <string>

#include "ground/calendar.h"
#include "model_euro_format.h"
#include "timesource/euro/eurocal.h"

namespace {

std::string crlf(const char* s) { return std::string(s) + "\r\n"; }

euro::line parsed(const std::string& s) {
  euro::line l{};
  EXPECT_EQ(euro::parse(s, &l), euro::refusal::none) << s;
  return l;
}

// Lines written out by hand (UTC seconds from `date -u -d ... +%s`), not by the simulated
// centre, so that a fault shared by the writer and the reader still shows.
struct goodcase {
  const char* what;
  const char* text;  // the 78 characters before CR LF
  int64_t utc_epoch;
  unsigned utc_sec;  // 86400 in the leap second
  const char* zone;
  int offset_min;
  char hour_mark;
};

const goodcase goodcases[] = {
    {"winter", "2026-01-15 13:00:00 MEZ  40301503290220260115120061055-200005000test text    *",
     1768478400, 43200, "MEZ", 60, ':'},
    {"local date ahead of UTC",
     "2026-01-16 00:30:00 MEZ  50301603290220260115233061055-200005000test text    *", 1768519800,
     84600, "MEZ", 60, ':'},
    {"summer", "2026-07-07 10:34:56 MESZ 22818810250320260707083461228-200005000test text    #",
     1783413296, 30896, "MESZ", 120, ':'},
    {"last second before the spring gap",
     "2026-03-29 01:59:59 MEZ  71308803290220260329005961128-200005000test text    *", 1774745999,
     3599, "MEZ", 60, ':'},
    {"first second after the spring gap",
     "2026-03-29 03:00:00 MESZ 71308810250320260329010061128-200005000test text    *", 1774746000,
     3600, "MESZ", 120, ':'},
    {"repeated hour, first (A)",
     "2026-10-25 02A30:00 MESZ 74329810250320261025003061338-200005000test text    *", 1792888200,
     1800, "MESZ", 120, 'A'},
    {"repeated hour, second (B)",
     "2026-10-25 02B30:00 MEZ  74329803280220261025013061338-200005000test text    *", 1792891800,
     5400, "MEZ", 60, 'B'},
    {"repeated hour without A/B, told apart by the zone",
     "2026-10-25 02:30:00 MEZ  74329803280220261025013061338-200005000test text    *", 1792891800,
     5400, "MEZ", 60, ':'},
    {"English zone names",
     "2026-10-25 02:30:00 CEST 74329810250320261025003061338+000000000"
     "             *",
     1792888200, 1800, "CEST", 120, ':'},
    {"leap second 23:59:60",
     "2017-01-01 00:59:60 MEZ  75200103260220161231235957753+0+1200000             *", 1483228799,
     86400, "MEZ", 60, ':'},
    {"second after the leap second",
     "2017-01-01 01:00:00 MEZ  75200103260220170101000057754+0000000000            *", 1483228800,
     0, "MEZ", 60, ':'},
    {"no change of summer time announced",
     "2026-01-15 13:00:00 MEZ  40301500000020260115120061055+000000000             *", 1768478400,
     43200, "MEZ", 60, ':'},
};

TEST(EuroLine, GoodLinesGiveTheirUtcSecond) {
  for (const goodcase& c : goodcases) {
    SCOPED_TRACE(c.what);
    for (const std::string& s : {std::string(c.text), crlf(c.text)}) {
      const euro::line l = parsed(s);
      EXPECT_EQ(l.utc_epoch(), c.utc_epoch);
      EXPECT_EQ(l.utc_sec, c.utc_sec);
      EXPECT_EQ(l.mjd, l.utc_days + 40587);
      EXPECT_EQ(l.zone, c.zone);
      EXPECT_TRUE(l.zone_known);
      EXPECT_EQ(l.offset_min, c.offset_min);
      EXPECT_EQ(l.hour_mark, c.hour_mark);
    }
  }
}

TEST(EuroLine, TheOtherFieldsAreReadAsSent) {
  const euro::line l = parsed(
      crlf("2016-12-31 23:59:59 MEZ  65236603260220161231225957753+9-123450Xnotice text  #"));
  EXPECT_EQ(l.local.year, 2016);
  EXPECT_EQ(l.local.hour, 23u);
  EXPECT_EQ(l.next_month, 3u);
  EXPECT_EQ(l.next_day, 26u);
  EXPECT_EQ(l.next_hour, 2u);
  EXPECT_EQ(l.dut1_tenths, 9);
  EXPECT_EQ(l.leap, '-');
  EXPECT_EQ(l.leap_month, 12u);
  EXPECT_EQ(l.delay_tenth_ms, 3450u);
  EXPECT_EQ(l.mark, euro::marker::measured);
  EXPECT_EQ(l.text_seq, 'X');
  EXPECT_EQ(l.text, "notice text  ");
}

// A zone name we do not know is taken with the offset the fields give.
TEST(EuroLine, AnUnknownZoneNameTakesTheFieldsOffset) {
  const euro::line l = parsed(
      crlf("2026-01-15 15:00:00 TRT  40301500000020260115120061055+000000000             *"));
  EXPECT_FALSE(l.zone_known);
  EXPECT_EQ(l.offset_min, 180);
  EXPECT_EQ(l.utc_epoch(), 1768478400);
}

const char* const base =
    "2026-01-15 13:00:00 MEZ  40301503290220260115120061055-200005000test text    *";

// The base line with the characters from column `col` replaced by `with`.
std::string broken(size_t col, const char* with) {
  std::string s = base;
  s.replace(col, std::string(with).size(), with);
  return crlf(s.c_str());
}

struct badcase {
  const char* what;
  std::string text;
  euro::refusal why;
};

TEST(EuroLine, BrokenLinesAreRefusedWithTheirReason) {
  using euro::refusal;
  const std::string b = crlf(base);
  const badcase cases[] = {
      {"a character lost", b.substr(0, 20) + b.substr(21), refusal::length},
      {"a character too many", b.substr(0, 20) + "0" + b.substr(20), refusal::length},
      {"the marker lost", b.substr(0, 77) + "\r\n", refusal::length},
      {"LF without CR", b.substr(0, 78) + " \n", refusal::length},
      {"empty", "", refusal::length},
      {"no marker in its column", broken(77, " "), refusal::marker},
      {"a wrong marker", broken(77, "+"), refusal::marker},
      {"date separator", broken(4, "/"), refusal::framing},
      {"time separator", broken(16, "."), refusal::framing},
      {"hour mark neither ':' nor A/B", broken(13, "C"), refusal::framing},
      {"a control character in the text", broken(70, "\x07"), refusal::framing},
      {"letter in the year", broken(2, "O"), refusal::not_digit},
      {"letter in the local second", broken(18, "l"), refusal::not_digit},
      {"letter in the UTC minute", broken(48, "O"), refusal::not_digit},
      {"letter in the MJD", broken(51, "S"), refusal::not_digit},
      {"letter in W", broken(60, "x"), refusal::not_digit},
      {"DUT1 sign", broken(54, "x"), refusal::not_digit},
      {"leap-second direction", broken(56, "x"), refusal::not_digit},
      {"month 13", broken(5, "13"), refusal::range},
      {"30 February (UTC)", broken(41, "0230"), refusal::range},
      {"local hour 24", broken(11, "24"), refusal::range},
      {"UTC minute 60", broken(47, "60"), refusal::range},
      {"second 61", broken(17, "61"), refusal::range},
      {"second 60 not at 23:59 UTC", broken(17, "60"), refusal::range},
      {"next change in month 13", broken(31, "13"), refusal::range},
      {"leap second announced for no month", broken(56, "+00"), refusal::range},
      {"A (summer) with MEZ", broken(13, "A"), refusal::zone},
      {"B (standard) with MESZ", broken(13, "B").replace(20, 4, "MESZ"), refusal::zone},
      {"local hour an hour off", broken(11, "14"), refusal::local_utc},
      {"local minute off", broken(14, "01"), refusal::local_utc},
      {"UTC hour off", broken(45, "11"), refusal::local_utc},
      {"local date a day off", broken(8, "16"), refusal::local_utc},
      {"summer zone name in winter", broken(20, "MESZ"), refusal::local_utc},
      {"weekday", broken(25, "5"), refusal::calendar},
      {"calendar week", broken(26, "04"), refusal::calendar},
      {"day of the year", broken(28, "016"), refusal::calendar},
      {"MJD one too many", broken(49, "61056"), refusal::mjd},
      {"MJD one too few", broken(49, "61054"), refusal::mjd},
  };
  for (const badcase& c : cases) {
    euro::line l{};
    l.utc_days = -1;
    EXPECT_EQ(euro::refusal_name(euro::parse(c.text, &l)), euro::refusal_name(c.why)) << c.what;
    EXPECT_EQ(l.utc_days, -1) << c.what << ": the output is left as it was";
  }
}

// Every digit of every digit field, in turn: a letter there is refused.
TEST(EuroLine, ALetterInAnyDigitColumnIsRefused) {
  const size_t digit_cols[] = {0,  1,  2,  3,  5,  6,  8,  9,  11, 12, 14, 15, 17, 18, 25, 26, 27,
                               28, 29, 30, 31, 32, 33, 34, 35, 36, 37, 38, 39, 40, 41, 42, 43, 44,
                               45, 46, 47, 48, 49, 50, 51, 52, 53, 55, 57, 58, 59, 60, 61, 62};
  for (size_t col : digit_cols) {
    euro::line l{};
    EXPECT_EQ(euro::parse(broken(col, "Z"), &l), euro::refusal::not_digit) << "column " << col;
  }
}

TEST(EuroLine, ConsecutiveSecondsFollow) {
  sim::euro_format plain;
  sim::euro_format ins;  // a second inserted at the end of December
  ins.leap = '+';
  ins.leap_month = 12;
  sim::euro_format del = ins;  // one left out
  del.leap = '-';
  sim::euro_format june = ins;  // announced for June: December's end is plain
  june.leap_month = 6;
  const int64_t dec31 = calendar::days_from_civil(2016, 12, 31);
  const int64_t oct25 = calendar::days_from_civil(2026, 10, 25);
  struct pair {
    const char* what;
    int64_t d0;
    unsigned s0;
    const sim::euro_format& f0;
    int64_t d1;
    unsigned s1;
    bool follows;
  };
  const pair pairs[] = {
      {"within the minute", dec31, 100, plain, dec31, 101, true},
      {"a second skipped", dec31, 100, plain, dec31, 102, false},
      {"the same second twice", dec31, 100, plain, dec31, 100, false},
      {"midnight", dec31, 86399, plain, dec31 + 1, 0, true},
      {"into the inserted leap second", dec31, 86399, ins, dec31, 86400, true},
      {"out of the leap second", dec31, 86400, ins, dec31 + 1, 0, true},
      {"the leap second missed", dec31, 86399, ins, dec31 + 1, 0, false},
      {"a leap second not announced", dec31, 86399, plain, dec31, 86400, false},
      {"announced for another month", dec31, 86399, june, dec31, 86400, false},
      {"a left-out 23:59:59", dec31, 86398, del, dec31 + 1, 0, true},
      {"23:59:59 where it is left out", dec31, 86398, del, dec31, 86399, false},
      {"the repeated hour's A to B", oct25, 3599, plain, oct25, 3600, true},
  };
  for (const pair& p : pairs) {
    const euro::line a = parsed(sim::euro_line_text(p.d0, p.s0, p.f0));
    const euro::line b = parsed(sim::euro_line_text(p.d1, p.s1, plain));
    EXPECT_EQ(euro::follows(a, b), p.follows) << p.what;
  }
}

// The simulated centre's lines read back: every quarter hour of 2026 and every second in the
// four minutes around each change of summer time, each line the second after the one before.
TEST(EuroLine, TheSimulatedCentresLinesReadBackOverAYear) {
  sim::euro_format f;
  f.dut1_tenths = -3;
  f.delay_tenth_ms = 450;
  f.text = "round trip";
  const int64_t y0 = calendar::days_from_civil(2026, 1, 1) * 86400;
  const int64_t y1 = calendar::days_from_civil(2027, 1, 1) * 86400;
  for (int64_t t = y0; t < y1; t += 900) {
    const euro::line l = parsed(sim::euro_line_text(t, f));
    ASSERT_EQ(l.utc_epoch(), t);
    ASSERT_EQ(l.offset_min, eurocal::cet_summer(t) ? 120 : 60) << t;
    ASSERT_EQ(l.dut1_tenths, -3);
    ASSERT_EQ(l.delay_tenth_ms, 450u);
  }
  int repeated = 0;
  for (const int64_t change : {eurocal::summer_starts(2026), eurocal::summer_ends(2026)}) {
    euro::line prev = parsed(sim::euro_line_text(change - 121, f));
    for (int64_t t = change - 120; t < change + 120; ++t) {
      const euro::line l = parsed(sim::euro_line_text(t, f));
      ASSERT_EQ(l.utc_epoch(), t);
      ASSERT_TRUE(euro::follows(prev, l)) << t;
      if (l.hour_mark != ':') ++repeated;
      prev = l;
    }
  }
  EXPECT_EQ(repeated, 240);  // around the autumn change every second is in the repeated hour
}

// Both readings of each local second of the repeated hour, and the spring gap's missing hour.
TEST(EuroLine, TheRepeatedHourReadsTwiceAndTheGapNever) {
  sim::euro_format f;
  const int64_t ends = eurocal::summer_ends(2026);
  for (int64_t t = ends - 3600; t < ends; t += 1) {
    const euro::line a = parsed(sim::euro_line_text(t, f));
    const euro::line b = parsed(sim::euro_line_text(t + 3600, f));
    ASSERT_EQ(a.local.hour, 2u);
    ASSERT_EQ(a.local.minute * 60 + a.local.second, b.local.minute * 60 + b.local.second);
    ASSERT_EQ(b.local.hour, 2u);
    ASSERT_EQ(a.hour_mark, 'A');
    ASSERT_EQ(b.hour_mark, 'B');
    ASSERT_EQ(b.utc_epoch() - a.utc_epoch(), 3600);
  }
  const int64_t starts = eurocal::summer_starts(2026);
  EXPECT_EQ(parsed(sim::euro_line_text(starts - 1, f)).local.hour, 1u);
  EXPECT_EQ(parsed(sim::euro_line_text(starts, f)).local.hour, 3u);
  EXPECT_EQ(parsed(sim::euro_line_text(starts, f)).zone, "MESZ");
}

// The zone rule's change instants (from the EU rule, checked against `date` with
// TZ=Europe/Berlin) and the calendar week at the turn of a year.
TEST(EuroLine, CalendarFigures) {
  EXPECT_EQ(eurocal::summer_starts(2026), 1774746000);  // 2026-03-29 01:00 UTC
  EXPECT_EQ(eurocal::summer_ends(2026), 1792890000);    // 2026-10-25 01:00 UTC
  EXPECT_EQ(eurocal::summer_starts(2027), 1806195600);  // 2027-03-28 01:00 UTC
  EXPECT_EQ(eurocal::iso_week(2026, 12, 31), 53u);      // 2026 has 53 weeks
  EXPECT_EQ(eurocal::iso_week(2027, 1, 3), 53u);
  EXPECT_EQ(eurocal::iso_week(2027, 1, 4), 1u);
  EXPECT_EQ(eurocal::iso_week(2024, 12, 30), 1u);  // Monday of 2025's week 1
  EXPECT_EQ(eurocal::day_of_year(2024, 12, 31), 366u);
}

}  // namespace
