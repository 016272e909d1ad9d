#include "model_rxpath.h"

#include <algorithm>
#include <cmath>

namespace sim {

bool rx_path::tune() {
  if (!o_.tunable || o_.kind == rxkind::direct) return false;
  o_.fifo_trigger = 1;
  o_.usb_timer_ms = 1.0;
  return true;
}

// The first tick of the latency timer after t; the timer runs from model time 0.
usec rx_path::timer_after(usec t) const {
  const usec period = std::max<usec>(1, std::llround(o_.usb_timer_ms * 1000.0));
  return (floordiv(t, period) + 1) * period;
}

void rx_path::hand_over(usec at, std::vector<handed_byte>& out) {
  for (const timed_byte& b : held_) out.push_back({at, b.at, b.c});
  held_.clear();
}

usec rx_path::next_time() const {
  if (!due_.empty()) return due_.front().at;
  if (held_.empty()) return never;
  if (o_.kind == rxkind::fifo) return held_.back().at + chars_us(4, baud_);
  return timer_after(held_.front().at);
}

void rx_path::arrive(usec t, uint8_t c) {
  if (o_.kind == rxkind::direct) {
    due_.push_back({t, t, c});
    return;
  }
  held_.push_back({t, c});
  const size_t full = o_.kind == rxkind::fifo ? static_cast<size_t>(std::max(1, o_.fifo_trigger))
                                              : static_cast<size_t>(std::max(1, o_.usb_packet));
  if (held_.size() >= full) hand_over(t, due_);
}

void rx_path::advance(usec t, std::vector<handed_byte>& out) {
  for (;;) {
    if (!due_.empty()) {
      if (due_.front().at > t) return;
      out.insert(out.end(), due_.begin(), due_.end());
      due_.clear();
      continue;
    }
    const usec next = next_time();
    if (next > t) return;
    hand_over(next, out);
  }
}

}  // namespace sim
