#include "model_linesvc.h"

#include <algorithm>

namespace sim {

line_service::line_service(const line_schedule& s)
    : s_(s), clock_(s.epoch_at_zero, s.clock_offset_s), adv_us_(s.advance_us) {
  const civil d = civil_from_days(floordiv(clock_.whole_at_zero(), ul_secsperday));
  const int64_t next_y = d.month == 12 ? d.year + 1 : d.year;
  const unsigned next_m = d.month == 12 ? 1 : d.month + 1;
  month_end_ = days_from_civil(next_y, next_m, 1) * ul_secsperday;
}

void line_service::clock_at(usec t, int64_t* secs, double* frac) const {
  clock_.at(t, secs, frac);
  if (s_.leap == 1 && *secs >= month_end_) *secs -= 1;
  if (s_.leap == 2 && *secs >= month_end_ - 1) *secs += 1;
}

void line_service::line_up(usec t, std::vector<timed_byte>& out) {
  now_ = t;
  if (up_at_ >= 0 || dropped_at_ >= 0) return;
  up_at_ = t;
  if (s_.hangup_after_s >= 0) hangup_at_ = t + secs_us(s_.hangup_after_s);
  for (char ch : opening()) out.push_back({tx_.send(t), static_cast<uint8_t>(ch)});
  double frac;
  clock_.at(t, &next_count_, &frac);
  plan(t);
}

// When the line for `count` starts: its on-time character's stop bit ends the advance before
// the second.
usec line_service::line_start(int64_t count) const {
  return clock_.second_starts(count) - adv_us_ - chars_us(s_.on_time_chars, tx_.baud());
}

// The next line goes for the earliest second whose line can start once the line is free.
void line_service::plan(usec now) {
  if (up_at_ < 0 || dropped_at_ >= 0) {
    next_start_ = never;
    return;
  }
  const usec ready = std::max(now, tx_.free_at());
  while (line_start(next_count_) < ready) ++next_count_;
  next_start_ = line_start(next_count_);
}

void line_service::set_advance(usec a, usec now) {
  adv_us_ = a;
  plan(now);
}

usec line_service::next_time() const {
  if (up_at_ < 0 || dropped_at_ >= 0) return never;
  return std::min(next_start_, hangup_at_);
}

bool line_service::advance(usec t, std::vector<timed_byte>& out) {
  now_ = t;
  if (t >= hangup_at_) {
    hangup_at_ = never;
    return true;
  }
  if (t < next_start_) return false;
  ++lines_sent_;
  const bool garble =
      (s_.garble_every > 0 && lines_sent_ % s_.garble_every == 0) || lines_sent_ == s_.garble_nth;
  const std::string line = line_for_second(next_count_, garble);
  tx_.begin_run(next_start_);
  usec on_time = 0;
  for (size_t i = 0; i < line.size(); ++i) {
    const usec end = tx_.send(next_start_);
    out.push_back({end, static_cast<uint8_t>(line[i])});
    if (i + 1 == static_cast<size_t>(s_.on_time_chars)) on_time = end;
  }
  on_time_sent(on_time);
  ++next_count_;
  plan(t);
  return false;
}

bool line_service::from_line(usec t, uint8_t c, std::vector<timed_byte>&) {
  now_ = t;
  if (dropped_at_ >= 0 || up_at_ < 0) return false;
  heard(t, c);
  return false;
}

void line_service::answer() {
  dropped_at_ = -1;
  up_at_ = -1;
  next_start_ = never;
  answered();
}

void line_service::drop(usec t) {
  if (dropped_at_ < 0) dropped_at_ = t;
  next_start_ = never;
  hangup_at_ = never;
}

void line_service::set_baud(int baud) {
  tx_.set_baud(baud);
  plan(now_);
}

}  // namespace sim
