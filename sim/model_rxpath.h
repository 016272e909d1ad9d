// The PC's receive path between the port's pin and the kit's buffer, as real hardware hands bytes
// over: at once (a pseudo-terminal); from a 16550 FIFO when it holds its trigger level or 4
// character times after the last byte came (the receive time-out); or from a USB-serial adapter
// when its latency timer fires or a 62-byte packet is full. The bytes of one hand-over share its
// moment, which is never before the last of them arrived. One model, two drivers (virtual time in
// world_run.cpp, real time in linesim_serve.cpp):
//   arrive(t, c) for each byte at the pin; advance(now, out); sleep or jump to next_time().
#pragma once
#include <deque>
#include <vector>

#include "model_base.h"

namespace sim {

enum class rxkind { direct, fifo, usb };

struct rxpathopts {
  rxkind kind = rxkind::direct;
  int fifo_trigger = 8;        // bytes (a 16550A offers 1, 4, 8 and 14; Linux sets 8)
  double usb_timer_ms = 16.0;  // the adapter's latency timer (16 ms on FTDI chips by default)
  int usb_packet = 62;         // bytes of data in one USB packet
  // The kernel's knob: true when the program's tuning may set it to its lowest (trigger 1, timer
  // 1 ms), false when it refuses (a read-only attribute, as under a hardened service).
  bool tunable = false;
};

// A byte handed over to the kit: when (the burst's moment), and when its stop bit ended at the pin.
struct handed_byte {
  usec at;
  usec arrived;
  uint8_t c;
};

class rx_path {
 public:
  explicit rx_path(const rxpathopts& o = {}, int baud = default_baud) : o_(o), baud_(baud) {}

  void set_baud(int baud) { baud_ = baud; }
  int baud() const { return baud_; }
  // The program's tuning: the lowest latency where the knob may be set. True when it was set.
  bool tune();
  const rxpathopts& opts() const { return o_; }

  // A byte whose stop bit ended at the pin at t (t never decreasing, advance(t) called first).
  void arrive(usec t, uint8_t c);
  // The next hand-over (`never` when nothing waits).
  usec next_time() const;
  // Hands over every burst due by t, in order.
  void advance(usec t, std::vector<handed_byte>& out);

 private:
  void hand_over(usec at, std::vector<handed_byte>& out);
  usec timer_after(usec t) const;

  rxpathopts o_;
  int baud_;
  std::deque<timed_byte> held_;   // arrived, not yet handed over
  std::vector<handed_byte> due_;  // handed over at their moment, not yet taken by advance
};

}  // namespace sim
