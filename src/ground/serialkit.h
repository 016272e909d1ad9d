// The serial kit: interrupt-driven buffered serial I/O and keyboard polling. The program uses
// these calls only; the platform (termios on Linux, or the simulated world) provides them.
#pragma once
#include <cstdint>

// The kit's result codes, the same on every platform. asiopen's are negative, and the program
// ends with one as its exit code (255, 254, 253, 252), on which the service unit relies.
constexpr int asi_openfailed = -1;  // asiopen: the device could not be opened or locked
constexpr int asi_inuse = -2;       // asiopen: the port is in use (by this program or another)
constexpr int asi_cannotset = -3;   // asiopen: not a serial port, or its settings cannot be made
constexpr int asi_badargs = -4;     // asiopen: no such port, or a speed or framing not offered
constexpr int asi_badport = 2;      // asisetv: no such port
constexpr int asi_badirq = 3;       // asisetv: an IRQ line that the first controller lacks
constexpr int asi_notopen = -1;     // the line calls on a port that is not open
constexpr int asi_nolines = -5;     // asicarrier: the port has no modem lines (a pseudo-terminal)

// Records UART base, vector, interrupt-controller base and IRQ line for the next open of `port`.
// 0 when accepted, asi_badport or asi_badirq (an IRQ line outside 0..7) when refused.
int asisetv(int port, int base, int vector, int picbase, int irq, int brkdly, int wmodem, int wtime,
            int rtime, int statport, int statmask);

// Opens `port`: mode 7 (characters sent cut to 7 bits), buffer sizes, baud, parity (0 none),
// stop bits, data bits, DTR and RTS. 0 on success, a negative code (asi_*) with nothing left
// open.
// The real kit first checks that the PC clock can be set: without the rights it says so and
// ends the program through _asiexit(1), before the port is opened.
int asiopen(int port, int mode, int rxsize, int txsize, int baud, int parity, int stopbits,
            int databits, int dtr, int rts);

// Queues one character and returns at once.
int asiputc(int port, int c);

// The oldest received character (0..255), or a negative value when none waits: asigone when
// none can come any more because the line is gone (see asiline), else -1. Never blocks.
int asigetc(int port);
constexpr int asigone = -2;

// As asigetc; when a character is returned, *l_ns gets its arrival on the monotonic clock
// (monotonicns, nanoseconds): on the real port the moment the read that took it from the device
// returned, shared by the bytes read together (the device is read when the kit's buffer is
// empty, at once when asiwaitc wakes: a caller that waits there and takes what waits before
// anything slow gets each byte's own moment); in the simulated world the moment its stop bit
// ended.
int asigetcstamp(int port, int64_t* l_ns);

// Blocks until a character waits (1), the monotonic clock reaches l_deadline_ns (0; the real
// platform may return up to a thousandth of the wait late, poll's slack), or the line is gone
// (asigone; -1 when the port is not open). Keys are not watched; a carrier that drops while
// watched ends the wait within 10 ms (asigone). Queued characters go on being sent meanwhile. In
// the simulated world virtual time jumps to the next arrival or the deadline.
int asiwaitc(int port, int64_t l_deadline_ns);

// The state of the line on `port`: 0 up; 1 the device went away (hung up, a read or write
// error, end of file); 2 the carrier (DCD) dropped while watched (asiwatchcd); -1 the port is not
// open. The platform says why on stderr the first time it finds the line gone. Never blocks.
int asiline(int port);

// Starts (on != 0) or stops watching the carrier of `port`: while watched, a carrier that was
// seen on and goes off makes the line gone (asiline 2), and CLOCAL is off so that the kernel
// hangs the line up as well; stopping sets CLOCAL again (the exit puts the termios found back in
// any case). A port without modem lines (a pseudo-terminal) has no carrier to watch.
void asiwatchcd(int port, int on);

// The carrier (DCD) of `port` now: 1 on, 0 off, asi_nolines when the port has no modem lines
// (only the modem's NO CARRIER text tells the line gone there), asi_notopen. Never blocks.
int asicarrier(int port);

// Raises (on != 0) or drops DTR on `port`; a modem set to &D2 hangs up while it is low. From the
// first call on, every exit (_asiexit, a signal) first drops a DTR that is on for at least
// 500 ms, whatever the device's HUPCL, then restores the port. 0 done (also on a port without
// modem lines, a pseudo-terminal, which has no DTR), -1 when the port is not open or the line
// could not be set.
int asidtr(int port, int on);

// Restores every open port (and the terminal) to the state found at its open, then ends the
// program with `code`. Also used when no port is open.
[[noreturn]] void _asiexit(int code);

// Nonzero when a keystroke waits; does not take it.
int gfkbhit();

// Takes the next keystroke: its character code (Esc is c_esc), or for a key without one
// (arrows, function keys) a value whose low byte is 0.
int getkey();

constexpr int c_esc = 27;  // the Esc key's code, from getkey

// Nonzero when the run is unattended: the keys do not come from a terminal (standard input is
// a pipe, a file or nothing) or their input has ended, so no one can press Esc.
int gfkbnone();
