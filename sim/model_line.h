// Everything beyond the PC's serial port, composed from the models: the local Hayes modem, the
// line with its one-way delay and jitter, the far-end service (the time unit or ACTS), and line
// noise; or the service wired straight to the port (direct); or nothing (script). Every
// character time follows the line's rate. A driver feeds the PC's bytes in and takes
// the bytes that reach the PC out, both stamped with model microseconds:
//   loop { from_pc(...) for each byte sent; advance(now, out); sleep or jump to next_time(); }
#pragma once
#include <memory>
#include <queue>
#include <random>
#include <vector>

#include "model_base.h"
#include "model_modem.h"
#include "model_service.h"
#include "world.h"

namespace sim {

struct line_config {
  farend far = farend::modem;
  modemopts modem;
  service svc = service::unit;
  unitopts unit;  // its noise_cps and drops_line_at_s are the line's, whatever the service
  actsopts acts;
  euroopts euro;
  int baud = default_baud;  // the rate at model time 0; set_baud changes it
  // Direct: the wire's far end starts when the PC opens its port (port_open), not at time 0.
  bool direct_waits_for_open = false;
  double line_delay_ms = 20.0;  // one-way, between the modems or on the wire
  double line_jitter_ms = 0.0;  // +- uniform per character; the order is kept
  // A different delay each way: towards the far end (up) and towards the PC (down); negative:
  // line_delay_ms.
  double delay_up_ms = -1.0;
  double delay_down_ms = -1.0;
  // From model second delay_step_at_s on (negative: never), both ways take delay_step_ms more
  // (less when negative), as when a call's route changes.
  double delay_step_ms = 0.0;
  double delay_step_at_s = -1.0;
  double epoch_at_zero = 0.0;  // true time at model time 0, seconds since 1970
};

class line_model {
 public:
  // The generator is the driver's; the model draws jitter and noise from it.
  line_model(const line_config& c, std::mt19937_64& rng);

  // A byte from the PC whose stop bit ended at the PC's port at t. Call with every event up to
  // t already taken by advance(t), and with t never decreasing.
  void from_pc(usec t, uint8_t c);

  // The earliest moment at which something happens (`never` when nothing is pending).
  usec next_time() const;

  // Runs everything due up to t; appends the bytes whose stop bit ends at the PC by then.
  void advance(usec t, std::vector<timed_byte>& to_pc);

  // The line's rate from now on (the PC's side, the modems and the far end alike); what is
  // already on its way keeps its timing.
  void set_baud(int baud);
  // The PC opened its port at t: a direct line that waits for it comes up then.
  void port_open(usec t);

  // DTR from the PC at t (the modem's; nothing on a wire).
  void set_dtr(usec t, bool on);
  bool offhook() const { return c_.far == farend::modem && modem_.offhook(); }
  usec onhook_at() const { return modem_.onhook_at(); }  // the PC's side hung up; -1 never

  usec connected_at() const;  // -1: never (direct: -1)
  bool carrier() const;       // DCD: the modem is online and its carrier up (direct, script: none)
  usec dropped_at() const { return svc_->dropped_at(); }  // the far end dropped it; -1 never
  const far_service& service() const { return *svc_; }
  // The far end's clock minus true time at t, seconds: its offset, a second less once a leap
  // second it added has passed (a second more after one it left out).
  double far_offset_at(usec t) const;

 private:
  enum class kind { to_pc_modem, to_pc_far, to_far, carrier_seen, service_up };
  struct event {
    usec at;
    uint64_t seq;
    kind k;
    uint8_t c;
    usec sent;  // for to_pc_far: the end of the stop bit at the far end
    bool operator>(const event& o) const { return at != o.at ? at > o.at : seq > o.seq; }
  };
  void push(usec at, kind k, uint8_t c, usec sent = 0);
  usec over_line(usec t, bool up, usec* last);
  double delay_ms(usec t, bool up) const;
  void to_far(usec t, uint8_t c);
  void from_service();
  void far_drop(usec t);
  void local_hangup(usec t, bool was_online);
  void noise(std::vector<timed_byte>& to_pc);
  bool line_up() const;

  line_config c_;
  std::mt19937_64& rng_;
  hayes_modem modem_;
  std::unique_ptr<far_service> svc_;
  bool svc_up_ = false;   // the service's coming up is queued (or done)
  usec up_from_ = never;  // the service is on the line: noise may come from then on
  std::priority_queue<event, std::vector<event>, std::greater<event>> q_;
  uint64_t seq_ = 0;
  usec last_to_far_ = std::numeric_limits<usec>::min();
  usec last_to_pc_ = std::numeric_limits<usec>::min();
  usec noise_period_ = never;
  usec next_noise_ = never;
  usec drop_at_ = never;  // unitopts.drops_line_at_s, until it has happened
  std::vector<timed_byte> scratch_;
};

}  // namespace sim
