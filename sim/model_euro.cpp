#include "model_euro.h"

#include <algorithm>
#include <cmath>

namespace sim {
namespace {

// The UTC time fields (hour and minute, columns 45 to 48) made of '?': the reader refuses the
// line as not digits; its length and marker are kept.
std::string garbled(std::string line) {
  for (size_t i = 45; i < 49; ++i) line[i] = '?';
  return line;
}

}  // namespace

// The CR, the line's 79th character, is its on-time character: its stop bit ends W before the
// second, W stated to the tenth of a millisecond.
euro_service::euro_service(const euroopts& o, double epoch_at_zero)
    : line_service(
          {epoch_at_zero, o.clock_offset_s, o.leap, o.hangup_after_s, o.garble_every, o.garble_nth,
           line_chars - 1,
           static_cast<usec>(std::llround(std::clamp(o.advance_ms, 0.0, 999.9) * 10.0)) * 100}),
      o_(o) {}

std::string euro_service::line_for(int64_t count) const {
  euro_format f;
  f.dut1_tenths = std::clamp(o_.dut1_tenths, -9, 9);
  f.delay_tenth_ms = static_cast<unsigned>(advance_us() / 100);
  f.text = o_.text;
  const int64_t last_day = month_end() / ul_secsperday - 1;
  if (o_.leap == 1 && count >= month_end()) {
    if (count == month_end()) return euro_line_text(last_day, 86400, f);
    return euro_line_text(count - 1, f);
  }
  if (o_.leap == 2 && count >= month_end() - 1) return euro_line_text(count + 1, f);
  if (o_.leap == 1 || o_.leap == 2) {  // announced on every line before it
    f.leap = o_.leap == 1 ? '+' : '-';
    f.leap_month = civil_from_days(last_day).month;
  }
  return euro_line_text(count, f);
}

std::string euro_service::line_for_second(int64_t count, bool garble) const {
  const std::string line = line_for(count);
  return garble ? garbled(line) : line;
}

}  // namespace sim
