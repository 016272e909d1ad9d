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
#include "model_linesvc.h"
#include "world.h"

namespace sim {

class acts_service : public line_service {
 public:
  // epoch_at_zero: true time (UTC seconds since 1970) at model time 0.
  acts_service(const actsopts& o, double epoch_at_zero);

  // The greeting and header sent when the line comes up (lines ended by CR LF).
  static std::string greeting();
  // The time line for the second `secs` of the service's running count (UTC seconds since
  // 1970 before any leap second of the run) with the given advance in milliseconds and marker,
  // without its CR LF: 50 characters, the marker last. With actsopts.leap 1 the month's end
  // gets 23:59:60 and L turns 0 from it; with 2 its 23:59:59 is left out.
  std::string time_line(int64_t secs, double adv_ms, char marker) const;

  bool calibrated() const { return calibrated_; }
  double advance_ms() const { return static_cast<double>(advance_us()) * 1e-3; }

  static constexpr int line_chars = 50;  // the time line without CR LF; the marker is the last

 private:
  struct marker {
    usec at;  // its stop bit's end here
    bool returned;
  };
  std::string line_for_second(int64_t count, bool garble) const override;
  std::string opening() const override { return greeting(); }
  void on_time_sent(usec at) override;
  // A returned marker ('*' or '#') times the round trip of the last marker sent before it;
  // other bytes are ignored.
  void heard(usec t, uint8_t c) override;
  void answered() override;
  void take_echo(usec t);

  actsopts o_;
  std::vector<marker> markers_;
  std::vector<usec> halves_;  // half round trips of the returned markers, in order
  int consecutive_ = 0;       // returned markers in a row
  bool calibrated_ = false;
};

}  // namespace sim
