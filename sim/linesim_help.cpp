// The line simulator's --help text.
#include "linesim_options.h"

namespace linesim {

std::string help_text() {
  return R"(zavline - a simulated telephone line to a time service, served in real time on a
pseudo-terminal: a Hayes modem, the line's delay, and behind it the time unit, NIST's ACTS or
a centre of the European telephone time code (or the service wired straight to the port with
--direct).

Usage:
  zavline [options] -- command [args...]
      Runs the command with ZAVTIME_COM<port> set to the line's terminal and ZAVTIME_CLOCK set
      to a file-backed PC clock that starts --pc-error seconds off, and ZAVTIME_STATEDIR, when
      it is not set, to a temporary folder (removed at the end). When the command ends,
      prints the call's duration and the PC's true error, and exits with the command's code
      (128 + n when a signal n ended it).
  zavline [options]
      Serves the line until interrupted; prints the terminal's path on stdout and the variables
      to set on stderr.

Example:
  zavline --delay 120 --pc-error -42.5 -- build/zavtime 0123456789

Modem and dialling:
  --dial LIST          outcome of each dial attempt, the last one repeating: connect, busy,
                       no-carrier, no-dialtone, no-answer, silence, connect1200; the modem
                       refusing the number at once: delayed, blacklisted, blacklist-full,
                       error; ringing (RINGING every 3 s, then a connect); voice (VOICE, the
                       modem off hook until ATH or DTR low) (default connect; e.g. busy,connect)
  --dial-time S        seconds from the dial command to its result (default 8)
  --no-modem           no modem on the port: "AT" is never answered
  --reports            before a connect, the V.250 reports (+MCR: +MRR: +ER: +DR:) and the
                       W1 lines (CARRIER, PROTOCOL, COMPRESSION)
  --direct             no modem: the service is wired to the port (zavtime /D)

Service:
  --service unit|acts|euro
                       what answers: the time unit (default), or NIST's ACTS: its greeting
                       and header, then one line a second whose marker (* or #) arrives on
                       its second; returned markers calibrate its advance; or a centre of
                       the European telephone time code (zavtime /Ueuro): one 80-character
                       line a second, its CR-LF change on its second less the advance W

Line:
  --baud N             the line's rate, 10 bits a character: 300, 1200, 2400, 4800 or 9600
                       (default 300 for the unit, 1200 for ACTS and euro); a plain connect
                       reports it
  --delay MS           one-way delay between the modems or on the wire (default 20)
  --jitter MS          +- uniform jitter per character (default 0)
  --noise CPS          noise characters a second towards the PC while the line is up (default 0)
  --delay-up MS        the delay towards the far end only (default: --delay)
  --delay-down MS      the delay towards the PC only (default: --delay)
  --delay-step MS@S    both ways take MS milliseconds more (less when negative) from second S
                       of the line on, as when a call's route changes (default none)

PC's port (default: each byte handed over as it arrives, as a pseudo-terminal does):
  --rx-fifo N          a 16550 UART whose receive FIFO hands bytes over at N bytes (1, 4, 8,
                       14) or 4 character times after the last one; the bytes are held back
                       and written to the terminal together
  --usb-timer MS       a USB-serial adapter that hands bytes over every MS ms (1 to 255) or
                       at a full 62-byte packet
  --rx-tunable         the port's knob may be set: the command finds the FIFO's rx_trig_bytes
                       or the adapter's latency_timer in a sysfs tree (ZAVTIME_SYSFS), and a 1
                       written there takes effect; without it the command finds no knob

Time unit:
  --unit-offset S      the far end's clock (unit, ACTS or euro) minus true time, seconds
                       (default 0)
  --form digit|cr      layout of the time message: digits first, or CR first (default digit)
  --marker start|stop  which edge of the on-time marker falls on its second: its start bit
                       leaves then (default), or its stop bit ends then (zavtime /M33)
  --marker-advance S   the marker's edge falls this long before its second (default 0)
  --status TEXT        the status reply, sent with a CR (default G; zavtime accepts G or P)
  --status-silences N  the first N status requests go unanswered (default 0)
  --status-delay S     extra seconds before each status reply (default 0)
  --no-echo            the loop-delay echo never comes back
  --date TEXT          reply TEXT to the date request instead of the unit's YYMMDD
  --silent-date        the date request is never answered
  --silent-time        the time request is never answered
  --fault NAME[:N]     garble every time message, or only the N-th: bad-layout (a CR
                       missing), letter (a letter in a time group), not-consecutive;
                       ACTS and euro: garbled:N (the N-th line's date and time made of ?),
                       garbled-every:N (every N-th line)

ACTS:
  --acts-ignore-echo   returned markers are ignored: always * at the 45 ms advance
  --hangup-after S     the service hangs up S seconds after the connection (default never)
  --tt N               the daylight-saving code TT, 0 to 99 (default 0)
  --leap N             the leap-second notice L: 0, 1 (one added), 2 (one deleted) (default 0);
                       the month's end then has 23:59:60, or no 23:59:59
  --dut1 S             DUT1, -0.9 to 0.9 seconds (default 0)

European time code (--service euro):
  --euro-advance MS    the advance W the centre applies and states: each line's CR-LF change
                       falls this long before its second, 0 to 999.9 ms (default 0)
  --euro-text TEXT     the line's text part (13 characters, cut or padded; default blanks)
  --unit-offset, --hangup-after, --leap, --dut1 and the faults garbled:N and garbled-every:N
  serve it too; its leap-second notice is on every line before the month's end

PC and run:
  --pc-error S         PC clock minus true time at the start, seconds (default: random,
                       5 to 180 s either way, from the seed)
  --seed N             seeds the jitter, the noise and the random PC error (default: random;
                       printed, so a run can be repeated)
  --clock-file PATH    the PC clock's offset file (default: a temporary file, removed at the end)
  --port N             the COM port (1 to 4) that the command finds the line on (default 1)
  --trace PATH         log every byte on the line to PATH, one a line: seconds since the
                       start, "pc" (sent by the PC) or "to-pc", and the byte
  --vanish WHEN        close the line's terminal under the command, as a modem pulled out:
                       time:N half-way through the reply to the N-th time request,
                       after-time:N once that reply has been sent whole
  -h, --help           this text

At the end zavline prints, on stderr, lines beginning "zavline:": the call's duration from the
modem's CONNECT to the line drop (direct: from the first byte the PC sent to the command's end),
the PC's true error = the clock file's offset minus the far end's offset, less any time-zone
advance given to the command as /+h[:mm] or /-h[:mm] (positive means the PC is fast), and the
processor time the command used against the time it ran.

Exit codes: the command's; 2 for bad usage; 1 when the line cannot be set up.
)";
}

}  // namespace linesim
