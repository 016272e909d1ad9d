// The receive latency of a port's device, tuned at its open and put back at every end. Found
// from sysfs (the root is $ZAVTIME_SYSFS, by default /sys): a UART's receive FIFO trigger
// (class/tty/NAME/rx_trig_bytes, set to 1 byte) and a USB-serial adapter's latency timer
// (bus/usb-serial/devices/NAME/latency_timer, set to 1 ms; where it cannot be written, the
// driver's low-latency flag through TIOCSSERIAL). NAME is the base name of the device's real path.
#pragma once
#include <limits.h>
#include <signal.h>

#include <string>

namespace serial {

// One sysfs attribute changed at open: its path and the text found there, written back at the end.
struct SysfsKnob {
  volatile sig_atomic_t changed = 0;
  char path[PATH_MAX] = {};
  char found[24] = {};
};

struct PortTune {
  SysfsKnob fifo;                        // rx_trig_bytes
  SysfsKnob timer;                       // latency_timer
  volatile sig_atomic_t lowlat_set = 0;  // ASYNC_LOW_LATENCY was off and was set
  int lowlat_found = 0;                  // the serial flags found (TIOCGSERIAL)
  char notes[1024] = {};                 // what was found and set, for portnotes()
};

// Looks at the device whose real path is `real` (opened as `fd`, named `device` in messages) and
// sets its lowest receive latency where the host allows; `baud` is the port's speed, for how late
// a byte can be where a setting cannot be changed (one line on stderr then, with the udev rule
// that an administrator would install). Records what to put back in `t` and the notes.
void tune_port(PortTune& t, const std::string& device, const std::string& real, int fd, int baud);

// Puts back every setting that tune_port changed (`fd` still open). Async-signal-safe: open,
// write, close and ioctl only.
void untune_port(PortTune& t, int fd);

// The driver's serial flags (TIOCGSERIAL and TIOCSSERIAL), behind a seam: a pseudo-terminal has
// none, so a test puts its own in. Each returns true when the call succeeded; set must be
// async-signal-safe.
struct SerialFlagsOps {
  bool (*get)(int fd, int* flags);
  bool (*set)(int fd, int flags);
};
// Replaces the calls (nullptr: the ioctls again).
void set_serial_flags_ops(const SerialFlagsOps* ops);

}  // namespace serial
