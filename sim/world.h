// The simulated world: a seeded, deterministic model of everything outside the program (PC
// clock, serial line, Hayes modem, time unit, keyboard, console), in virtual time. It provides
// the serial kit, clock services and console of the program; a test runs the program, or one of
// its functions, inside a world and gets back a record of what happened.
#pragma once
#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "ground/clocksvc.h"
#include "ground/transcript.h"
#include "model_rxpath.h"

namespace sim {

// What the modem reports for one dial attempt. delayed, blacklisted, blacklist_full and error
// come at once, without a dial (the modem refuses it); ringing reports RINGING on the way to a
// connect; voice leaves the modem off hook in command mode until ATH or DTR low.
enum class dial {
  connect,
  busy,
  no_carrier,
  no_dialtone,
  no_answer,
  silence,
  connect1200,
  delayed,
  blacklisted,
  blacklist_full,
  ringing,
  voice,
  error
};

struct modemopts {
  bool present = true;                        // false: "AT" is never answered
  std::vector<dial> outcomes{dial::connect};  // one per dial attempt; the last one repeats
  double result_after_s = 8.0;                // dial string's CR to the result code
  // Non-empty: the words of a connect instead of its own ("CONNECT 2400/ARQ", or a numeric
  // code such as "10" when set to V0), framed as its other results.
  std::string connect_reply;
  // Before a connect, the reports a modem sends when asked to: the V.250 ones (+MCR, +MRR,
  // +ER, +DR) and those of W1 (CARRIER, PROTOCOL, COMPRESSION).
  bool reports = false;
};

// How the time unit lays out its 22-character time message.
enum class msgform { digit_first, cr_first };

// The faults of the time message, each a rewrite of the message before it is sent.
enum class faultkind {
  none,
  bad_layout,       // the CR after the first group becomes a blank (length kept)
  letter,           // the second group's first digit becomes 'X' (length kept)
  not_consecutive,  // the third group repeats the first (length kept)
  garbled,          // every character becomes 'x' (length kept)
  missing_cr,       // the CR after the first group is left out (21 characters)
};

// Which time messages get the fault: every one, or only the nth (the first is 1), or with
// `onward` the nth and every one after it. Counted per run, from the first time request.
struct timefault {
  faultkind kind = faultkind::none;
  int64_t nth = 0;  // 0: every time message
  bool onward = false;
};

// Which edge of the on-time marker character falls on its second: its start bit leaves the unit
// then (the usual convention of time codes), or its stop bit ends then.
enum class markeredge { start_bit, stop_bit };

struct unitopts {
  double clock_offset_s = 0.0;  // the unit's clock minus true time
  msgform form = msgform::digit_first;
  markeredge marker = markeredge::start_bit;
  double marker_advance_s = 0.0;  // the marker's edge falls this long before its second begins
  // The time message is sent unevenly: the characters before the marker leave this many
  // character times earlier than back to back (a pause before the marker); 0: back to back.
  int gap_before_marker = 0;
  std::string status = "G\r";   // bytes sent for each answered "S" CR
  int status_silences = 0;      // this many "S" requests go unanswered first
  double status_delay_s = 0.0;  // extra delay before the status reply
  bool echo = true;             // sends "$" back for "$"
  std::string date_reply;       // non-empty: sent (then CR) instead of its own YYMMDD
  bool date_silent = false;     // "D" is never answered
  bool time_silent = false;     // "T" is never answered
  timefault time_fault;         // rewrites time messages before they are sent
  double noise_cps = 0.0;       // a steady stream of noise characters towards the PC
  // The unit drops the line at this model second by itself, as a far end that goes away: the
  // modem then loses the carrier and reports NO CARRIER. Negative: only on "HU".
  double drops_line_at_s = -1.0;
};

// NIST's ACTS at the far end (sim/model_acts.h): a greeting and header, then one time line a
// second whose on-time marker is advanced by msADV so that it arrives on its second; markers the
// caller returns calibrate the advance (then "#" instead of "*").
struct actsopts {
  double clock_offset_s = 0.0;       // the service's clock minus true time (UTC)
  bool ignore_echo = false;          // returned markers are not used: always "*" at 45 ms
  double default_advance_ms = 45.0;  // the advance before the line is calibrated
  int echoes_to_calibrate = 3;       // consecutive returned markers before "#"
  // The service hangs up this many seconds after the line came up (the caller's modem then
  // says NO CARRIER). Negative: never.
  double hangup_after_s = -1.0;
  // Garbled time lines: every `garble_every`-th line (0: none), and the `garble_nth`-th line
  // (from 1; 0: none). A garbled line has its date and time made of '?'; its marker is kept.
  int64_t garble_every = 0;
  int64_t garble_nth = 0;
  int tt = 0;  // the daylight-saving code TT, 00 to 99
  // The leap-second notice L: 0 none; 1 a second added at the end of the month of the start
  // (sent as 23:59:60, L 0 from then on); 2 one deleted there (23:59:59 left out).
  int leap = 0;
  int dut1_tenths = 0;  // DUT1 in tenths of a second, -9 to 9
};

// A centre of the European telephone time code (sim/model_euro.h): one 80-character line a
// second, the Central European zone rules of sim/model_euro_format.h, its CR-LF change on the
// second less the advance W it states (marker "*"); no loop-back.
struct euroopts {
  double clock_offset_s = 0.0;  // the centre's clock minus true time (UTC)
  double advance_ms = 0.0;      // W: each line leaves this much early (0 to 999.9 ms)
  // A leap second at the end of the month of the start, announced on every line before it:
  // 0 none; 1 one inserted (sent as 23:59:60); 2 one left out (23:59:59 not sent).
  int leap = 0;
  int dut1_tenths = 0;  // DUT1 in tenths of a second, -9 to 9
  std::string text;     // the text part (13 characters, cut or padded)
  // Garbled lines (their UTC hour and minute made of '?'): every `garble_every`-th (0: none)
  // and the `garble_nth`-th (from 1; 0: none).
  int64_t garble_every = 0;
  int64_t garble_nth = 0;
  // The centre hangs up this many seconds after the line came up. Negative: never.
  double hangup_after_s = -1.0;
};

// Which service answers at the far end.
enum class service { unit, acts, euro };

enum class farend {
  modem,   // Hayes modem in command mode, time unit behind it once connected
  direct,  // time unit wired to the port (/D)
  script,  // only the scripted bytes below arrive; what is sent goes nowhere
};

struct options {
  uint64_t seed = 1;
  farend far = farend::modem;
  modemopts modem;
  service svc = service::unit;  // what answers behind the modem or on the wire
  unitopts unit;
  actsopts acts;
  euroopts euro;
  // The line's rate (10 bits a character) in both directions, the PC's port, the modems and the
  // far end alike. Until asiopen, and when baud_fixed, the line runs at `baud`; otherwise from
  // asiopen on at the rate asiopen asked for (the program's /R). Only timing follows the rate:
  // a port opened at another rate than a fixed line's is not garbled.
  int baud = 300;
  bool baud_fixed = false;
  double line_delay_ms = 20.0;  // one-way delay between the modems (or on the wire)
  double line_jitter_ms = 0.0;  // +- uniform, per character
  // Each way's own delay, towards the far end (up) and towards the PC (down); negative:
  // line_delay_ms. From delay_step_at_s on (negative: never) both take delay_step_ms more.
  double delay_up_ms = -1.0;
  double delay_down_ms = -1.0;
  double delay_step_ms = 0.0;
  double delay_step_at_s = -1.0;
  // How the PC's port hands received bytes to the kit (sim/model_rxpath.h): at once, or from a
  // FIFO or a USB adapter in bursts that share their moment; asiopen tunes it when it may.
  rxpathopts rx;
  double start_epoch = 1798000000.0;  // true time at the start, seconds since 1970 (naive local)
  double pc_error_s = 0.0;            // PC clock minus true time at the start
  double pc_drift_ppm = 0.0;          // positive: the PC runs fast
  // The correction of the PC's rate in force at the start (the kernel's frequency as the last
  // run left it), ppm: the PC runs at pc_drift_ppm less this. setclockrate changes it.
  double pc_correction_ppm = 0.0;
  // An NTP daemon that runs and owns the clock's frequency: setclockrate sets nothing ("": none).
  std::string rate_owner;
  int32_t local_offset_s = 0;  // localoffset(): the host's zone, local time minus UTC
  // A change of the host's zone (to or from summer time): once the PC's own clock reads UTC
  // instant zone_change_utc (seconds since 1970), its zone is local_offset_after_s and its
  // local reading jumps by the difference, as the host's local time does. Negative: none.
  double zone_change_utc = -1.0;
  int32_t local_offset_after_s = 0;
  // Steps of the PC clock by someone else (an NTP daemon stepping the host's clock): at these
  // virtual seconds the PC clock moves by so many seconds, with no write of the program.
  std::vector<std::pair<double, double>> clock_steps;
  int asiopen_result = 0;  // what asiopen returns (negative: refused)
  // The port's device goes away at this virtual second (a USB modem pulled out): from then on
  // nothing is received or sent, and asiline reports it. Negative: never.
  double device_gone_s = -1.0;
  // No one at the keyboard (standard input not a terminal): gfkbnone reports it. The scripted
  // keys still arrive.
  bool unattended = false;
  // From the n-th write of the PC clock on (1: the first), every write fails as on a full disk
  // or without the right to set the clock; 0: none fails.
  int clock_fails_from = 0;
  double call_cost_us = 3.0;  // virtual time taken by every platform call
  // The PC clock stands for the host's system clock (as ZAVTIME_CLOCK=system): clocksynced tells
  // the simulated kernel and returns 1. false: a clock like the file clock, which it leaves alone.
  bool system_clock = false;
  // The PC clock is kept beside the host's, as the file clock is: the host's own clock is true
  // time and the PC reads pc_error_s ahead of it at the start (pcahead), so that a sample for an
  // NTP daemon, which is the host's offset, must not carry the PC's error.
  bool pc_beside_host = false;
  // ntpopen fails, as with no NTP daemon's socket or segment to write to.
  bool feed_refused = false;
  // After this many samples the daemon takes no more (-1: it takes every one).
  int feed_lost_after = -1;
  // Bytes that arrive in the PC's receive buffer at these virtual seconds from the start
  // (in addition to what the far end sends; the only input with farend::script).
  std::vector<std::pair<double, std::string>> script;
  // true: each scripted string comes back to back at `baud` instead, its character k (from 1)
  // in the buffer at t + k character times (k/30 s at 300 baud).
  bool script_paced = false;
  // The program is stopped (SIGSTOP, then SIGCONT) at these virtual seconds for so many
  // seconds: time jumps over the stop at its first platform call after the start, and every
  // byte that waited in the buffer or arrived meanwhile is stamped at the stop's end, as the
  // real kit stamps the bytes that the read after the stop takes.
  std::vector<std::pair<double, double>> stops;
  // A console write that holds the program up, as a terminal stopped by Ctrl-S or a stalled
  // pipe would: the first write whose text holds console_stall_text takes console_stall_s of
  // virtual time. Empty: none.
  std::string console_stall_text;
  double console_stall_s = 0.0;
  // Keys that become available at these virtual seconds (27 Esc; 0x4800 an arrow key).
  std::vector<std::pair<double, int>> keys;
  // A terminating signal (SIGTERM) arrives at this virtual second: the exit guard runs as on the
  // real platform (DTR dropped once asidtr was called, then exit code 1). Negative: none.
  double signal_s = -1.0;
  // A run still going at this virtual second is stopped (record.limit_hit); 0: no limit.
  double limit_s = 3600.0;
  // The state folder at the start: each file's name and text (a run's record.state handed to
  // the next run stands for a restart). state_unusable: the folder cannot be used (statelock
  // fails, as on a missing folder without the right to make it).
  std::map<std::string, std::string> state;
  bool state_unusable = false;
  // The configuration file read when the command line names none ("": none, so that no test
  // reads the host's).
  std::string config_path;
  // The console is a terminal (the banner is shown); false: a pipe or a journal.
  bool console_terminal = true;
  // checkportdevice finds the port's device missing.
  bool device_missing = false;
};

struct clockwrite {
  enum kind_t { ticks, time, date } kind;
  double at_s;           // virtual seconds from the start
  uint32_t tickvalue;    // for ticks
  dostime t;             // for time
  dosdate d;             // for date
  bool refused = false;  // the service refused it and the clock was left as it was
  bool failed = false;   // the clock could not be written (options.clock_fails_from)
};

// A sample posted to the NTP daemon's feed: when (virtual seconds from the start), the system
// time given and the true time given (nanoseconds since 1970; the world's system clock is the
// simulated PC's).
struct feedsample {
  double at_s;
  int64_t system_ns;
  int64_t true_ns;
};

struct asisetvcall {
  int port, base, vector, picbase, irq;
};

struct asiopencall {
  int port, mode, rxsize, txsize, baud, parity, stopbits, databits, dtr, rts;
};

// A character that reached the PC's receive buffer (or was lost because 50 were waiting): when
// its stop bit ended, and the PC's tick count with fraction at that instant.
struct rxbyte {
  double at_s;
  double pcticks;
  char c;
  bool lost;
  double handed_s;  // when the port handed it to the kit (options.rx; at_s when at once)
};

// DTR set by the program (asidtr) or dropped by the exit guard, when it changed.
struct dtrchange {
  double at_s;
  bool on;
};

// One entry of the call's transcript: when it was made (virtual seconds from the start), its
// kind and its text as the platform got it.
struct transcriptentry {
  double at_s;
  tkind kind;
  std::string text;
};

struct record {
  uint64_t seed = 0;
  int exitcode = -1;
  std::string console;   // everything the program printed
  std::string errors;    // what the platform said on stderr, a line each
  std::string sent;      // every byte the program queued, in order, while the
                         // port's device was there
  std::string log;       // the call log: header and lines, as ZAVTIME_LOG gets them
  std::string device;    // the device that setportdevice named ("": none)
  int device_port = -1;  // and its port
  std::vector<std::pair<std::string, std::string>> paths;  // every setplatformpath call
  std::vector<clockwrite> writes;                          // every write of the PC clock and date
  std::vector<transcriptentry> transcript;  // every entry of the transcript, from its begin
  std::vector<double> transcript_flushes;   // when the transcript was written out (seconds)
  bool readonly = false;                    // clockreadonly() was called
  bool pc_utc = false;                      // clockutc() was called: the PC read and written in UTC
  bool synced = false;               // clocksynced() was called: the host marked synchronised
  double synced_accuracy_s = 0.0;    // the accuracy that the last clocksynced() gave
  int feed_opens = 0;                // ntpopen calls that opened the feed
  std::string feed_target;           // the target the last ntpopen was given
  std::vector<feedsample> samples;   // every sample posted to the feed
  bool feed_closed = false;          // ntpclose() was called after an ntpopen
  std::vector<asisetvcall> asisetv;  // every asisetv call
  std::vector<asiopencall> asiopen;  // every asiopen call
  int rx_lost = 0;                   // characters lost because 50 were waiting
  bool rx_tuned = false;             // asiopen set the receive path to its lowest latency
  std::vector<rxbyte> received;      // every character that arrived, in order
  bool limit_hit = false;            // stopped at options.limit_s (exitcode stays -1)
  double end_s = 0.0;                // virtual seconds from the start to the exit
  double connect_s = -1.0;           // when the modem reported the connection (-1: never)
  double drop_s = -1.0;              // when the line was dropped (-1: never)
  double true_error_s = 0.0;         // PC minus (far end's clock + l_advancesecs) at the exit;
                                     // for a far end on UTC, the PC's UTC reading minus its clock
  int baud = 300;                    // the line's rate at the exit
  std::vector<dtrchange> dtr;        // every change of DTR, in order (it is on from asiopen)
  bool offhook = false;              // the modem was dialling or connected at the exit
  double onhook_s = -1.0;            // when the PC's side last hung up (ATH or DTR; -1: never)
  std::map<std::string, std::string> state;  // the state folder at the exit
  double rate_ppm = 0.0;                     // the correction of the PC's rate at the exit
  int rate_sets = 0;                         // setclockrate calls that set it
};

// The serial kit of the world, with the real kit's codes (ground/serialkit.h): asiopen returns
// options.asiopen_result, refuses a port beyond COM4 or a rate other than 300, 1200, 2400, 4800
// and 9600 (asi_badargs) and a second open (asi_inuse), and otherwise sets the line's rate to the
// one asked for unless options.baud_fixed; asisetv refuses a port beyond COM4 (asi_badport) and
// an IRQ line outside 0..7 (asi_badirq; both record their calls). Unlike the real kit, the line
// calls also serve a port that was never opened, so that a test can run one phase alone. The
// carrier that asiwatchcd watches is the modem's being online (a direct line has none). The world
// has one line, whatever the port number. With c the character time (10 bits at the line's rate,
// 1/30 s at 300 baud), the PC sends one character per c: a byte queued at t reaches the modem at t
// + c (later behind earlier bytes); the modem is local (character time only); modem to far end, or
// the wire in direct mode, adds line_delay_ms +- line_jitter_ms each way. A reply of n characters
// that the far end starts at t is in the PC's buffer complete at t + n c (plus the line delay from
// the far end). Time: delay(ms) advances exactly ms; every other platform call costs call_cost_us
// (rounded to whole microseconds). A received NUL reads as 0. The monotonic clock (monotonicns) is
// virtual time from 0; a byte's stamp (asigetcstamp) is the moment its stop bit ended, or with
// options.rx the moment the port handed it over with its burst (never earlier); asiwaitc and
// sleepuntil jump virtual time (to the next arrival or their deadline, rounded up to the
// microsecond). asidtr sets the modem's DTR (each change in record.dtr; low hangs the modem up);
// once it was called, the exit (_asiexit, options.signal_s) drops DTR as the real kit's does.

// Runs the whole program with these arguments (args[0] is the program's name).
record run(const options& o, const std::vector<std::string>& args);

// Runs body inside a fresh world (for tests of single functions). The settings are reset and
// then set by parse() on `args` first when args is not empty; the record ends when body returns
// or the program exits (exitcode -1 when body returned).
record runfn(const options& o, const std::function<void()>& body,
             const std::vector<std::string>& args = {});

// Inside a body: the virtual seconds since the start, and the PC's true time of day in ticks
// with fraction (what the tick count would read, unfloored).
double now_s();
double pcticks_exact();

}  // namespace sim
