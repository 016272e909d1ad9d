// The Hayes modem at the PC's end of the line, as a timed state machine. Command mode takes lines
// ended by CR ("AT" ... with E, V, Q and D), echoes and answers with result codes; a dial gets the
// scripted outcome of its attempt; a connect is reported at the line's rate. Online, bytes pass
// between the PC and the far end untouched. All times are model microseconds handed in by the
// driver; replies carry the end of their stop bit at the PC (the modem is local: character time
// only, no line delay).
#pragma once
#include <limits>
#include <string>
#include <vector>

#include "model_base.h"
#include "world.h"

namespace sim {

// The name of a dial outcome, as zavline's --dial takes it ("no-carrier"); and the outcome of a
// name (false for none).
const char* dial_name(dial d);
bool dial_of(const std::string& s, dial* d);

class hayes_modem {
 public:
  explicit hayes_modem(const modemopts& o);

  // A byte from the PC whose stop bit ended at t (t never decreases). Any echo or result code
  // for the PC is appended to `out`. True when the modem is online and the byte goes to the far
  // end; a byte while dialling abandons the call (NO CARRIER).
  bool from_pc(usec t, uint8_t c, std::vector<timed_byte>& out);

  // When the pending dial result or carrier-loss report is due (`never` when none).
  usec next_timer() const { return timer_at_; }
  // Runs the timer due at t: the dial result (going online on a connect) or NO CARRIER.
  void on_timer(usec t, std::vector<timed_byte>& out);

  // The far end's carrier went away; noticed at t (DCD drops), reported as NO CARRIER shortly
  // after.
  void carrier_lost(usec t);
  // Data passed through to the PC up to t; later replies of the modem follow it.
  void passed_through(usec t);

  // The rate of the PC's side and of the connection from now on; a plain connect reports it
  // ("CONNECT" at 300 baud, "CONNECT 2400" and its numeric code above).
  void set_baud(int baud) { tx_.set_baud(baud); }
  // When the modem's last reply so far has been sent whole (its last stop bit at the PC).
  usec reply_end() const { return tx_.free_at(); }

  // DTR from the PC at t: low hangs up a call or a dial in progress, silently.
  void set_dtr(usec t, bool on);
  // The call is up (data mode, or command mode after the escape), or a dial is in progress.
  bool offhook() const { return online_ || voice_ || pending_ == pending::dial; }
  // Since the last call: the PC's side hung up (ATH or DTR low). Cleared by the call.
  bool take_hungup() {
    const bool h = hungup_;
    hungup_ = false;
    return h;
  }
  usec onhook_at() const { return onhook_at_; }  // the last such hang-up, -1: never

  bool online() const { return online_; }
  // DCD: on while online, off from the moment the far end's carrier is lost (NO CARRIER follows).
  bool dcd() const { return online_ && pending_ != pending::nocarrier; }
  usec connected_at() const { return connected_at_; }  // -1: never

  static constexpr double ok_after_s = 0.02;        // command CR to its result code
  static constexpr double nocarrier_after_s = 0.2;  // carrier loss to NO CARRIER
  static constexpr double guard_s = 1.0;            // S12: the escape's guard time

 private:
  enum class pending { none, dial, nocarrier, escape };
  void command(usec t, std::vector<timed_byte>& out);
  bool data_byte(usec t, uint8_t c);
  void hang_up(usec t);
  void connect_words(usec t, std::vector<timed_byte>& out);
  void text_line(usec t, const std::string& text, std::vector<timed_byte>& out);
  std::vector<std::string> report_lines() const;
  void result(usec t, int code, std::vector<timed_byte>& out);

  modemopts o_;
  serializer tx_;
  std::string line_;
  bool echo_ = true, verbal_ = true, quiet_ = false;
  bool online_ = false;
  pending pending_ = pending::none;
  usec timer_at_ = never;
  usec dial_due_ = never;             // when the pending dial's result comes
  std::vector<std::string> reports_;  // still to come before the pending connect
  dial outcome_ = dial::connect;
  size_t attempts_ = 0;
  usec connected_at_ = -1;
  bool dtr_ = true;
  bool escaped_ = false;  // online, but taking commands after the escape
  bool voice_ = false;    // off hook in command mode after VOICE, until ATH or DTR low
  int pluses_ = 0;        // escape characters in a row, each within the guard time
  usec last_data_ = std::numeric_limits<usec>::min() / 2;  // the last byte from the PC online
  bool hungup_ = false;
  usec onhook_at_ = -1;
};

}  // namespace sim
