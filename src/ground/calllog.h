// The call log: one line for every call that opened the port, written when it ends, and one
// before it for each number given up for the next (/F).
// Whitespace-separated columns under a header line, so that it reads by eye and plots:
//  Date       Time     Number               Delay(s)   Corr(s) Passes  Error(s) End       Dur(s)
//  Exit Service Port
// the UTC date and time of the end, the number dialled ("direct" with /D), the loop delay,
// the initial correction (positive: the clock was moved forward), the good passes of the
// convergence loop, the error measured after the last write of the clock (positive: the PC
// fast; the median of the passes in a measurement, /Q or /N), how the call ended, the call
// duration as reported, the exit code ("-" for a number given up), the time service (/U) and the
// path of the port's device (COM1 .. COM4 as the platform names them, or /C's path). A
// value not known in a call is
// "-".
#pragma once
#include <cstddef>

#include "ground/callstate.h"

// How a phase of a call left it: go on, or a word of the log's End column.
enum class callend {
  goon,       // the call goes on to its next phase
  accuracy,   // the required accuracy reached (also at the first reading: no pass then)
  timeout,    // the convergence loop timed out after a good pass
  hungup,     // the service hung up by itself after a good pass
  esc,        // Esc pressed in the convergence loop or while waiting for midnight
  nostatus,   // no good status reply
  nodelay,    // the loop-delay measurement failed
  nodate,     // no date reply
  notime,     // no valid time message in the initial setting
  midnight,   // too close before midnight with /A
  clockfail,  // the PC clock could not be written
  linegone,   // the device or the carrier went away
  nopass,     // unattended (or measuring), the loop timed out without one good pass
  measured,   // a measurement (/Q, /N) whose median error is within the required accuracy
  beyond,     // a measurement whose median error is beyond it
  nofeed,     // a feed (/N) that gave the NTP daemon no sample
  // ends before the connection
  noport,      // the port could not be set up or opened
  nomodem,     // the modem did not answer "AT"
  busy,        // the line was busy at every attempt
  nocarrier,   // the modem reported NO CARRIER
  nodialtone,  // the modem reported no dial tone
  noanswer,    // the modem reported NO ANSWER
  noconnect,   // no result from the modem within the dial's time-out
  lowrate,     // the modem connected below the service's lowest rate
  barred,      // the modem refused the number: DELAYED, BLACKLISTED or BLACKLIST FULL
  voice,       // a person or a voice machine answered (VOICE)
  refused,     // the modem answered the dial with ERROR
  held,        // the redial record held every number back: nothing was dialled
};

// What a phase returns to the driver: go on, or end the call with `how` and exit code `code`.
struct callresult {
  callend how = callend::goon;
  int code = 0;
  bool ends() const { return how != callend::goon; }
};
constexpr callresult goon{};

// The word for `e` in the log's End column.
const char* endword(callend e);

// What the reason line of a failed call says for `e`, e.g. "the line was busy at every try".
const char* endreason(callend e);

// Writes the line of this call: what cs knows, how it ended (the end word and the exit code), the
// duration reported (seconds; negative: none, before the connection) and the error measured
// after the last write of the clock (seconds, positive: the PC fast; NaN when none was). A
// number given up for the next (i_last 0) has no exit code: its Exit is "-".
void logcall(const callstate& cs, callresult r, float f_duration, double d_error, int i_last = 1);

// Provided by the platform:

// Appends `line` (one line with its newline) to the call log in one write, starting a new log
// with `header`. Nothing when no log is asked for; a log that cannot be written gives one
// warning on stderr and the call goes on.
void logappend(const char* header, const char* line);

// The UTC date and time now, "YYYY-MM-DD HH:MM:SS", into c_buf (at least 20 characters).
void logstamp(char* c_buf, size_t u_size);
