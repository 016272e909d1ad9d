// The command line: every option in its spellings, in a table of accepted command lines, and
// the refusals with their lines on stderr and exit codes, run as whole programs; the help text,
// the version and the banner.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "driver/settingsnap.h"
#include "world.h"

namespace {

using support::snapshot;

// One accepted command line with the settings it must give.
struct acceptcase {
  std::vector<std::string> args;  // after the program's name
  // Called on a snapshot holding the defaults, so a case writes down only what its options change.
  // A plain function pointer is enough because the lambdas capture nothing.
  void (*expect)(snapshot&);      // changes from the defaults (number "0123")
};

// Ports are counted from 0 in the settings, so /C2 gives port 1. A later /C1 also drops a device
// given before it, while a later --device leaves the port number alone. Offsets become seconds:
// /-1:30 is -(3600 + 1800) = -5400 and /+19:59 is 68400 + 3540 = 71940, the largest accepted.
// Milliseconds become seconds too, so /E30 is 0.03. A service brings its own speed unless /R is
// given, even before it: /R9600 /Uacts stays at 9600.
const acceptcase acceptcases[] = {
    {{"0123"}, [](snapshot&) {}},
    // the port: a digit 1 to 4, or a device's path; the last one counts
    {{"/C2", "0123"}, [](snapshot& s) { s.port = 1; }},
    {{"/c2", "0123"}, [](snapshot& s) { s.port = 1; }},
    {{"/C4", "0123"}, [](snapshot& s) { s.port = 3; }},
    {{"/C3", "/C2", "0123"}, [](snapshot& s) { s.port = 1; }},
    {{"/C/dev/ttyACM0", "0123"}, [](snapshot& s) { s.device = "/dev/ttyACM0"; }},
    {{"--device", "/dev/ttyUSB1", "0123"}, [](snapshot& s) { s.device = "/dev/ttyUSB1"; }},
    {{"--device=/dev/zavmodem", "0123"}, [](snapshot& s) { s.device = "/dev/zavmodem"; }},
    {{"/C2", "--device", "./ttyS9", "0123"}, [](snapshot& s) { s.port = 1, s.device = "./ttyS9"; }},
    {{"--device=/dev/zavmodem", "/C1", "0123"}, [](snapshot&) {}},
    // the value keeps its case
    {{"/patz", "0123"}, [](snapshot& s) { s.prefix = "atz"; }},
    {{"/P", "0123"}, [](snapshot& s) { s.prefix = ""; }},
    {{"/PATV0E1Q0DT", "0123"}, [](snapshot& s) { s.prefix = "ATV0E1Q0DT"; }},
    // flags, with whatever follows their letter ignored
    {{"/S", "0123"}, [](snapshot& s) { s.verbose = 0; }},
    {{"/short", "/Bx", "/a", "0123"},
     [](snapshot& s) { s.verbose = 0, s.biostime = 1, s.dontwait = 1; }},
    {{"/D"}, [](snapshot& s) { s.number = "", s.direct = 1; }},
    // time-zone offset
    {{"/+2", "0123"}, [](snapshot& s) { s.advancesecs = 7200; }},
    {{"/-1:30", "0123"}, [](snapshot& s) { s.advancesecs = -5400; }},
    {{"/+19:59", "0123"}, [](snapshot& s) { s.advancesecs = 71940; }},
    {{"/-19:59", "0123"}, [](snapshot& s) { s.advancesecs = -71940; }},
    {{"/+000000001:000000005", "0123"}, [](snapshot& s) { s.advancesecs = 3900; }},
    {{"/+5", "/-1", "0123"}, [](snapshot& s) { s.advancesecs = -3600; }},
    // accuracy in milliseconds, in both spellings
    {{"/E30", "0123"}, [](snapshot& s) { s.tolerance = 0.03; }},
    {{"/E0", "0123"}, [](snapshot& s) { s.tolerance = 0.0; }},
    {{"--accuracy", "30", "0123"}, [](snapshot& s) { s.tolerance = 0.03; }},
    {{"--accuracy=5", "/E30", "0123"}, [](snapshot& s) { s.tolerance = 0.03; }},
    // loop time-out, in both spellings
    {{"/T 25", "0123"}, [](snapshot& s) { s.timeout = 25; }},
    {{"/T0", "0123"}, [](snapshot& s) { s.timeout = 0; }},
    {{"--timeout", "25", "0123"}, [](snapshot& s) { s.timeout = 25; }},
    {{"/T25", "--timeout=70", "0123"}, [](snapshot& s) { s.timeout = 70; }},
    // interrupt line
    {{"/I5", "0123"}, [](snapshot& s) { s.hwirq = 5, s.specialirq = 1; }},
    {{"/I0", "0123"}, [](snapshot& s) { s.specialirq = 1; }},
    {{"/I-3", "0123"}, [](snapshot& s) { s.hwirq = -3, s.specialirq = 1; }},
    // seconds before midnight
    {{"/W0", "0123"}, [](snapshot& s) { s.beforemidnight = 0; }},
    {{"/W43199", "0123"}, [](snapshot& s) { s.beforemidnight = 43199; }},
    // marker advance in milliseconds; the last one counts; fine with /D
    {{"/M33", "0123"}, [](snapshot& s) { s.markeradvance = 0.033; }},
    {{"/m-12", "0123"}, [](snapshot& s) { s.markeradvance = -0.012; }},
    {{"/M2000", "/M-2000", "0123"}, [](snapshot& s) { s.markeradvance = -2.0; }},
    {{"/M 7", "0123"}, [](snapshot& s) { s.markeradvance = 0.007; }},
    {{"/D", "/M33"}, [](snapshot& s) { s.number = "", s.direct = 1, s.markeradvance = 0.033; }},
    // measuring: /Q or --measure; /N or --feed feeds a shared-memory unit or a socket (path as
    // typed) and measures; the last one counts
    {{"/q", "0123"}, [](snapshot& s) { s.measureonly = 1; }},
    {{"/Qx", "0123"}, [](snapshot& s) { s.measureonly = 1; }},
    {{"--measure", "0123"}, [](snapshot& s) { s.measureonly = 1; }},
    {{"/N", "0123"}, [](snapshot& s) { s.measureonly = 1, s.ntpfeed = 1; }},
    {{"/n3", "0123"}, [](snapshot& s) { s.measureonly = 1, s.ntpfeed = 1, s.ntptarget = "3"; }},
    {{"--feed", "2", "0123"},
     [](snapshot& s) { s.measureonly = 1, s.ntpfeed = 1, s.ntptarget = "2"; }},
    {{"--feed=/run/chrony.zav.sock", "0123"},
     [](snapshot& s) { s.measureonly = 1, s.ntpfeed = 1, s.ntptarget = "/run/chrony.zav.sock"; }},
    {{"/D", "/N/run/Chrony.ZAV.sock"},
     [](snapshot& s) {
       // With /D no telephone number is needed, so the number expected here is empty and not the
       // default one.
       s.number = "", s.direct = 1, s.measureonly = 1, s.ntpfeed = 1;
       // The option's letter may be in either case, but the path behind it must come through
       // unchanged, since file names on Linux differ by case.
       s.ntptarget = "/run/Chrony.ZAV.sock";
     }},
    {{"/N1", "/N2", "0123"},
     [](snapshot& s) { s.measureonly = 1, s.ntpfeed = 1, s.ntptarget = "2"; }},
    {{"/N/" + std::string(106, 'a'), "0123"},
     [](snapshot& s) {
       // The slash and 106 letters make 107 characters, the longest target accepted; the table of
       // refusals has the case with 108.
       s.measureonly = 1, s.ntpfeed = 1, s.ntptarget = "/" + std::string(106, 'a');
     }},
    // the service, the port's speed, fallback numbers in their order, in both spellings
    {{"/Uunit", "/R1200", "0123"}, [](snapshot& s) { s.baud = 1200; }},
    {{"/r9600", "0123"}, [](snapshot& s) { s.baud = 9600; }},
    {{"/Uacts", "0123"}, [](snapshot& s) { s.service = "acts", s.baud = 1200; }},
    {{"--service", "acts", "0123"}, [](snapshot& s) { s.service = "acts", s.baud = 1200; }},
    {{"--service=euro", "0123"}, [](snapshot& s) { s.service = "euro", s.baud = 1200; }},
    {{"/R9600", "/Uacts", "0123"}, [](snapshot& s) { s.service = "acts", s.baud = 9600; }},
    {{"/Uacts", "/Uunit", "/+1", "0123"}, [](snapshot& s) { s.advancesecs = 3600; }},
    {{"/F555", "/f666", "0123"},
     [](snapshot& s) {
       // Each /F adds to the list, in contrast to /C or /T, where a later one replaces the
       // earlier. The order matters, as it is the order of the command line.
       s.fallbacks = {"555", "666"};
     }},
    {{"--fallback", "555", "/F666", "--fallback=777", "0123"},
     [](snapshot& s) {
       // The long and the short spelling fill one list, so mixing them keeps the order in which
       // they were typed.
       s.fallbacks = {"555", "666", "777"};
     }},
    // the number: a word, or --number; the last one counts, 31 characters fit; an empty
    // argument is none
    {{"111", "0123"}, [](snapshot&) {}},
    {{"--number", "0123"}, [](snapshot&) {}},
    {{"--number=555", "0123"}, [](snapshot&) {}},
    {{"0123", "--number=555"}, [](snapshot& s) { s.number = "555"; }},
    {{"", "0123"}, [](snapshot&) {}},
    {{std::string(31, '9')}, [](snapshot& s) { s.number = std::string(31, '9'); }},
    {{"/P" + std::string(31, 'A'), "0123"}, [](snapshot& s) { s.prefix = std::string(31, 'A'); }},
};

TEST(Parse, AcceptedCommandLinesGiveTheirSettings) {
  for (const acceptcase& c : acceptcases) {
    // Every case gets fresh options and a fresh record, so nothing set by one command line can
    // reach the next.
    sim::options o;
    sim::record r;
    // The settings come back as the result, while the record is filled for the checks of the exit
    // code and stderr below.
    const snapshot got = support::settingsof(o, c.args, r);
    SCOPED_TRACE("command line " + support::shownargs(c.args) + " seed " + std::to_string(o.seed));
    snapshot want;
    // The case's changes go on top of the defaults and the whole snapshots are compared. An option
    // that also disturbs a setting it has no business with therefore fails, though the case never
    // names that setting.
    c.expect(want);
    // An accepted line leaves -1 here, which is neither the 1 of a refusal nor the 0 of the help.
    // If a line is refused by mistake, its message is printed with the failure.
    EXPECT_EQ(r.exitcode, -1) << r.errors;
    EXPECT_EQ(got, want);
    // An accepted line must also draw no warning, even where a later option overrides an earlier
    // one.
    EXPECT_EQ(r.errors, "");
  }
}

// Refusals, run as whole programs: one line on stderr naming the word and why, exit code 1,
// nothing printed, sent or opened.
struct refusecase {
  // Without the program's name, which the test puts in front.
  std::vector<std::string> args;
  // Compared in full, so a change of wording in the program has to be made here as well.
  std::string message;  // the line on stderr after "zavtime: ", without its newline
};

// This text starts with no word from the command line because what is wrong is that something is
// absent. An empty argument counts as none, so a lone "" ends here too.
const std::string no_number =
    "no number has been specified: give a telephone number, or /D for a time unit wired to the "
    "port";
// Used for words that begin with a slash or with two dashes, including a bare "/" and a bare "--".
const std::string unknown = ": unknown option (zavtime --help lists them)";
// Words with a single dash get the longer text, because "-0123" may be meant as a number and the
// user should learn why it is not dialled.
const std::string unknown_dash =
    ": unknown option (zavtime --help lists them; a number never begins with -)";
// Builds the line for values given with a capital /M. The program repeats the letter as it was
// typed, so the case with a small /m writes its message out in full.
std::string marker_range(const std::string& value) {
  return "/M" + value + ": must be a whole number of milliseconds, -2000 to 2000";
}
// Exactly one digit from 1 to 4 is a port, so /C12 is refused and not read as port 1 with
// something after it.
const std::string bad_port = ": must be a port 1 to 4 (COM1 to COM4) or a device's path";
// Only for text of the wrong shape. An offset of 20 hours or more, minutes of 60 or more and a
// part longer than 9 characters each have a message of their own in the table.
const std::string bad_zone = ": must be hours or hours:minutes (e.g. 2 or 1:30)";
// Zero is in range: /T0 stands among the accepted lines, while /T-3 and a bare /T are refused.
const std::string bad_seconds = ": must be a whole number of seconds, 0 or more";
// Fractions are refused and not rounded, as --accuracy=0.5 shows; 0 itself is accepted.
const std::string bad_ms = ": must be a whole number of milliseconds, 0 or more";
// The text names only an upper limit, and a negative line such as /I-3 is among the accepted
// cases. The refusals that use it are for values that are no whole number.
const std::string bad_irq = ": must be a whole number (the interrupt line, at most 7)";
// The limit is one second short of twelve hours: 12 * 3600 - 1 = 43199.
const std::string bad_midnight = ": must be 0 to 43199 seconds";

// Many cases sit one step outside a limit whose last good value is in the accepted table: /W43200
// against /W43199, 32 characters against 31. /W65551 would turn into 15, the default, if it were
// cut to 16 bits. A bad value after a good one, as in /T25 /Tx, must be refused and not fall back
// to the first. In the dial string cases the prefix has 10 + 21 = 31 characters and the number 17;
// each is within its own limit, and only the sum of 48 is too long.
const refusecase refusecases[] = {
    {{"/S"}, no_number},
    {{"/S", "/T20"}, no_number},
    {{""}, no_number},
    // letters and words that are no option, never ignored nor dialled
    {{"/X5", "0123"}, "/X5" + unknown},
    {{"/Z", "0123"}, "/Z" + unknown},
    {{"/", "0123"}, "/" + unknown},
    {{"-v", "0123"}, "-v" + unknown_dash},
    {{"-0123"}, "-0123" + unknown_dash},
    {{"0123", "-"}, "-" + unknown_dash},
    {{"--port=/dev/ttyS0", "0123"}, "--port=/dev/ttyS0" + unknown},
    {{"--dev=/dev/ttyS0", "0123"}, "--dev=/dev/ttyS0" + unknown},
    {{"--", "0123"}, "--" + unknown},
    // long options: a value where one is wanted, none after a flag
    {{"0123", "--timeout"}, "--timeout: needs a value"},
    {{"--measure=yes", "0123"}, "--measure=yes: takes no value"},
    {{"--check=1", "0123"}, "--check=1: takes no value"},
    {{"--timeout", "abc", "0123"}, "--timeout abc" + bad_seconds},
    {{"--accuracy=0.5", "0123"}, "--accuracy=0.5" + bad_ms},
    {{"--number", "-5"}, "--number -5: a telephone number never begins with \"-\""},
    {{"--number="}, "--number=: must be a telephone number, not empty"},
    {{"--fallback", "-5", "0123"}, "--fallback -5: a telephone number never begins with \"-\""},
    {{"--device", "ttyS0", "0123"}, "--device ttyS0: must be a device's path, e.g. /dev/ttyS0"},
    {{"--device=", "0123"}, "--device=: must be a device's path, e.g. /dev/ttyS0"},
    {{"--service", "atomic", "0123"},
     "--service atomic: must be a known time service: unit, acts, euro"},
    {{"--feed=7", "0123"}, "--feed=7: must be a shared-memory unit 0 to 3"},
    {{"--config=", "0123"}, "--config=: must be the configuration file's path"},
    // the port
    {{"/C5", "0123"}, "/C5" + bad_port},
    {{"/C9", "0123"}, "/C9" + bad_port},
    {{"/cA", "0123"}, "/cA" + bad_port},
    {{"/S", "/C5"}, "/C5" + bad_port},
    {{"/C0", "0123"}, "/C0" + bad_port},
    {{"/C", "0123"}, "/C" + bad_port},
    {{"/C!", "0123"}, "/C!" + bad_port},
    {{"/C12", "0123"}, "/C12" + bad_port},
    // time-zone offsets: hours, or hours:minutes below 60, nothing else
    {{"/+20", "0123"}, "/+20: time advance too large (20 hours; less than 20)"},
    {{"/-20:00", "0123"}, "/-20:00: time advance too large (20 hours; less than 20)"},
    {{"/+999999999", "0123"},
     "/+999999999: time advance too large (999999999 hours; less than 20)"},
    {{"/+0000000001", "0123"}, "/+0000000001: has a part longer than 9 characters"},
    {{"/+1:0000000030", "0123"}, "/+1:0000000030: has a part longer than 9 characters"},
    {{"/+1:75", "0123"}, "/+1:75: minutes must be below 60"},
    {{"/+:30", "0123"}, "/+:30" + bad_zone},
    {{"/+x", "0123"}, "/+x" + bad_zone},
    {{"/+", "0123"}, "/+" + bad_zone},
    {{"/+1:x", "0123"}, "/+1:x" + bad_zone},
    {{"/+1:", "0123"}, "/+1:" + bad_zone},
    {{"/-1.5", "0123"}, "/-1.5" + bad_zone},
    // numbers: whole, in range, nothing after them
    {{"/W43200", "0123"}, "/W43200" + bad_midnight},
    {{"/W65551", "0123"}, "/W65551" + bad_midnight},
    {{"/W-1", "0123"}, "/W-1" + bad_midnight},
    {{"/W40", "/Wx", "0123"}, "/Wx" + bad_midnight},
    {{"/W40", "/W", "0123"}, "/W" + bad_midnight},
    {{"/M", "0123"}, marker_range("")},
    {{"/Mx", "0123"}, marker_range("x")},
    {{"/M2001", "0123"}, marker_range("2001")},
    {{"/M-2001", "0123"}, marker_range("-2001")},
    {{"/M99999999999", "0123"}, marker_range("99999999999")},
    {{"/D", "/Mfast"}, marker_range("fast")},
    {{"/M33.9", "0123"}, marker_range("33.9")},
    {{"/M1e3", "0123"}, marker_range("1e3")},
    {{"/M0x10", "0123"}, marker_range("0x10")},
    {{"/m-12ms", "0123"}, "/m-12ms: must be a whole number of milliseconds, -2000 to 2000"},
    {{"/Tabc", "0123"}, "/Tabc" + bad_seconds},
    {{"/T25s", "0123"}, "/T25s" + bad_seconds},
    {{"/T25", "/Tx", "0123"}, "/Tx" + bad_seconds},
    {{"/T-3", "0123"}, "/T-3" + bad_seconds},
    {{"/T25", "/T", "0123"}, "/T" + bad_seconds},
    {{"/E-20", "0123"}, "/E-20" + bad_ms},
    {{"/E30", "/E", "0123"}, "/E" + bad_ms},
    {{"/E30", "/Ex", "0123"}, "/Ex" + bad_ms},
    {{"/Ix", "0123"}, "/Ix" + bad_irq},
    {{"/I", "0123"}, "/I" + bad_irq},
    {{"/I5", "/I4x", "0123"}, "/I4x" + bad_irq},
    // /N: a unit 0 to 3 or a socket's path
    {{"/N12", "0123"}, "/N12: must be a shared-memory unit 0 to 3 or a socket's path with a /"},
    {{"/N1.5", "0123"}, "/N1.5: must be a shared-memory unit 0 to 3 or a socket's path with a /"},
    {{"/N4", "0123"}, "/N4: must be a shared-memory unit 0 to 3"},
    {{"/D", "/N" + std::string(108, 'a')},
     "/N" + std::string(108, 'a') + ": too long (108 characters, at most 107)"},
    // the service and the port's speed
    {{"/Uatomic", "0123"}, "/Uatomic: must be a known time service: unit, acts, euro"},
    {{"/Uacts", "/R300", "0123"},
     "the acts service needs 1200 baud or more: its code at lower speeds is another format"},
    // ACTS sends UTC: the local time is the host's, never a zone of the command line
    {{"/Uacts", "/+1", "0123"},
     "the acts service sends UTC: the local time comes from the host's time zone, not /+ or /-"},
    {{"/-2:30", "/D", "/uacts"},
     "the acts service sends UTC: the local time comes from the host's time zone, not /+ or /-"},
    {{"/R1200.5", "0123"}, "/R1200.5: must be 300, 1200, 2400, 4800 or 9600 baud"},
    {{"/R600", "0123"}, "/R600: must be 300, 1200, 2400, 4800 or 9600 baud"},
    // fallback numbers: limits as for the number
    {{"/F", "0123"}, "/F: must be a telephone number, not empty"},
    {{"/F" + std::string(32, '9'), "0123"},
     "/F" + std::string(32, '9') + ": too long (32 characters, at most 31)"},
    {{"/F12\r3", "0123"}, "/F12\\x0D3: holds a control character (code 13)"},
    {{"/PATV1E0Q0DT" + std::string(21, '0'), "/F" + std::string(17, '9'), "0123"},
     "ATV1E0Q0DT" + std::string(21, '0') + std::string(17, '9') +
         ": dial string too long (48 characters, at most 47)"},
    {{"/F1", "/F2", "/F3", "/F4", "/F5", "/F6", "/F7", "/F8", "/F9", "0123"},
     "/F9: too many fallback numbers (at most 8)"},
    {{std::string(32, '9')},
     std::string(32, '9') + ": telephone number too long (32 characters, at most 31)"},
    {{"/P" + std::string(32, 'A'), "0123"},
     "/P" + std::string(32, 'A') + ": too long (32 characters, at most 31)"},
    {{"/PATV1E0Q0DT" + std::string(21, '0'), std::string(17, '9')},
     "ATV1E0Q0DT" + std::string(21, '0') + std::string(17, '9') +
         ": dial string too long (48 characters, at most 47)"},
    // A control character would split the dial string into two modem commands, or worse; the
    // line on stderr shows it escaped.
    {{"0123\rATH"}, "0123\\x0DATH: telephone number holds a control character (code 13)"},
    {{"/PATDT\r", "0123"}, "/PATDT\\x0D: holds a control character (code 13)"},
    {{"/PAT\tDT", "0123"}, "/PAT\\x09DT: holds a control character (code 9)"},
    {{"0123\x7F"}, "0123\\x7F: telephone number holds a control character (code 127)"},
    {{"/D", "\x1B"}, "\\x1B: telephone number holds a control character (code 27)"},
    // Sent cut to 7 bits, 141 (octal 215) reaches the modem as CR.
    {{"0123\215ATH"}, "0123\\x8DATH: telephone number holds a control character (code 141)"},
    // the first refusal is the one said
    {{"/Tx", "/X5", "0123"}, "/Tx" + bad_seconds},
};

TEST(Parse, RefusedCommandLinesEndBeforeThePortIsOpened) {
  for (const refusecase& c : refusecases) {
    // The whole program expects its own name as the first word, so it goes in front of the case's
    // arguments.
    std::vector<std::string> args{"zavtime"};
    args.insert(args.end(), c.args.begin(), c.args.end());
    sim::options o;
    sim::record r = sim::run(o, args);
    SCOPED_TRACE("command line " + support::shownargs(c.args) + " seed " + std::to_string(o.seed));
    EXPECT_EQ(r.exitcode, 1);
    // Equality with the prefix and one newline proves that exactly one line was written; a second
    // complaint about a later word would fail here.
    EXPECT_EQ(r.errors, "zavtime: " + c.message + "\n");
    EXPECT_EQ(r.console, "");  // not even the banner
    EXPECT_EQ(r.sent, "");
    // An empty record of sent bytes would not show a port that was opened and left silent, so
    // these two lists are checked as well.
    EXPECT_TRUE(r.asisetv.empty());
    EXPECT_TRUE(r.asiopen.empty());
  }
}

// The end of the banner's last line. It does not occur in the help text, so what follows its first
// appearance on the console is exactly the help.
const std::string banner_end = " 48p/min. at all other times \n";

// Compared character by character, with the double blanks and the blank before most line ends. Any
// change to an option's help line or its printed default must be repeated here, since the check of
// the documents against the option table looks only at spellings and defaults.
const std::string help_text =
    "\n Usage: zavtime,  followed by (in any order) \n"
    "     telephone number and qualifiers (/Xparam) \n"
    "\n Qualifiers are - \n"
    "    /?  -> Show this Help Screen \n"
    "    /H  -> Show this Help Screen \n"
    "    /S  -> short-form output (default NO) \n"
    "    /Pmodem_initialisation_string (def. ATV1E0Q0DT) \n"
    "    /Cport_no (default 1) \n"
    "    /Ihardware_interrupt (def. 4,3,4,3 for port 1,2,3,4) \n"
    "    /B  -> set BIOS time only in convergence loop \n"
    "             (default: set PC clock always) \n"
    "    /Tmain_loop_timeout in seconds (default  50) \n"
    "    /Eaccuracy_required (millisec) (default  500) \n"
    "    /Wtime (secs) to wait before midnight (default  15)\n"
    "    /Aabort rather than wait for midnight \n"
    "    /+local_time_zone_advance (hours or hours:minutes) \n"
    "    /-local_time_zone_retard (hours or hours:minutes) \n"
    "              (e.g. /+2 or /-1:30) \n"
    "    --help, -h -> Show this Help Screen \n"
    "    --version, -V -> Show the program's version \n"
    "    /Mmarker_advance of the time unit (millisec) (default 0) \n"
    "    /Q  -> measure the PC clock's error only, set nothing \n"
    "    /Nshm_unit (0-3, default 0) or socket_path -> feed an NTP daemon until the /T time-out, "
    "set nothing \n"
    "    /D  -> direct: the time source wired to the port, no modem, no number \n"
    "    /Fnumber -> a fallback number, dialled when a call fails (may be repeated) \n"
    "    /Uservice -> the time service: unit, acts, euro (default unit) \n"
    "    /Rbaud -> the port's speed: 300 to 9600 (default: the service's) \n"
    "    --device path -> the port's device, e.g. /dev/ttyACM0 (as /Cpath) \n"
    "    --service name -> as /U (default unit) \n"
    "    --number number -> the telephone number \n"
    "    --fallback number -> as /F (may be repeated) \n"
    "    --accuracy ms -> as /E (default 500) \n"
    "    --timeout s -> as /T (default 50) \n"
    "    --measure -> as /Q \n"
    "    --feed unit|path -> as /N \n"
    "    --config path -> the configuration file, read first (default /etc/zavtime.conf) \n"
    "    --check -> check the configuration and the device, dial nothing \n"
    "    --status -> show the clock's predicted error from the past calls, dial nothing \n"
    "    --when-due ms -> call only when the clock's predicted error passes ms within the hour \n"
    "\n  EXAMPLE :   ZAVTIME /S /PATV0E1Q0DT 01632960123 /C2 /T25 /E30 /+1:30 \n"
    "\n  ENVIRONMENT : ZAVTIME_COM1..ZAVTIME_COM4 (the ports' devices), ZAVTIME_CLOCK (system or "
    "file:PATH), ZAVTIME_LOG (the call log), ZAVTIME_LOCKDIR (the folder of the ports' lock "
    "files) \n"
    "\n  FILES : /etc/zavtime.conf, read before the command line (see zavtime.conf(5)) \n";

// Every way of asking for help shows it after the banner, with code 0 (1 without arguments,
// which also says on stderr what is missing); a help word ends the reading where it stands.
TEST(Parse, HelpInEverySpelling) {
  // The last case has /X5 after the help word. Alone that option is refused with code 1, so code 0
  // shows that the reading stopped before it. In the same way /S after --help comes too late to
  // hide the banner.
  const std::vector<std::vector<std::string>> asks = {
      {"/?"}, {"/h"},     {"/H"},         {"x?"},         {"-?"},           {"-h"},
      {"-H"}, {"--help"}, {"/?", "0123"}, {"0123", "/H"}, {"--help", "/S"}, {"0123", "-h", "/X5"},
  };
  for (const auto& a : asks) {
    std::vector<std::string> args{"zavtime"};
    args.insert(args.end(), a.begin(), a.end());
    sim::options o;
    const sim::record r = sim::run(o, args);
    SCOPED_TRACE("command line " + support::shownargs(a));
    EXPECT_EQ(r.exitcode, 0);
    const size_t u_end = r.console.find(banner_end);
    // This has to stop the test: if the mark were not found, adding its length to npos would wrap
    // round to a small index and compare the wrong part of the text.
    ASSERT_NE(u_end, std::string::npos) << r.console;
    EXPECT_EQ(r.console.substr(u_end + banner_end.size()), help_text);
    EXPECT_EQ(r.errors, "");
    // Asking for help must leave the port alone even when a number stands on the same command
    // line.
    EXPECT_TRUE(r.asiopen.empty());
  }
  sim::options o;
  // Without arguments the same screen appears, but as an error: a script that lost its arguments
  // gets code 1 and a line on stderr.
  sim::record r = sim::run(o, {"zavtime"});
  EXPECT_EQ(r.exitcode, 1);
  EXPECT_EQ(r.console.substr(r.console.find(banner_end) + banner_end.size()), help_text);
  EXPECT_EQ(r.errors, "zavtime: a telephone number, or /D, is needed: the options are above\n");
  // Without a banner: /S before the help word, or a console that is no terminal.
  r = sim::run(o, {"zavtime", "/S", "--help"});
  // The whole console is compared this time and not just the part after the banner, so a single
  // banner line would fail. It works because /S is read before the help word.
  EXPECT_EQ(r.console, help_text);
  // From here on the console is no terminal, which must be enough to leave out the banner without
  // /S.
  o.console_terminal = false;
  r = sim::run(o, {"zavtime", "-h"});
  EXPECT_EQ(r.console, help_text);
}

TEST(Parse, ADialStringOfFortySevenCharactersIsDialled) {
  sim::options o;
  // A call that fails at once is enough, because only the dialling is looked at.
  o.modem.outcomes = {sim::dial::no_carrier};
  // 10 + 21 = 31 characters, the longest prefix allowed. With the 16 of the number that makes 47,
  // one less than the length refused in the table above.
  std::string prefix = "ATV1E0Q0DT" + std::string(21, '0');
  std::string number(16, '9');
  sim::record r = sim::run(o, {"zavtime", "/P" + prefix, number});
  SCOPED_TRACE("seed " + std::to_string(o.seed));
  // The modem first gets a plain AT, then prefix and number as one command closed by a single CR.
  // The exact comparison shows that nothing was cut off at the limit.
  EXPECT_EQ(r.sent, "AT\r" + prefix + number + "\r");
  // The console must show the same full string between its brackets, so the text for the user is
  // not shortened either.
  EXPECT_NE(r.console.find(" Modem is There [" + prefix + number + "]\n"), std::string::npos)
      << r.console;
}

// The version is one line and no banner, in both spellings and wherever it stands; the words of
// Linux programs are never telephone numbers.
TEST(Parse, VersionInBothSpellingsAndNeverDialled) {
  // The second spelling needs its capital: "-v" is among the refused words. The last two cases
  // show that a number before the word isn't dialled and that an unknown option after it isn't
  // reached.
  for (const std::vector<std::string>& a : std::vector<std::vector<std::string>>{
           {"--version"}, {"-V"}, {"/S", "0123", "--version"}, {"-V", "/X5"}}) {
    std::vector<std::string> args{"zavtime"};
    args.insert(args.end(), a.begin(), a.end());
    sim::options o;
    const sim::record r = sim::run(o, args);
    SCOPED_TRACE(support::shownargs(a));
    EXPECT_EQ(r.exitcode, 0);
    // The full comparison also rules out the banner, which these runs without /S would otherwise
    // be able to show.
    EXPECT_EQ(r.console, "zavtime V1.1\n");
    EXPECT_EQ(r.sent, "");
    EXPECT_TRUE(r.asiopen.empty());
  }
}

TEST(Banner, FixedTextsInTheirPlaces) {
  sim::options o;
  sim::record r = sim::run(o, {"zavtime", "/?"});
  SCOPED_TRACE("seed " + std::to_string(o.seed));
  const std::string& c = r.console;
  // The console starts with a newline, so the banner's first line begins at index 1. The search
  // for its end below starts there too, or it would find this leading newline.
  ASSERT_EQ(c.rfind("\n ZAVtime V1.1 ", 0), 0u) << c;
  size_t u_line1 = c.find('\n', 1);
  ASSERT_NE(u_line1, std::string::npos);
  // The length leaves out the newlines on both sides: the text runs from index 1 up to the one
  // before u_line1.
  std::string first = c.substr(1, u_line1 - 1);
  EXPECT_NE(first.find(" Mar 02 1994 "), std::string::npos) << first;
  size_t u_line2 = c.find('\n', u_line1 + 1);
  ASSERT_NE(u_line2, std::string::npos);
  std::string contact = c.substr(u_line1 + 1, u_line2 - u_line1 - 1);
  // The second line is only required to hold some digit; its wording may change without touching
  // this test.
  EXPECT_NE(contact.find_first_of("0123456789"), std::string::npos) << contact;
  // All that follows the second line is fixed: the line about charges, then the help at once. The
  // end of that line is also held in banner_end, so a new text has to be entered in both places.
  EXPECT_EQ(
      c.substr(u_line2 + 1),
      " Calls are charged at 36p/min. cheap rate, 48p/min. at all other times \n" + help_text);
}

// A call shows the banner to a person at a terminal only: not with /S, not into a journal.
TEST(Banner, OnlyVerboseOnATerminal) {
  // One way of starting a call, and whether the banner must appear.
  struct bannercase {
    bool terminal;
    bool shortform;
    bool shown;
  };
  // All four combinations are run, so each of the two conditions is seen to hide the banner by
  // itself.
  for (const bannercase& c : {bannercase{true, false, true}, bannercase{true, true, false},
                              bannercase{false, false, false}, bannercase{false, true, false}}) {
    sim::options o;
    o.console_terminal = c.terminal;
    // The call is made to fail, which is why each case expects code 1; the banner must not depend
    // on how the call ends.
    o.modem.outcomes = {sim::dial::no_carrier};
    std::vector<std::string> args{"zavtime", "0123"};
    // Here /S stands after the number and still counts, as a call reads its whole command line
    // first. Only a help or version word cuts the reading short.
    if (c.shortform) args.push_back("/S");
    const sim::record r = sim::run(o, args);
    SCOPED_TRACE(std::string(c.terminal ? "terminal" : "pipe") + (c.shortform ? " /S" : ""));
    EXPECT_EQ(r.exitcode, 1);
    // The start and the end of the banner are checked one by one, so a banner shown in part fails
    // whichever half is there.
    EXPECT_EQ(r.console.find(" ZAVtime V1.1 ") != std::string::npos, c.shown) << r.console;
    EXPECT_EQ(r.console.find(banner_end) != std::string::npos, c.shown) << r.console;
    // The reason for the failure has to reach stderr in every case, also where /S or a pipe keeps
    // the console short.
    EXPECT_NE(r.errors.find("zavtime: the call failed: "), std::string::npos) << r.errors;
  }
}

}  // namespace
