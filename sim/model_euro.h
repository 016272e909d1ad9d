// A centre of the European telephone time code at the far end. Once the line is up it sends one
// line a second, 80 characters ended by CR LF (sim/model_euro_format.h), timed so that the change
// from the CR to the LF (the CR's stop bit ending here) falls on the second that the line names,
// less the advance it applies for the line's delay, which it states in the line's field W (an
// assumed delay: marker '*'). It offers no loop-back: what the caller sends is ignored. A leap
// second at the end of the month of the start is announced on every line before it and sent as
// 23:59:60 (or 23:59:59 left out); garbled lines and the centre's own hang-up are options.
#pragma once
#include <string>
#include <vector>

#include "model_base.h"
#include "model_euro_format.h"
#include "model_service.h"
#include "world.h"

namespace sim {

class euro_service : public far_service {
 public:
  // epoch_at_zero: true time (UTC seconds since 1970) at model time 0.
  euro_service(const euroopts& o, double epoch_at_zero);

  void line_up(usec t, std::vector<timed_byte>& out) override;
  // Nothing the caller sends is answered or taken as a request.
  bool from_line(usec t, uint8_t c, std::vector<timed_byte>& out) override;
  usec next_time() const override;
  bool advance(usec t, std::vector<timed_byte>& out) override;
  void drop(usec t) override;
  usec dropped_at() const override { return dropped_at_; }
  void answer() override;
  // UTC as the lines name it: a second behind the running count after an inserted leap second,
  // one ahead after a left-out one (23:59:60 itself reads as a second 23:59:59).
  void clock_at(usec t, int64_t* secs, double* frac) const override;
  void set_baud(int baud) override;

  // The line (80 characters through CR LF) for the second `count` of the centre's running count
  // (UTC seconds since 1970 before any leap second of the run), ungarbled.
  std::string line_for(int64_t count) const;
  int64_t lines_sent() const { return lines_sent_; }

  static constexpr int line_chars = 80;

 private:
  void plan(usec now);
  usec line_start(int64_t count) const;

  euroopts o_;
  offset_clock clock_;
  serializer tx_;
  usec adv_us_;  // W, to the tenth of a millisecond it is stated in
  usec now_ = 0;
  usec up_at_ = -1;
  usec dropped_at_ = -1;
  usec hangup_at_ = never;
  int64_t next_count_ = 0;   // the running count whose line goes next
  usec next_start_ = never;  // when that line starts
  int64_t lines_sent_ = 0;
  int64_t month_end_;  // the running count at which the month after model time 0 begins
};

}  // namespace sim
