// The lines of the European telephone time code as the simulated centre sends them, for Central
// Europe: MEZ (UTC+1) and MESZ (UTC+2) by the EU rule, the repeated autumn hour marked A and B,
// the next change of summer time, DUT1, a leap-second notice, the delay field W and the marker.
// Each line is the 80 characters through CR LF, valid for the second that begins at its CR-LF
// change (columns in timesource/euro/euroline.h).
#pragma once
#include <cstdint>
#include <string>

namespace sim {

struct euro_format {
  int dut1_tenths = 0;          // UT1 - UTC, -9..+9 tenths of a second
  char leap = 0;                // '+' or '-': a leap second announced for the end of leap_month
  unsigned leap_month = 0;      // 1..12 with a notice
  unsigned delay_tenth_ms = 0;  // W, 0..9999 tenths of a millisecond
  bool measured = false;        // marker '#' instead of '*'
  std::string text;             // the text part, cut or padded to 13 characters
  char text_seq = '0';          // the text part's sequence character (column 63)
};

// The line for the UTC second `utc_sec` of day `utc_days` (days since 1970; 86400 is an
// inserted leap second 23:59:60, which the caller only asks for where one is inserted).
std::string euro_line_text(int64_t utc_days, unsigned utc_sec, const euro_format& f);

// The same for a second counted from 1970 (UTC, no leap second).
std::string euro_line_text(int64_t utc_epoch, const euro_format& f);

}  // namespace sim
