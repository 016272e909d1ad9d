// The serial kit in the simulated world. The PC's transmitter sends one character per character
// time of the line's rate (1/30 s at 300 baud);
// received characters wait in a 50-character buffer that loses what arrives while it is full.
// The kit's keyboard calls are in keys_sim.cpp.
#include <algorithm>
#include <cstdio>
#include <string>

#include "ground/portpath.h"
#include "ground/serialkit.h"
#include "world_state.h"

using sim::world;

int asisetv(int port, int base, int vector, int picbase, int irq, int, int, int, int, int, int) {
  sim::call();
  world().rec.asisetv.push_back({port, base, vector, picbase, irq});
  if (port < 0 || port > 3) return asi_badport;
  if (irq < 0 || irq > 7) return asi_badirq;
  return 0;
}

int asiopen(int port, int mode, int rxsize, int txsize, int baud, int parity, int stopbits,
            int databits, int dtr, int rts) {
  sim::call();
  sim::world_state& w = world();
  w.rec.asiopen.push_back({port, mode, rxsize, txsize, baud, parity, stopbits, databits, dtr, rts});
  if (w.o.asiopen_result != 0) return w.o.asiopen_result;
  if (port < 0 || port > 3) {
    w.rec.errors += "zavtime: COM" + std::to_string(port + 1) + ": no such port (COM1 to COM4)\n";
    return asi_badargs;
  }
  if (!sim::known_baud(baud)) {
    w.rec.errors += "zavtime: COM" + std::to_string(port + 1) + ": settings not supported (" +
                    std::to_string(baud) + " baud)\n";
    return asi_badargs;
  }
  if (w.open_port >= 0) {
    w.rec.errors += "zavtime: COM" + std::to_string(port + 1) + ": already open\n";
    return asi_inuse;
  }
  w.open_port = port;
  if (!w.o.baud_fixed) {  // the line follows the rate the port is opened at
    w.pc_tx.set_baud(baud);
    w.far->set_baud(baud);
    w.rxpath.set_baud(baud);
    w.rec.baud = baud;
  }
  sim::tune_port(w);
  w.far->port_open(w.now);
  w.next_due = std::min(w.next_due, w.far->next_time());  // the far end may start now
  return 0;
}

namespace sim {

// The simulated platform's tuning, as the real one's: the lowest receive latency where the
// world's knob may be set, else one line that says what it costs.
void tune_port(world_state& w) {
  const rxpathopts was = w.rxpath.opts();
  if (was.kind == rxkind::direct) return;
  const bool fifo = was.kind == rxkind::fifo;
  w.portnotes = fifo ? " Port COM1: UART 16550A (simulated)\n"
                     : " Port COM1: USB-serial adapter (simulated)\n";
  char line[200];
  if (w.rxpath.tune()) {
    w.rec.rx_tuned = true;
    if (fifo) {
      std::snprintf(line, sizeof line, " receive FIFO trigger %d -> 1\n", was.fifo_trigger);
    } else {
      std::snprintf(line, sizeof line, " USB latency timer %g -> 1 ms\n", was.usb_timer_ms);
    }
    w.portnotes += line;
    return;
  }
  const int baud = w.rxpath.baud();
  if (fifo) {
    const int chars = was.fifo_trigger <= 1 ? 0 : was.fifo_trigger + 2;
    std::snprintf(line, sizeof line,
                  "receive FIFO trigger %d cannot be changed: a byte can reach the program up "
                  "to %.0f ms late at %d baud",
                  was.fifo_trigger, chars * 10000.0 / baud, baud);
  } else {
    std::snprintf(line, sizeof line,
                  "USB latency timer %g ms cannot be changed: a byte can reach the program up "
                  "to %g ms late",
                  was.usb_timer_ms, was.usb_timer_ms);
  }
  w.rec.errors += std::string("zavtime: COM1: ") + line + "\n";
  w.portnotes += std::string(" ") + line + "\n";
}

namespace {

// The device is gone from its time on; the world says so once, as the real platform does.
bool device_gone(world_state& w) {
  if (w.now < w.device_gone) return false;
  if (w.line_gone == 0) {
    w.line_gone = 1;
    w.rec.errors += "zavtime: COM1: the device went away (hung up)\n";
  }
  return true;
}

// While the carrier is watched: one that was seen on and is off now is a line gone.
void check_carrier(world_state& w) {
  if (w.line_gone != 0 || !w.watchcd) return;
  if (w.far->carrier()) {
    w.cd_seen = true;
  } else if (w.cd_seen) {
    w.line_gone = 2;
    w.rec.errors += "zavtime: COM1: the line went away (carrier lost)\n";
  }
}

}  // namespace
}  // namespace sim

int asiputc(int, int c) {
  sim::call();
  sim::world_state& w = world();
  if (sim::device_gone(w)) return -1;
  const uint8_t b = static_cast<uint8_t>(c & 0x7F);
  w.rec.sent.push_back(static_cast<char>(b));
  const sim::usec done = w.pc_tx.send(w.now);
  w.tx_flight.push_back({done, b});
  if (done < w.next_due) w.next_due = done;
  return 0;
}

int asigetcstamp(int, int64_t* l_ns) {
  sim::call();
  sim::world_state& w = world();
  if (sim::device_gone(w)) return asigone;
  if (w.rx.empty()) {
    sim::check_carrier(w);
    return w.line_gone ? asigone : -1;
  }
  const sim::timed_byte b = w.rx.front();
  w.rx.pop_front();
  *l_ns = b.at * sim::ns_per_us;
  return b.c;
}

int asigetc(int port) {
  int64_t at;
  return asigetcstamp(port, &at);
}

// Virtual time jumps from one line event to the next (the last one the deadline, or the
// device's going) until a character is in the buffer.
int asiwaitc(int, int64_t l_deadline_ns) {
  sim::call();
  sim::world_state& w = world();
  const sim::usec deadline = sim::ceil_us(l_deadline_ns);
  for (;;) {
    if (sim::device_gone(w)) return asigone;
    if (!w.rx.empty()) return 1;
    if (w.line_gone != 0) return asigone;
    if (w.now >= deadline) break;
    sim::pass(std::min({w.next_due, deadline, w.device_gone}) - w.now);
    sim::check_carrier(w);  // a carrier that drops ends the wait at once
  }
  sim::check_carrier(w);
  return w.line_gone ? asigone : 0;
}

int asiline(int) {
  sim::call();
  sim::world_state& w = world();
  if (w.open_port < 0) return asi_notopen;
  if (!sim::device_gone(w)) sim::check_carrier(w);
  return w.line_gone;
}

void asiwatchcd(int, int on) {
  sim::call();
  sim::world_state& w = world();
  w.watchcd = on != 0;
  w.cd_seen = false;
}

// The world's port has modem lines: DCD is the modem's being online.
int asicarrier(int) {
  sim::call();
  const sim::world_state& w = world();
  if (w.open_port < 0) return asi_notopen;
  return w.far->carrier() ? 1 : 0;
}

namespace sim {

void set_dtr(world_state& w, bool on) {
  if (on == w.dtr) return;
  w.dtr = on;
  w.rec.dtr.push_back({us_secs(w.now), on});
  w.far->set_dtr(w.now, on);
  w.next_due = std::min(w.next_due, w.far->next_time());
}

// The real guard also holds DTR low 550 ms; the run ends here, so no time is taken for it.
void exit_guard(world_state& w) {
  if (w.dtr_armed && w.open_port >= 0) set_dtr(w, false);
}

}  // namespace sim

int asidtr(int, int on) {
  sim::call();
  sim::world_state& w = world();
  if (w.open_port < 0) return asi_notopen;
  w.dtr_armed = true;
  if (!sim::device_gone(w)) sim::set_dtr(w, on != 0);
  return 0;
}

void _asiexit(int code) {
  sim::call();
  sim::exit_guard(world());
  throw sim::world_exit{code};
}

// Not a line event: takes no virtual time, so that the verbose output keeps the run's timing.
const char* portnotes(int port) {
  const sim::world_state& w = world();
  return w.open_port == port ? w.portnotes.c_str() : "";
}
