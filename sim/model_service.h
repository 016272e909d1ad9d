// What sits at the far end of the line, behind the modem or on the wire: the time unit, the
// ACTS model, or another service. The line model drives it with the bytes that arrive from the
// line and asks it when it sends by itself. Times are model microseconds; what it sends carries
// the end of each stop bit at the service.
#pragma once
#include <cstdint>
#include <vector>

#include "model_base.h"

namespace sim {

class far_service {
 public:
  virtual ~far_service() = default;

  // The line came up at t (the modem's CONNECT reply has been sent; model time 0 on a wire).
  // A service that greets its caller appends its greeting to `out`.
  virtual void line_up(usec t, std::vector<timed_byte>& out) = 0;

  // A byte from the line whose stop bit ended here at t (t never decreases). Replies go to
  // `out`, in order of time. True when the byte completed the caller's hang-up request.
  virtual bool from_line(usec t, uint8_t c, std::vector<timed_byte>& out) = 0;

  // When the service next acts by itself (a line it sends unasked, its own hang-up); `never`
  // when it only answers.
  virtual usec next_time() const = 0;
  // Runs what is due at t (t = next_time()): appends what it sends to `out`; true when the
  // service hangs up at t (the line model then drops the line).
  virtual bool advance(usec t, std::vector<timed_byte>& out) = 0;

  // The line is gone from t on: nothing more is answered, and nothing sent after t arrives.
  virtual void drop(usec t) = 0;
  virtual usec dropped_at() const = 0;  // -1: never
  // A new call reaches the service after the line was dropped: it answers as at the start (its
  // counts of requests and faults go on); line_up follows when the new line comes up.
  virtual void answer() = 0;

  // The service's clock at model time t: whole seconds since 1970 and the fraction of the
  // second (0 <= frac < 1); the world's true error is taken against it.
  virtual void clock_at(usec t, int64_t* secs, double* frac) const = 0;

  // The line's rate from now on (10 bits a character).
  virtual void set_baud(int baud) = 0;
};

// A service's clock: true time plus a fixed offset, kept as whole seconds and a fraction at
// model time 0 so that microseconds stay exact over years of epoch.
class offset_clock {
 public:
  // epoch_at_zero: true time (seconds since 1970) at model time 0; offset_s: clock - true time.
  offset_clock(double epoch_at_zero, double offset_s);
  void at(usec t, int64_t* secs, double* frac) const;
  // Model time at which the clock's second `secs` begins.
  usec second_starts(int64_t secs) const;
  // The whole second that the clock reads at model time 0.
  int64_t whole_at_zero() const { return i_; }
  // The fraction of a second that the clock reads at model time 0 (0 <= fraction < 1).
  double frac_at_zero() const { return f_; }

 private:
  int64_t i_;
  double f_;  // 0 <= f_ < 1
};

}  // namespace sim
