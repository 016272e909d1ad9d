// The transcript of a call: what went to the modem and the far end, what came back as it came
// (escaped), and notes on the measurements, the passes and the clock's writes, each entry stamped
// by the platform and marked as sent, received, note or error. The platform keeps the entries in
// memory and writes them only at transcriptflush() and at the exit, so that making an entry never
// delays the call's timing; a transcript that cannot be written gives one warning.
#pragma once
#include <cstdint>

#include "ground/clocksvc.h"

enum class tkind { sent, received, note, error };

// The entry's mark as the transcript shows it: sent, received, note, error.
const char* kindword(tkind k);

// The program's side (ground/transcript.cpp): each escapes or formats its text and hands it on.

// Bytes sent, with the CR that followed them when i_cr.
void transcript_sent(const char* c_text, int i_cr = 0);
// One byte received (a NUL is none). Bytes are gathered into one entry, stamped at the first of
// them, until a line feed ends a line with text in it, or another entry is made, or 160 bytes
// came.
void transcript_byte(int c);
void transcript_note(const char* fmt, ...) __attribute__((format(printf, 1, 2)));
void transcript_error(const char* fmt, ...) __attribute__((format(printf, 1, 2)));

// A write of the PC clock and its result: 0 written, negative failed, positive refused.
void transcript_wroteticks(uint32_t u_ticks, int i_result);
void transcript_wrotetime(const dostime& t, int i_result);
void transcript_wrotedate(const dosdate& d, int i_result);

// Starts the call's transcript, its first note the command line (args[0] .. args[argc - 1]).
void transcript_start(int argc, char** args);

// Forgets the bytes gathered and not yet entered (a new run in the same process).
void transcript_reset();

// Provided by the platform:

// Starts the call's transcript with its first note, c_text (the command line); nothing at all
// when no transcript is asked for. Stamps count from here.
void transcriptbegin(const char* c_text);

// Keeps one entry, stamped at l_at (monotonic nanoseconds; negative: now); never waits for a
// disk. Entries past the call's bound are left out, with one line that says so.
void transcriptput(tkind k, const char* c_text, int64_t l_at = -1);

// The monotonic clock now, nanoseconds, for an entry's stamp; takes no time of the call's.
int64_t transcriptnow();

// Writes what was kept; called where the call is not timing anything (between numbers, in the
// link's pause before a request). A failed write gives one warning a call; the call goes on.
void transcriptflush();
