// The serial kit: interrupt-driven buffered serial I/O and keyboard polling. The program uses
// these seven calls only; the platform (termios on Linux, or the simulated world) provides them.
#pragma once

// Records UART base, vector, interrupt-controller base and IRQ line for the next open of `port`.
// 0 when accepted, nonzero when refused (an IRQ line outside 0..7).
int asisetv(int port, int base, int vector, int picbase, int irq, int brkdly, int wmodem, int wtime,
            int rtime, int statport, int statmask);

// Opens `port`: mode 7 (characters sent cut to 7 bits), buffer sizes, baud, parity (0 none),
// stop bits, data bits, DTR and RTS. 0 on success, a negative code with nothing left open.
// The real kit first checks that the PC clock can be set: without the rights it says so and
// ends the program through _asiexit(1), before the port is opened.
int asiopen(int port, int mode, int rxsize, int txsize, int baud, int parity, int stopbits,
            int databits, int dtr, int rts);

// Queues one character and returns at once.
int asiputc(int port, int c);

// The oldest received character (0..255), or a negative value when none waits. Never blocks.
int asigetc(int port);

// Restores every open port (and the terminal) to the state found at its open, then ends the
// program with `code`. Also used when no port is open.
[[noreturn]] void _asiexit(int code);

// Nonzero when a keystroke waits; does not take it.
int gfkbhit();

// Takes the next keystroke: its character code (Esc is c_esc), or for a key without one
// (arrows, function keys) a value whose low byte is 0.
int getkey();

constexpr int c_esc = 27;  // the Esc key's code, from getkey and congetch
