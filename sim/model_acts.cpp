#include "model_acts.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>

namespace sim {
namespace {

constexpr int64_t mjd_of_1970 = 40587;  // the Modified Julian Date of 1970-01-01

// An advance in microseconds, kept to the tenth of a millisecond that msADV shows.
usec tenth_ms(double us) { return static_cast<usec>(std::llround(us / 100.0)) * 100; }

// The date and time fields (columns 6 to 22) made of '?', the rest kept.
std::string garbled(std::string line) {
  for (size_t i = 6; i < 23; ++i) line[i] = '?';
  return line;
}

}  // namespace

acts_service::acts_service(const actsopts& o, double epoch_at_zero)
    : o_(o),
      clock_(epoch_at_zero, o.clock_offset_s),
      adv_us_(tenth_ms(o.default_advance_ms * 1000.0)) {
  const civil d = civil_from_days(floordiv(clock_.whole_at_zero(), ul_secsperday));
  const int64_t next_y = d.month == 12 ? d.year + 1 : d.year;
  const unsigned next_m = d.month == 12 ? 1 : d.month + 1;
  month_end_ = days_from_civil(next_y, next_m, 1) * ul_secsperday;
}

void acts_service::clock_at(usec t, int64_t* secs, double* frac) const {
  clock_.at(t, secs, frac);
  if (o_.leap == 1 && *secs >= month_end_) *secs -= 1;
  if (o_.leap == 2 && *secs >= month_end_ - 1) *secs += 1;
}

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
  if (o_.leap == 1 && count >= month_end_) {
    secs = count - 1;
    sixty = count == month_end_;
    leap = 0;
  } else if (o_.leap == 2 && count >= month_end_ - 1) {
    secs = count + 1;
    leap = 0;
  }
  const int64_t day = floordiv(secs, ul_secsperday), sod = floormod(secs, ul_secsperday);
  const civil d = civil_from_days(day);
  const int dut = std::clamp(o_.dut1_tenths, -9, 9);
  char b[80];
  std::snprintf(
      b, sizeof b, "%05d %02d-%02u-%02u %02d:%02d:%02d %02d %1d %c.%1d %05.1f UTC(NIST) %c",
      static_cast<int>((day + mjd_of_1970) % 100000), static_cast<int>(floormod(d.year, 100)),
      d.month, d.day, static_cast<int>(sod / 3600), static_cast<int>(sod / 60 % 60),
      static_cast<int>(sod % 60) + (sixty ? 1 : 0), std::clamp(o_.tt, 0, 99),
      std::clamp(leap, 0, 9), dut < 0 ? '-' : '+', std::abs(dut), std::clamp(adv_ms, 0.0, 999.9),
      mark);
  return b;
}

void acts_service::line_up(usec t, std::vector<timed_byte>& out) {
  now_ = t;
  if (up_at_ >= 0 || dropped_at_ >= 0) return;
  up_at_ = t;
  if (o_.hangup_after_s >= 0) hangup_at_ = t + secs_us(o_.hangup_after_s);
  for (char ch : greeting()) out.push_back({tx_.send(t), static_cast<uint8_t>(ch)});
  double frac;
  clock_.at(t, &next_sec_, &frac);
  plan(t);
}

// When the line for `secs` starts: its marker's stop bit ends the advance before the second.
usec acts_service::line_start(int64_t secs) const {
  return clock_.second_starts(secs) - adv_us_ - chars_us(line_chars, tx_.baud());
}

// The next line goes for the earliest second whose line can start once the line is free.
void acts_service::plan(usec now) {
  if (up_at_ < 0 || dropped_at_ >= 0) {
    next_start_ = never;
    return;
  }
  const usec ready = std::max(now, tx_.free_at());
  while (line_start(next_sec_) < ready) ++next_sec_;
  next_start_ = line_start(next_sec_);
}

usec acts_service::next_time() const {
  if (up_at_ < 0 || dropped_at_ >= 0) return never;
  return std::min(next_start_, hangup_at_);
}

bool acts_service::advance(usec t, std::vector<timed_byte>& out) {
  now_ = t;
  if (t >= hangup_at_) {
    hangup_at_ = never;
    return true;
  }
  if (t < next_start_) return false;
  ++lines_sent_;
  const char mark = calibrated_ ? '#' : '*';
  std::string line = time_line(next_sec_, static_cast<double>(adv_us_) * 1e-3, mark);
  if ((o_.garble_every > 0 && lines_sent_ % o_.garble_every == 0) || lines_sent_ == o_.garble_nth) {
    line = garbled(line);
  }
  tx_.begin_run(next_start_);
  usec end = 0;
  for (char ch : line) out.push_back({end = tx_.send(next_start_), static_cast<uint8_t>(ch)});
  markers_.push_back({end, false});
  if (markers_.size() > 8) markers_.erase(markers_.begin());
  for (char ch : std::string("\r\n"))
    out.push_back({tx_.send(next_start_), static_cast<uint8_t>(ch)});
  ++next_sec_;
  plan(t);
  return false;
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
  halves_.push_back(std::max<usec>(0, t - m->at - tx_.char_time()) / 2);
  const size_t n = static_cast<size_t>(std::max(1, o_.echoes_to_calibrate));
  if (halves_.size() > n) halves_.erase(halves_.begin());
  if (consecutive_ >= o_.echoes_to_calibrate) calibrated_ = true;
  if (!calibrated_) return;
  double sum = 0;
  for (usec h : halves_) sum += static_cast<double>(h);
  adv_us_ = tenth_ms(sum / static_cast<double>(halves_.size()));
  plan(t);
}

bool acts_service::from_line(usec t, uint8_t c, std::vector<timed_byte>&) {
  now_ = t;
  if (dropped_at_ >= 0 || up_at_ < 0 || o_.ignore_echo) return false;
  if (c == '*' || c == '#') take_echo(t);
  return false;
}

void acts_service::answer() {
  dropped_at_ = -1;
  up_at_ = -1;
  next_start_ = never;
  markers_.clear();
  halves_.clear();
  consecutive_ = 0;
  calibrated_ = false;
  adv_us_ = tenth_ms(o_.default_advance_ms * 1000.0);
}

void acts_service::drop(usec t) {
  if (dropped_at_ < 0) dropped_at_ = t;
  next_start_ = never;
  hangup_at_ = never;
}

void acts_service::set_baud(int baud) {
  tx_.set_baud(baud);
  plan(now_);
}

}  // namespace sim
