// The reader of one line of the European telephone time code: 80 characters, the last two CR LF,
// valid for the second that begins at the change from the CR to the LF. Columns (from 0):
//   0-3 year  4 '-'  5-6 month  7 '-'  8-9 day  10 ' '  11-12 hour  13 ':' or 'A'/'B' (the
//   repeated autumn hour, first and second)  14-15 minute  16 ':'  17-18 second  19 ' '
//   20-23 zone name, left-aligned  24 ' '  25 ISO weekday  26-27 ISO week  28-30 day of year
//   31-32 month, 33-34 day, 35-36 hour of the next change of summer time (local, 000000: none)
//   37-40 UTC year  41-42 month  43-44 day  45-46 hour  47-48 minute  49-53 MJD
//   54-55 DUT1 (sign, tenths of a second)  56 leap second ('+', '-', '0': none)  57-58 its month
//   59-62 signal delay W (tenths of a millisecond)  63 text sequence  64-76 text  77 marker
//   ('*' assumed delay, '#' measured)  78 CR  79 LF.
#pragma once
#include <cstdint>
#include <string>
#include <string_view>

namespace euro {

enum class refusal {
  none,       // the line is good
  length,     // not 80 characters ending CR LF (nor the 78 before them)
  framing,    // a fixed character ('-', ' ', ':') wrong, or a control character in the text
  not_digit,  // a character that is no digit in a digit field
  range,      // a field out of its range (month 13, hour 24, second 61, a day the month lacks)
  zone,       // the hour mark A (summer) or B (standard) against the zone name
  local_utc,  // local minus UTC is not the named zone's offset (for a name we do not know:
              // not a whole quarter hour within 14 h)
  calendar,   // weekday, calendar week or day of the year wrong for the local date
  mjd,        // the MJD is not the UTC date's
  marker,     // column 77 is neither '*' nor '#'
};

// The name of a refusal, for logs and test output ("length", "mjd", ...).
const char* refusal_name(refusal r);

enum class marker { assumed, measured };  // '*' and '#'

struct civil_time {
  int64_t year;
  unsigned month, day, hour, minute, second;  // second 60 in a leap second
};

struct line {
  int64_t utc_days;  // UTC date, days since 1970-01-01
  unsigned utc_sec;  // UTC second of the day, 0..86399, 86400 in a leap second (23:59:60)
  int64_t mjd;       // = utc_days + 40587
  civil_time local;  // the local date and time as sent
  char hour_mark;    // column 13: ':' or 'A' (first of the repeated hour) or 'B' (second)
  std::string zone;  // the zone name, trailing spaces removed ("MEZ", "MESZ", ...)
  bool zone_known;   // the name is one whose offset we know (checked against the fields)
  int offset_min;    // local minus UTC in minutes, from the fields
  unsigned next_month, next_day, next_hour;  // the next change of summer time; 0 0 0: none
  int dut1_tenths;                           // UT1 - UTC in tenths of a second, -9..+9
  char leap;  // '+' a second inserted, '-' one left out at the end of leap_month; 0 none
  unsigned leap_month;
  unsigned delay_tenth_ms;  // W: the delay the centre advanced the line by, 0.1 ms units
  marker mark;
  char text_seq;     // column 63
  std::string text;  // columns 64-76 as sent

  // Seconds since 1970 (UTC) of the second the line names; the leap second 23:59:60 gives the
  // same value as the 23:59:59 before it.
  int64_t utc_epoch() const { return utc_days * 86400 + (utc_sec > 86399 ? 86399 : utc_sec); }
};

// Reads one line: the 80 characters through the LF, or the 78 before the CR. On refusal::none
// `out` holds the line; on any other result `out` is left as it was.
refusal parse(std::string_view text, line* out);

// True when `next` names the second right after `prev`'s: the next second of the day, across
// midnight, into an inserted leap second 23:59:60 and out of it, or past a left-out 23:59:59,
// as the leap-second notice of `prev` announces for the last day of its month.
bool follows(const line& prev, const line& next);

}  // namespace euro
