// The serial line settings the kit applies: raw, the asked speed and framing, CLOCAL so that
// nothing waits for carrier, HUPCL so that the last close drops DTR, no flow control.
#pragma once
#include <termios.h>

namespace serial {

// The termios speed for a rate in bits per second (50 to 38400); false for other rates.
bool speed_for(int baud, speed_t* out);

// Fills *t (read from the port first) for raw I/O at `baud` with parity 0 none, 1 odd, 2 even,
// 1 or 2 stop bits and 5 to 8 data bits; reads return at once (VMIN 0, VTIME 0). False when an
// argument is not one of those.
bool make_port_termios(termios* t, int baud, int parity, int stopbits, int databits);

}  // namespace serial
