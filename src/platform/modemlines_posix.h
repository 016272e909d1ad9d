// A port's modem lines (TIOCMGET) and its carrier watch: reading DCD, and turning CLOCAL off while
// the carrier is watched so that the kernel also hangs the line up when it drops. The read is
// behind a seam: a pseudo-terminal has no modem lines, so a test puts its own in.
#pragma once

namespace serial {

// The modem lines of `fd` (TIOCM_* bits) into *lines; false with errno set when it has none or
// they cannot be read. Async-signal-safe.
bool get_modem_lines(int fd, int* lines);

// True for the errors of a device without modem lines (a pseudo-terminal).
bool no_modem_lines(int err);

// Replaces the read of the modem lines (nullptr: TIOCMGET again); `get` must be
// async-signal-safe and set errno when it returns false.
struct ModemLinesOps {
  bool (*get)(int fd, int* lines);
};
void set_modem_lines_ops(const ModemLinesOps* ops);

// Sets (on) or clears CLOCAL on `fd`, leaving the rest of its settings; false when they cannot
// be read or set.
bool set_clocal(int fd, bool on);

}  // namespace serial
