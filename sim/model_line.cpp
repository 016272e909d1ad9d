#include "model_line.h"

#include <algorithm>
#include <cmath>

#include "model_acts.h"
#include "model_euro.h"
#include "model_unit.h"

namespace sim {
namespace {

std::unique_ptr<far_service> make_service(const line_config& c) {
  if (c.svc == service::acts) return std::make_unique<acts_service>(c.acts, c.epoch_at_zero);
  if (c.svc == service::euro) return std::make_unique<euro_service>(c.euro, c.epoch_at_zero);
  return std::make_unique<time_unit>(c.unit, c.epoch_at_zero);
}

}  // namespace

line_model::line_model(const line_config& c, std::mt19937_64& rng)
    : c_(c), rng_(rng), modem_(c.modem), svc_(make_service(c)) {
  set_baud(c.baud);
  if (c.far != farend::script && c.unit.drops_line_at_s >= 0) {
    drop_at_ = secs_us(c.unit.drops_line_at_s);
  }
  if (c.far != farend::script && c.unit.noise_cps > 0) {
    noise_period_ = std::max<usec>(1, std::llround(us_per_sec / c.unit.noise_cps));
    next_noise_ = noise_period_;
  }
  if (c.far == farend::direct) up_from_ = 0;  // a wire carries noise from the start
  if (c.far == farend::direct && !c.direct_waits_for_open) port_open(0);
}

void line_model::port_open(usec t) {
  if (c_.far != farend::direct || svc_up_) return;
  svc_up_ = true;
  push(t, kind::service_up, 0);
}

void line_model::set_baud(int baud) {
  c_.baud = baud;
  modem_.set_baud(baud);
  svc_->set_baud(baud);
}

void line_model::push(usec at, kind k, uint8_t c, usec sent) { q_.push({at, seq_++, k, c, sent}); }

// The one-way delay at t, up (towards the far end) or down (towards the PC).
double line_model::delay_ms(usec t, bool up) const {
  const double way = up ? c_.delay_up_ms : c_.delay_down_ms;
  double d = way >= 0 ? way : c_.line_delay_ms;
  if (c_.delay_step_at_s >= 0 && t >= secs_us(c_.delay_step_at_s)) d += c_.delay_step_ms;
  return std::max(0.0, d);
}

// When a character whose stop bit ended at t at one end arrives at the other: the line delay
// plus jitter, never before an earlier character on the same direction.
usec line_model::over_line(usec t, bool up, usec* last) {
  double d = delay_ms(t, up);
  if (c_.line_jitter_ms > 0) d += (2.0 * uniform01(rng_) - 1.0) * c_.line_jitter_ms;
  usec at = t + std::max<usec>(0, std::llround(d * 1000.0));
  if (*last != std::numeric_limits<usec>::min()) at = std::max(at, *last + 1);
  *last = at;
  return at;
}

void line_model::from_pc(usec t, uint8_t c) {
  if (c_.far == farend::script) return;
  if (c_.far == farend::direct) {
    push(over_line(t, true, &last_to_far_), kind::to_far, c);
    return;
  }
  scratch_.clear();
  const bool was_online = modem_.online();
  const bool forward = modem_.from_pc(t, c, scratch_);
  for (const timed_byte& b : scratch_) push(b.at, kind::to_pc_modem, b.c);
  if (forward) push(over_line(t, true, &last_to_far_), kind::to_far, c);
  local_hangup(t, was_online);
}

void line_model::set_dtr(usec t, bool on) {
  if (c_.far != farend::modem) return;
  const bool was_online = modem_.online();
  modem_.set_dtr(t, on);
  local_hangup(t, was_online);
}

// The PC's modem went on hook (ATH, DTR low): a call that stood is gone for the far end too.
void line_model::local_hangup(usec t, bool was_online) {
  if (modem_.take_hungup() && was_online && svc_->dropped_at() < 0) svc_->drop(t);
}

usec line_model::next_time() const {
  usec t = q_.empty() ? never : q_.top().at;
  t = std::min({t, modem_.next_timer(), drop_at_, svc_->next_time()});
  return std::min(t, next_noise_);
}

// Noise reaches the PC only while the far end is on the line: once the service was told so
// (after the modem's CONNECT reply, so that noise never cuts into it) and until it is gone.
bool line_model::line_up() const {
  if (svc_->dropped_at() >= 0 || next_noise_ < up_from_) return false;
  return c_.far == farend::direct || (c_.far == farend::modem && modem_.online());
}

// Sends what the service put in scratch_ over the line towards the PC.
void line_model::from_service() {
  for (const timed_byte& b : scratch_) {
    push(over_line(b.at, false, &last_to_pc_), kind::to_pc_far, b.c, b.at);
  }
  scratch_.clear();
}

// The far end goes away at t; the PC's modem notices the lost carrier a line delay later.
void line_model::far_drop(usec t) {
  if (svc_->dropped_at() >= 0) return;
  svc_->drop(t);
  if (c_.far == farend::modem) {
    push(t + std::llround(delay_ms(t, false) * 1000.0), kind::carrier_seen, 0);
  }
}

void line_model::to_far(usec t, uint8_t c) {
  scratch_.clear();
  const bool hangup = svc_->from_line(t, c, scratch_);
  from_service();
  if (hangup && c_.far == farend::modem) far_drop(t);
}

// A steady stream of printable characters (never "$", so that it cannot pass for an echo).
void line_model::noise(std::vector<timed_byte>& to_pc) {
  const usec t = next_noise_;
  const bool up = line_up();
  next_noise_ += noise_period_;
  if (!up) return;
  uint8_t ch = static_cast<uint8_t>(33 + rng_() % 94);
  if (ch == '$') ch = '#';
  to_pc.push_back({t, ch});
}

void line_model::advance(usec t, std::vector<timed_byte>& to_pc) {
  for (;;) {
    const usec qt = q_.empty() ? never : q_.top().at;
    const usec mt = modem_.next_timer();
    const usec st = svc_->next_time();
    const usec first = std::min({qt, mt, next_noise_, drop_at_, st});
    if (first > t) return;
    if (first == drop_at_) {  // the far end goes away by itself
      drop_at_ = never;
      far_drop(first);
    } else if (first == next_noise_ && next_noise_ < qt && next_noise_ < mt) {
      noise(to_pc);
    } else if (first == st && st < qt && st < mt) {
      scratch_.clear();
      const bool hangup = svc_->advance(st, scratch_);
      from_service();
      if (hangup) far_drop(st);
    } else if (mt <= qt) {
      scratch_.clear();
      const bool was_online = modem_.online();
      modem_.on_timer(mt, scratch_);
      for (const timed_byte& b : scratch_) push(b.at, kind::to_pc_modem, b.c);
      if (!was_online && modem_.online()) {
        // a new call after the far end dropped the line: it answers as a new call
        if (svc_->dropped_at() >= 0) {
          svc_->answer();
          svc_up_ = false;
        }
        if (!svc_up_) {
          svc_up_ = true;
          push(modem_.reply_end(), kind::service_up, 0);
        }
      }
    } else {
      const event e = q_.top();
      q_.pop();
      switch (e.k) {
        case kind::to_pc_modem:
          to_pc.push_back({e.at, e.c});
          break;
        case kind::to_pc_far:
          if (svc_->dropped_at() >= 0 && e.sent > svc_->dropped_at()) break;
          modem_.passed_through(e.at);
          to_pc.push_back({e.at, e.c});
          break;
        case kind::to_far:
          to_far(e.at, e.c);
          break;
        case kind::carrier_seen:
          modem_.carrier_lost(e.at);
          break;
        case kind::service_up:
          up_from_ = std::min(up_from_, e.at);
          scratch_.clear();
          svc_->line_up(e.at, scratch_);
          from_service();
          break;
      }
    }
  }
}

usec line_model::connected_at() const { return modem_.connected_at(); }

bool line_model::carrier() const { return c_.far == farend::modem && modem_.dcd(); }

double line_model::far_offset_at(usec t) const {
  int64_t secs;
  double frac;
  svc_->clock_at(t, &secs, &frac);
  // whole seconds apart from the fractions, for precision over the years of the epoch
  const double whole = std::floor(c_.epoch_at_zero);
  return static_cast<double>(secs - static_cast<int64_t>(whole)) + frac -
         (c_.epoch_at_zero - whole) - us_secs(t);
}

}  // namespace sim
