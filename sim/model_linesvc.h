// A far end that sends one line a second on its own schedule (the ACTS model, the European
// time code's centre): once the line is up it may send an opening text, then the line for each
// second, timed so that the stop bit of its on-time character ends the advance before the second
// the line names; chosen lines go garbled, and it may hang up by itself a given time after the
// line came up. Its clock runs at a fixed offset from true time; a leap second at the end of the
// month of model time 0, added or left out, shifts what its lines name from there on.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "model_base.h"
#include "model_service.h"

namespace sim {

// What the schedule of a line-a-second service is made of.
struct line_schedule {
  double epoch_at_zero;   // true time (UTC seconds since 1970) at model time 0
  double clock_offset_s;  // the service's clock minus true time
  int leap;               // 0 none; 1 a second added at the month's end; 2 one left out
  double hangup_after_s;  // it hangs up this long after the line came up; negative: never
  int64_t garble_every;   // every garble_every-th line is garbled (0: none)
  int64_t garble_nth;     // and the garble_nth-th (from 1; 0: none)
  int on_time_chars;      // the characters of a line up to and with its on-time character
  usec advance_us;        // how early the on-time character's stop bit ends, at first
};

class line_service : public far_service {
 public:
  explicit line_service(const line_schedule& s);

  void line_up(usec t, std::vector<timed_byte>& out) final;
  // Bytes from the line go to heard() while the line is up; never a hang-up request.
  bool from_line(usec t, uint8_t c, std::vector<timed_byte>& out) final;
  usec next_time() const final;
  bool advance(usec t, std::vector<timed_byte>& out) final;
  void drop(usec t) final;
  usec dropped_at() const final { return dropped_at_; }
  void answer() final;
  // UTC as the lines name it: a second behind the running count after an added leap second,
  // one ahead after a left-out one (23:59:60 itself reads as a second 23:59:59).
  void clock_at(usec t, int64_t* secs, double* frac) const final;
  void set_baud(int baud) final;

  int64_t lines_sent() const { return lines_sent_; }

 protected:
  // The whole line for the second `count` of the running count (UTC seconds since 1970 before
  // any leap second of the run), garbled when asked, with its line end.
  virtual std::string line_for_second(int64_t count, bool garble) const = 0;
  // What it sends as soon as the line is up, before the first line (none by default).
  virtual std::string opening() const { return {}; }
  // The on-time character of the line just sent left here at `at` (its stop bit's end).
  virtual void on_time_sent(usec at) { (void)at; }
  // A byte from the caller whose stop bit ended here at t, while the line is up.
  virtual void heard(usec t, uint8_t c) { (void)t, (void)c; }
  // A new call is answered: what the last call taught the service is forgotten.
  virtual void answered() {}

  // The running count at which the month after model time 0 begins, where the leap second
  // falls (unused when leap is 0).
  int64_t month_end() const { return month_end_; }
  usec advance_us() const { return adv_us_; }
  // Later lines go `a` early (microseconds); the next one is planned again from `now`.
  void set_advance(usec a, usec now);
  usec char_time() const { return tx_.char_time(); }

 private:
  void plan(usec now);
  usec line_start(int64_t count) const;

  line_schedule s_;
  offset_clock clock_;
  serializer tx_;
  usec adv_us_;
  usec now_ = 0;          // the latest time the service was called at
  usec up_at_ = -1;       // -1: the line is not up yet
  usec dropped_at_ = -1;  // -1: never
  usec hangup_at_ = never;
  int64_t next_count_ = 0;   // the running count whose line goes next
  usec next_start_ = never;  // when that line starts
  int64_t lines_sent_ = 0;
  int64_t month_end_;
};

}  // namespace sim
