// Reading a service that sends lines unasked (one a second), each character with its arrival:
// the reader sleeps in the serial kit's wait until a byte or its deadline and takes every byte
// that waits at once, so that each stamp is the byte's own arrival, not the next poll's.
#pragma once
#include <cstddef>
#include <cstdint>

constexpr size_t u_maxline = 100;  // characters of one line, its CR and LF included

struct stampedline {
  char c_text[u_maxline + 1] = {};  // every byte as received (control bytes too), NUL-terminated
  int64_t l_at[u_maxline] = {};     // the arrival of each, monotonic nanoseconds
  size_t u_len = 0;
};

// What readstampedline gave: the line's state as the read found it.
enum lineresult {
  line_got,        // a line ended by LF (or u_maxline bytes long)
  line_none,       // the deadline passed first (what came is kept in the line)
  line_gone,       // the line went away (the kit says so)
  line_nocarrier,  // the line reads NO CARRIER while watched: the far end went (kept in the line)
};

// Reads the next line, up to and including its LF, until l_deadline_ns (monotonic). onchar,
// when given, is called with each byte as it is taken, before the next one is waited for (a
// service whose markers are returned at once). A NUL is taken as no byte.
lineresult readstampedline(stampedline& ln, int64_t l_deadline_ns, void (*onchar)(int c) = nullptr);

// The next byte and its arrival, waiting until l_deadline_ns: its code (1..255), 0 at the
// deadline, or asigone when the line went away.
int nextstamped(int64_t& l_at, int64_t l_deadline_ns);

// From the connection (on 1) to the hang-up (on 0): a line that reads NO CARRIER is the modem's
// word that the far end went, the only sign on a port without a carrier line (a pseudo-terminal);
// readstampedline returns line_nocarrier for it and nocarrierread() is 1 from then on. Either
// call forgets an earlier NO CARRIER.
void watchnocarrier(int on);
int nocarrierread();

// Takes a line of n characters that the modem sent: 1 when it reads NO CARRIER, which is kept
// for nocarriersaid() (never with /D: on a wire the far end's text is no word of a modem).
int heardnocarrier(const char* c_text, size_t n);

// 1 when a line read since the last watchnocarrier() was the modem's NO CARRIER, watched or not
// (the hang-up's answer to the time source's own words).
int nocarriersaid();
