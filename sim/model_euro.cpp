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

euro_service::euro_service(const euroopts& o, double epoch_at_zero)
    : o_(o),
      clock_(epoch_at_zero, o.clock_offset_s),
      adv_us_(static_cast<usec>(std::llround(std::clamp(o.advance_ms, 0.0, 999.9) * 10.0)) * 100) {
  const civil d = civil_from_days(floordiv(clock_.whole_at_zero(), ul_secsperday));
  const int64_t next_y = d.month == 12 ? d.year + 1 : d.year;
  const unsigned next_m = d.month == 12 ? 1 : d.month + 1;
  month_end_ = days_from_civil(next_y, next_m, 1) * ul_secsperday;
}

void euro_service::clock_at(usec t, int64_t* secs, double* frac) const {
  clock_.at(t, secs, frac);
  if (o_.leap == 1 && *secs >= month_end_) *secs -= 1;
  if (o_.leap == 2 && *secs >= month_end_ - 1) *secs += 1;
}

std::string euro_service::line_for(int64_t count) const {
  euro_format f;
  f.dut1_tenths = std::clamp(o_.dut1_tenths, -9, 9);
  f.delay_tenth_ms = static_cast<unsigned>(adv_us_ / 100);
  f.text = o_.text;
  const int64_t last_day = month_end_ / ul_secsperday - 1;
  if (o_.leap == 1 && count >= month_end_) {
    if (count == month_end_) return euro_line_text(last_day, 86400, f);
    return euro_line_text(count - 1, f);
  }
  if (o_.leap == 2 && count >= month_end_ - 1) return euro_line_text(count + 1, f);
  if (o_.leap == 1 || o_.leap == 2) {  // announced on every line before it
    f.leap = o_.leap == 1 ? '+' : '-';
    f.leap_month = civil_from_days(last_day).month;
  }
  return euro_line_text(count, f);
}

void euro_service::line_up(usec t, std::vector<timed_byte>&) {
  now_ = t;
  if (up_at_ >= 0 || dropped_at_ >= 0) return;
  up_at_ = t;
  if (o_.hangup_after_s >= 0) hangup_at_ = t + secs_us(o_.hangup_after_s);
  double frac;
  clock_.at(t, &next_count_, &frac);
  plan(t);
}

// When the line for `count` starts: the CR's stop bit, its 79th character, ends W before the
// second.
usec euro_service::line_start(int64_t count) const {
  return clock_.second_starts(count) - adv_us_ - chars_us(line_chars - 1, tx_.baud());
}

// The next line goes for the earliest second whose line can start once the line is free.
void euro_service::plan(usec now) {
  if (up_at_ < 0 || dropped_at_ >= 0) {
    next_start_ = never;
    return;
  }
  const usec ready = std::max(now, tx_.free_at());
  while (line_start(next_count_) < ready) ++next_count_;
  next_start_ = line_start(next_count_);
}

usec euro_service::next_time() const {
  if (up_at_ < 0 || dropped_at_ >= 0) return never;
  return std::min(next_start_, hangup_at_);
}

bool euro_service::advance(usec t, std::vector<timed_byte>& out) {
  now_ = t;
  if (t >= hangup_at_) {
    hangup_at_ = never;
    return true;
  }
  if (t < next_start_) return false;
  ++lines_sent_;
  std::string line = line_for(next_count_);
  if ((o_.garble_every > 0 && lines_sent_ % o_.garble_every == 0) || lines_sent_ == o_.garble_nth) {
    line = garbled(line);
  }
  tx_.begin_run(next_start_);
  for (char ch : line) out.push_back({tx_.send(next_start_), static_cast<uint8_t>(ch)});
  ++next_count_;
  plan(t);
  return false;
}

bool euro_service::from_line(usec t, uint8_t, std::vector<timed_byte>&) {
  now_ = t;
  return false;
}

void euro_service::answer() {
  dropped_at_ = -1;
  up_at_ = -1;
  next_start_ = never;
}

void euro_service::drop(usec t) {
  if (dropped_at_ < 0) dropped_at_ = t;
  next_start_ = never;
  hangup_at_ = never;
}

void euro_service::set_baud(int baud) {
  tx_.set_baud(baud);
  plan(now_);
}

}  // namespace sim
