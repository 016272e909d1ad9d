#include "model_unit.h"

#include <cmath>
#include <cstdio>

namespace sim {
namespace {

std::string group(int64_t secs) {
  const int64_t sod = floormod(secs, ul_secsperday);
  char b[16];
  std::snprintf(b, sizeof b, "%02d%02d%02d\r", static_cast<int>(sod / 3600),
                static_cast<int>(sod / 60 % 60), static_cast<int>(sod % 60));
  return b;
}

// The time message m (22 characters in the given form) rewritten by fault `kind`.
std::string faulted(faultkind kind, msgform form, std::string m) {
  const size_t g = form == msgform::cr_first ? 1 : 0;  // where the first group begins
  switch (kind) {
    case faultkind::none:
      break;
    case faultkind::bad_layout:
      m[g + 6] = ' ';
      break;
    case faultkind::letter:
      m[g + 7] = 'X';
      break;
    case faultkind::not_consecutive:
      m.replace(g + 14, 6, m.substr(g, 6));
      break;
    case faultkind::garbled:
      m.assign(m.size(), 'x');
      break;
    case faultkind::missing_cr:
      m.erase(g + 6, 1);
      break;
  }
  return m;
}

}  // namespace

time_unit::time_unit(const unitopts& o, double epoch_at_zero)
    : o_(o), clock_(epoch_at_zero, o.clock_offset_s) {}

void time_unit::clock_at(usec t, int64_t* secs, double* frac) const { clock_.at(t, secs, frac); }

bool time_unit::from_line(usec t, uint8_t c, std::vector<timed_byte>& out) {
  if (dropped_at_ >= 0) return false;
  if (loop_armed_) {  // loop mode: the next character goes straight back
    loop_armed_ = false;
    if (o_.echo) out.push_back({tx_.send(t), c});
    return false;
  }
  if (c != '\r') {
    if (c > 32 && c != '$' && line_.size() < 16) line_.push_back(static_cast<char>(c));
    return false;
  }
  const bool hangup = line_ == "HU";
  if (!hangup) request(t, out);
  line_.clear();
  return hangup;
}

void time_unit::drop(usec t) {
  if (dropped_at_ < 0) dropped_at_ = t;
}

void time_unit::answer() {
  dropped_at_ = -1;
  line_.clear();
  loop_armed_ = false;
}

void time_unit::request(usec t, std::vector<timed_byte>& out) {
  if (line_ == "S") {
    if (++status_asked_ > o_.status_silences) {
      send_text(t + secs_us(o_.status_delay_s), o_.status, out);
    }
  } else if (line_ == "L") {
    loop_armed_ = true;
  } else if (line_ == "D") {
    if (o_.date_silent) return;
    if (!o_.date_reply.empty()) {
      send_text(t, o_.date_reply + "\r", out);
      return;
    }
    int64_t secs;
    double frac;
    clock_at(t, &secs, &frac);
    const civil d = civil_from_days(floordiv(secs, ul_secsperday));
    char b[16];
    std::snprintf(b, sizeof b, "%02d%02u%02u\r", static_cast<int>(floormod(d.year, 100)), d.month,
                  d.day);
    send_text(t, b, out);
  } else if (line_ == "T") {
    if (!o_.time_silent) send_time(t, out);
  }
}

void time_unit::send_text(usec ready, const std::string& s, std::vector<timed_byte>& out) {
  for (char ch : s) out.push_back({tx_.send(ready), static_cast<uint8_t>(ch)});
}

// Model time at which the second rel after the one read at model time 0 begins on the unit's
// clock.
usec time_unit::second_starts(int64_t rel) const {
  return clock_.second_starts(clock_.whole_at_zero() + rel);
}

std::string time_unit::time_message(int64_t secs) const {
  const std::string g = group(secs - 1) + group(secs) + group(secs + 1);
  return o_.form == msgform::cr_first ? "\r" + g : g + "\n";
}

// The on-time marker (the CR after the second group) starts its start bit, or ends its stop bit,
// when the second named by that group begins, less marker_advance_s: the earliest such second
// whose message can start after the request arrived and the line is free; the other characters
// go back to back around it.
void time_unit::send_time(usec t, std::vector<timed_byte>& out) {
  const int m = o_.form == msgform::cr_first ? 14 : 13;
  const usec ready = std::max(t, tx_.free_at());
  const usec advance = secs_us(o_.marker_advance_s);
  const int before = o_.marker == markeredge::start_bit ? m : m + 1;  // characters before the edge
  const usec gap = chars_us(o_.gap_before_marker, tx_.baud());
  auto start_for = [&](int64_t rel) {
    return second_starts(rel) - advance - chars_us(before, tx_.baud()) - gap;
  };
  int64_t rel = static_cast<int64_t>(std::ceil(us_secs(ready) + clock_.frac_at_zero()));
  while (start_for(rel) < ready) ++rel;
  while (start_for(rel - 1) >= ready) --rel;
  std::string msg = time_message(clock_.whole_at_zero() + rel);
  const timefault& f = o_.time_fault;
  ++times_sent_;
  if (f.nth == 0 || times_sent_ == f.nth || (f.onward && times_sent_ > f.nth)) {
    msg = faulted(f.kind, o_.form, msg);
  }
  const usec s0 = start_for(rel);
  tx_.begin_run(s0);
  if (gap == 0) {
    send_text(s0, msg, out);
    return;
  }
  send_text(s0, msg.substr(0, static_cast<size_t>(m)), out);
  const usec s1 = s0 + gap + chars_us(m, tx_.baud());  // the marker's run, on its second
  tx_.begin_run(s1);
  send_text(s1, msg.substr(static_cast<size_t>(m)), out);
}

}  // namespace sim
