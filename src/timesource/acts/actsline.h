// One line of NIST's ACTS time code (1200 baud and up), as the service describes it:
//   JJJJJ YY-MM-DD HH:MM:SS TT L DUT1 msADV UTC(NIST) OTM
//   61397 26-12-23 23:59:59 50 1 -.3 024.2 UTC(NIST) #
// 50 characters ended by CR LF: the Modified Julian Date, the UTC date and time, the
// daylight-saving code, the leap-second notice, DUT1 in tenths of a second, the advance in
// milliseconds, the label and the on-time marker ('*' default advance, '#' calibrated).
#pragma once
#include <cstddef>
#include <cstdint>

// Why a line was refused: its fixed layout, a field that is not digits, a value out of range,
// an MJD that names another date, or a label other than "UTC(NIST)".
enum actsresult { acts_good = 0, acts_layout, acts_digits, acts_range, acts_mjd, acts_label };

struct actsline {
  int32_t l_mjd = 0;                            // Modified Julian Date
  uint16_t u_year = 0, u_month = 0, u_day = 0;  // UTC date; the year's century from the MJD
  uint16_t u_hour = 0, u_min = 0, u_sec = 0;    // UTC time; u_sec 60 only for a leap second
  uint16_t u_tt = 0;     // daylight-saving code 0..99 (0 standard time, 50 summer time)
  uint16_t u_leap = 0;   // 0 none, 1 a second added, 2 a second deleted at the month's end
  int16_t i_dut1 = 0;    // DUT1 in tenths of a second, -9..9
  double d_advms = 0.0;  // msADV: how early the service sent the marker, milliseconds
  char c_mark = 0;       // '*' or '#'
  actsresult result = acts_layout;
};

// 1 when the line (n characters, CR and LF at either end ignored) ends in an on-time marker
// ('*' or '#'), so that it is read as a time line (and may be refused); 0 for the greeting and
// header text before the first time line, which is skipped.
int isactstimeline(const char* s, size_t n);

// Reads one line (n characters, CR and LF at either end ignored) into `out`; returns
// out.result. The fields are written as far as they were read; only acts_good means all of
// them hold. 23:59:60 is in range on a month's last day only.
actsresult readactsline(const char* s, size_t n, actsline& out);

// 1 when good line b names the second after good line a: across midnight and a month's end,
// through 23:59:60 when a announced an added second (L 1) at 23:59:59 of the month's last day,
// and from 23:59:58 straight to 00:00:00 when a announced a deleted one (L 2).
int actsconsecutive(const actsline& a, const actsline& b);

// The seconds in the UTC day of good line a: 86401 on a month's last day when a announces an
// added second (L 1), 86399 when it announces a deleted one (L 2), else 86400.
uint32_t actsdaylength(const actsline& a);
