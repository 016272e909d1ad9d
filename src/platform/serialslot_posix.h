// One open port of the serial kit: its descriptor, the state found at its open (put back on
// every exit), the lock file, and the receive buffer and send queue.
#pragma once
#include <limits.h>
#include <signal.h>
#include <termios.h>

#include <cstddef>
#include <cstdint>

#include "platform/porttune_posix.h"

namespace serial {

struct PortSlot {
  volatile sig_atomic_t open = 0;  // set once the found state below is complete
  int fd = -1;
  termios found{};         // termios at open
  int found_lines = 0;     // modem lines at open (TIOCMGET)
  bool has_lines = false;  // false on a pseudo-terminal, which has none
  volatile sig_atomic_t locked = 0;
  // asidtr was called: the exit drops a DTR that is on before restoring (see restore).
  volatile sig_atomic_t dtr_armed = 0;
  char lockpath[PATH_MAX] = {};
  int baud = 300;
  bool cut7 = false;             // characters sent are cut to 7 bits
  char device[PATH_MAX] = {};    // the path opened, for messages
  char realpath[PATH_MAX] = {};  // the device's real path, to put back a line the kernel hung up
  PortTune tune;                 // the receive latency set at open, put back with the rest

  // The line's state (asiline): 0 up, kDeviceGone or kCarrierLost. Once gone, nothing more is
  // read from or written to the device.
  int gone = 0;
  bool watchcd = false;  // asiwatchcd: a carrier that was seen on and goes off is a loss
  bool cd_seen = false;  // the carrier was on since the watch began
  // CLOCAL is off while the carrier is watched, so that the kernel hangs the line up as well when
  // it drops; it is set again when the watch ends, and the exit puts the termios found back.
  bool clocal_off = false;

  // Received, not yet taken: what one read returned, all of it stamped with the moment that
  // read returned (monotonic ns). The device is read again once all of it is taken.
  unsigned char rx[256];
  size_t rxhead = 0, rxlen = 0;
  int64_t rxat = 0;
  unsigned char tx[4096];  // queued, not yet accepted by the driver
  size_t txhead = 0, txlen = 0;

  // What asisetv recorded for the next open (kept for the record; Linux needs none of it).
  int base = 0, vector = 0, picbase = 0, irq = 0;
};

extern PortSlot g_slots[4];

constexpr int kDeviceGone = 1;  // hung up, a read or write error, end of file
constexpr int kCarrierLost = 2;

// While the carrier is watched (asiwatchcd): a carrier that was seen on and is off now marks
// the line gone. Nothing on a port without modem lines.
void check_carrier(PortSlot& s);

// Marks the line of `s` gone (`why` one of the two above) and says so once on stderr.
void mark_gone(PortSlot& s, int why, const char* reason);

// Puts the open port `s` back as found (its receive latency too) and closes it, removing its lock
// file; async-signal-safe.
// When asidtr armed it, a DTR that is on is first dropped for 550 ms, so that a modem set to &D2
// hangs up whatever the HUPCL found; the lines found are then put back (DTR raised again if it
// was on: the modem stays on hook).
// Pending output is discarded unless `sent` says it all went.
void restore(PortSlot& s, bool sent);

// Hands queued characters to the driver as far as it takes them without blocking; a write
// error marks the line gone and drops the queue.
void flush_tx(PortSlot& s);

// Refills the empty receive buffer from the device; false when nothing waits. A refill that
// follows an empty one with no pause between waits up to 1 ms for input (see pause_taken). A
// hang-up or a read error marks the line gone; a gone line is not read again.
bool fill_rx(PortSlot& s);

// Waits up to wait_ns (0: not at all) for input and refills the empty receive buffer with it
// (true); while characters are queued, room to send them is waited for as well and they go.
// False at the end of the wait, at a signal, or when the line is found gone (marked as above).
bool wait_rx(PortSlot& s, int64_t wait_ns);

}  // namespace serial
