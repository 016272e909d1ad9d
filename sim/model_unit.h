// The time unit at the far end, as a timed state machine. It keeps its own clock (true time plus
// unitopts.clock_offset_s) and answers the requests "S", "L" (then echoes the next character),
// "D", "T" and "HU", each ended by CR, with the replies and faults that unitopts asks for.
// Times are model microseconds; replies carry the end of their stop bit at the unit. It only
// answers: it sends nothing unasked and never hangs up by itself.
#pragma once
#include <string>
#include <vector>

#include "model_base.h"
#include "model_service.h"
#include "world.h"

namespace sim {

class time_unit : public far_service {
 public:
  // epoch_at_zero: true time (seconds since 1970, naive local) at model time 0.
  time_unit(const unitopts& o, double epoch_at_zero);

  // A byte from the line whose stop bit ended here at t (t never decreases). Replies go to
  // `out`, in order of time. True when the byte completed a hang-up request "HU" CR.
  bool from_line(usec t, uint8_t c, std::vector<timed_byte>& out) override;

  void line_up(usec, std::vector<timed_byte>&) override {}
  usec next_time() const override { return never; }
  bool advance(usec, std::vector<timed_byte>&) override { return false; }

  // The line is gone from t on: nothing more is answered, and nothing sent after t arrives.
  void drop(usec t) override;
  usec dropped_at() const override { return dropped_at_; }  // -1: never
  // A new call reaches the unit after it dropped the line: it answers as at the start, its
  // request counts (status silences, faults) going on.
  void answer() override;

  // The unit's clock at model time t: whole seconds since 1970 and the fraction of the second.
  void clock_at(usec t, int64_t* secs, double* frac) const override;

  void set_baud(int baud) override { tx_.set_baud(baud); }

  // The time message the unit would send for the second `secs` (seconds since 1970) as its
  // second group, before any fault is applied: 22 characters in the configured form.
  std::string time_message(int64_t secs) const;

 private:
  void request(usec t, std::vector<timed_byte>& out);
  void send_text(usec ready, const std::string& s, std::vector<timed_byte>& out);
  void send_time(usec t, std::vector<timed_byte>& out);
  usec second_starts(int64_t rel) const;

  unitopts o_;
  offset_clock clock_;  // true time plus unitopts.clock_offset_s
  serializer tx_;
  std::string line_;
  bool loop_armed_ = false;
  int status_asked_ = 0;
  int64_t times_sent_ = 0;  // time messages sent so far
  usec dropped_at_ = -1;
};

}  // namespace sim
