// NIST's Automated Computer Time Service at the far end, as its published description tells it.
// Once the line is up it sends its greeting and the header that names the fields, then one line
// a second, ended by CR LF:
//   JJJJJ YY-MM-DD HH:MM:SS TT L DUT1 msADV UTC(NIST) OTM
// The values name the second at which the on-time marker (OTM, the line's last character before
// CR LF) arrives, wholly received: the service sends the marker msADV milliseconds early (its
// stop bit ends here then), 45 ms before any calibration, so an uncalibrated marker arrives
// 45 ms less the one-way delay early. A caller that returns each marker it receives lets the
// service measure the round trip, from the marker's stop bit leaving to the returned
// character's stop bit back; after three consecutive returns it advances later markers by half
// of that less the returned character's own time (the mean of the last three), which is the
// one-way delay plus half the caller's turn-around, and sends "#" instead of "*". A calibrated
// marker thus arrives on its second, early by half the caller's turn-around. (The published
// description says "half the round trip"; where the trip's ends lie is this model's choice.)
#pragma once
#include <string>
#include <vector>

#include "model_base.h"
#include "model_service.h"
#include "world.h"

namespace sim {

class acts_service : public far_service {
 public:
  // epoch_at_zero: true time (UTC seconds since 1970) at model time 0.
  acts_service(const actsopts& o, double epoch_at_zero);

  void line_up(usec t, std::vector<timed_byte>& out) override;
  // A returned marker ('*' or '#') times the round trip of the last marker sent before it;
  // other bytes are ignored. Never a hang-up request: the service hangs up by itself.
  bool from_line(usec t, uint8_t c, std::vector<timed_byte>& out) override;
  usec next_time() const override;
  bool advance(usec t, std::vector<timed_byte>& out) override;
  void drop(usec t) override;
  usec dropped_at() const override { return dropped_at_; }
  void answer() override;
  // UTC as the service's lines name it: a second behind its running count after an added leap
  // second, one ahead after a deleted one (23:59:60 itself reads as a second 23:59:59).
  void clock_at(usec t, int64_t* secs, double* frac) const override;
  void set_baud(int baud) override;

  // The greeting and header sent when the line comes up (lines ended by CR LF).
  static std::string greeting();
  // The time line for the second `secs` of the service's running count (UTC seconds since
  // 1970 before any leap second of the run) with the given advance in milliseconds and marker,
  // without its CR LF: 50 characters, the marker last. With actsopts.leap 1 the month's end
  // gets 23:59:60 and L turns 0 from it; with 2 its 23:59:59 is left out.
  std::string time_line(int64_t secs, double adv_ms, char marker) const;

  bool calibrated() const { return calibrated_; }
  double advance_ms() const { return static_cast<double>(adv_us_) * 1e-3; }
  int64_t lines_sent() const { return lines_sent_; }

  static constexpr int line_chars = 50;  // the time line without CR LF; the marker is the last

 private:
  struct marker {
    usec at;  // its stop bit's end here
    bool returned;
  };
  void plan(usec now);
  usec line_start(int64_t secs) const;
  void take_echo(usec t);

  actsopts o_;
  offset_clock clock_;
  serializer tx_;
  usec now_ = 0;          // the latest time the service was called at
  usec up_at_ = -1;       // -1: the line is not up yet
  usec dropped_at_ = -1;  // -1: never
  usec hangup_at_ = never;
  int64_t next_sec_ = 0;     // the second whose line goes next
  usec next_start_ = never;  // when that line starts
  int64_t lines_sent_ = 0;
  std::vector<marker> markers_;
  std::vector<usec> halves_;  // half round trips of the returned markers, in order
  int consecutive_ = 0;       // returned markers in a row
  bool calibrated_ = false;
  usec adv_us_;  // the advance of the next line
  // The running count at which the month after model time 0 begins, where the leap second of
  // actsopts.leap falls (unused when leap is 0).
  int64_t month_end_;
};

}  // namespace sim
