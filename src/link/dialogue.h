// Line-level exchanges on the serial channel of the settings' i_port: send a command, discard
// input, read a reply of known length, and send a command then wait for one of a list of replies.
#pragma once
#include <cstdint>

// 1 when the line on the settings' i_port is gone (asiline: the device went away, or the watched
// carrier dropped); 0 while it is up.
int linegone();

// Queues each character of c_s, then a CR when i_cr is nonzero. Never a line feed.
void putout(const char* c_s, int i_cr);

// Reads and discards the characters that wait now, each entered in the transcript, without
// waiting for more; a NUL ends it (the NUL is dropped too). Returns what ended it: 0 for the
// NUL, else asigetc's negative value (nothing waits, or the line is gone).
int dropwaiting();

// Pauses 250 ms, then discards what waits.
void flush();

// As flush, but ends as soon as the line is quiet: reads and discards characters until none has
// come for three character times at the port's speed and 20 ms (what a port may hold a byte
// back), or a NUL comes, or 250 ms have passed. The rest of a reply is gone, and no more.
void drain();

// As dropwaiting, then writes the transcript out (nothing is being timed).
void discard();

// Collects at most i_size printable characters into c_s (no terminator written), sleeping in
// the serial kit's wait between them.
// 1 at a CR or at the limit, 0 when i_size + 1 seconds (monotonic clock) passed, getstr_gone
// when the line is gone (nothing more can come).
int getstr(char* c_s, int i_size);
constexpr int getstr_gone = 2;

constexpr int i_escaped = -1;
constexpr unsigned u_linemax = 100;  // printable characters of one reply line

// How a wait for a reply ended: its result, whether the line is gone, what it read.
struct waitreply {
  int i_result = 0;              // as the wait returns it (0: the time-out, or the line gone)
  int i_gone = 0;                // 1: the wait ended because the line is gone
  int32_t l_rate = 0;            // bits per second a connect names; 0 when none (the dial's wait)
  char c_line[u_linemax + 1]{};  // the last line read (the result's own words), empty when none
};

// Sends c_outstr (and a CR when i_cr), then waits at most i_timeout seconds for a reply line
// equal to one of the u_n texts of c_replies (at most 15; null or empty texts are skipped).
// i_result is the matched position (1, 2, ...), 0 on time-out or when the line is gone (i_gone
// 1), or i_escaped when Esc was pressed (" \nUser Exit " shown when verbose).
waitreply putoutandwaitlist(const char* c_outstr, int i_cr, int i_timeout,
                            const char* const* c_replies, unsigned u_n);

// As putoutandwaitlist with the i_nvars texts that follow (a null text also ends the list):
// returns the result alone.
int putoutandwaitfor(const char* c_outstr, int i_cr, int i_timeout, int i_nvars, ...);

// As putoutandwaitfor for the dial string c_outstr (sent with a CR): waits at most i_timeout
// seconds for a dial's result in any form modems send it (readmodemword). i_result is mw_connect
// (l_rate the rate it names, 0 when none), mw_nocarrier, mw_nodialtone, mw_busy, mw_noanswer,
// mw_error (the modem refused the dial), mw_delayed, mw_blacklisted, mw_blacklistfull or mw_voice;
// 0 on time-out or when the line is gone (i_gone 1); i_escaped on Esc. The echo of c_outstr and
// progress reports are skipped; any other line is shown as " Unknown String [..] From Modem "
// and the wait goes on.
waitreply putoutandwaitresult(const char* c_outstr, int i_timeout);
