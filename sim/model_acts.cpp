#include "model_acts.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>

namespace sim {
namespace {

// An advance in microseconds, kept to the tenth of a millisecond that msADV shows.
usec tenth_ms(double us) { return static_cast<usec>(std::llround(us / 100.0)) * 100; }

// The date and time fields (columns 6 to 22) made of '?', the rest kept.
std::string garbled(std::string line) {
  for (size_t i = 6; i < 23; ++i) line[i] = '?';
  return line;
}

}  // namespace

// The marker, the line's 50th character, is its on-time character.
acts_service::acts_service(const actsopts& o, double epoch_at_zero)
    : line_service({epoch_at_zero, o.clock_offset_s, o.leap, o.hangup_after_s, o.garble_every,
                    o.garble_nth, line_chars, tenth_ms(o.default_advance_ms * 1000.0)}),
      o_(o) {}

std::string acts_service::greeting() {
  return "\r\n? = HELP\r\n"
         "National Institute of Standards and Technology\r\n"
         "Telephone Time Service\r\n\r\n"
         "                   D  L D\r\n"
         " MJD  YR MO DA H  M  S  ST S UT1 msADV         <OTM>\r\n";
}

std::string acts_service::time_line(int64_t count, double adv_ms, char mark) const {
  // The second the line names, and whether it is the added 23:59:60.
  int64_t secs = count;
  int leap = o_.leap;
  bool sixty = false;
  if (o_.leap == 1 && count >= month_end()) {
    secs = count - 1;
    sixty = count == month_end();
    leap = 0;
  } else if (o_.leap == 2 && count >= month_end() - 1) {
    secs = count + 1;
    leap = 0;
  }
  const int64_t day = floordiv(secs, ul_secsperday), sod = floormod(secs, ul_secsperday);
  const civil d = civil_from_days(day);
  const int dut = std::clamp(o_.dut1_tenths, -9, 9);
  char b[80];
  std::snprintf(
      b, sizeof b, "%05d %02d-%02u-%02u %02d:%02d:%02d %02d %1d %c.%1d %05.1f UTC(NIST) %c",
      static_cast<int>(calendar::mjd_from_days(day) % 100000),
      static_cast<int>(floormod(d.year, 100)), d.month, d.day, static_cast<int>(sod / 3600),
      static_cast<int>(sod / 60 % 60), static_cast<int>(sod % 60) + (sixty ? 1 : 0),
      std::clamp(o_.tt, 0, 99), std::clamp(leap, 0, 9), dut < 0 ? '-' : '+', std::abs(dut),
      std::clamp(adv_ms, 0.0, 999.9), mark);
  return b;
}

std::string acts_service::line_for_second(int64_t count, bool garble) const {
  const std::string line = time_line(count, advance_ms(), calibrated_ ? '#' : '*');
  return (garble ? garbled(line) : line) + "\r\n";
}

void acts_service::on_time_sent(usec at) {
  markers_.push_back({at, false});
  if (markers_.size() > 8) markers_.erase(markers_.begin());
}

// The returned character answers the last marker that left before it arrived. The round trip
// runs from the marker's stop bit here to the returned one's; less that character's own time,
// half of it is the one-way delay (plus half the caller's turn-around).
void acts_service::take_echo(usec t) {
  auto m =
      std::find_if(markers_.rbegin(), markers_.rend(), [&](const marker& k) { return k.at < t; });
  if (m == markers_.rend() || m->returned) return;
  m->returned = true;
  const bool previous_back = m + 1 != markers_.rend() && (m + 1)->returned;
  consecutive_ = previous_back ? consecutive_ + 1 : 1;
  halves_.push_back(std::max<usec>(0, t - m->at - char_time()) / 2);
  const size_t n = static_cast<size_t>(std::max(1, o_.echoes_to_calibrate));
  if (halves_.size() > n) halves_.erase(halves_.begin());
  if (consecutive_ >= o_.echoes_to_calibrate) calibrated_ = true;
  if (!calibrated_) return;
  double sum = 0;
  for (usec h : halves_) sum += static_cast<double>(h);
  set_advance(tenth_ms(sum / static_cast<double>(halves_.size())), t);
}

void acts_service::heard(usec t, uint8_t c) {
  if (o_.ignore_echo) return;
  if (c == '*' || c == '#') take_echo(t);
}

void acts_service::answered() {
  markers_.clear();
  halves_.clear();
  consecutive_ = 0;
  calibrated_ = false;
  // The line is not up yet, so nothing is planned from the time given.
  set_advance(tenth_ms(o_.default_advance_ms * 1000.0), 0);
}

}  // namespace sim
