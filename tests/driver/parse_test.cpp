// The command line: every option with its fallbacks, in a table of accepted command lines, and
// the refusals with their messages and exit codes, run as whole programs.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "ground/settings.h"
#include "world.h"

namespace {

struct snapshot {
  std::string number = "0123";
  std::string prefix = "ATV1E0Q0DT";
  int port = 0, hwirq = 0, specialirq = 0, verbose = 1, biostime = 0, dontwait = 0, direct = 0;
  int timeout = 50;
  double tolerance = 0.5;
  int32_t advancesecs = 0;
  uint16_t beforemidnight = 15;
  double markeradvance = 0.0;
  int measureonly = 0, ntpfeed = 0;
  std::string ntptarget;
  std::string service = "unit";
  int baud = 300;
  std::vector<std::string> fallbacks;
  bool operator==(const snapshot&) const = default;
};

void PrintTo(const snapshot& s, std::ostream* os) {
  *os << "{number=" << s.number << " prefix=" << s.prefix << " port=" << s.port
      << " hwirq=" << s.hwirq << " specialirq=" << s.specialirq << " verbose=" << s.verbose
      << " biostime=" << s.biostime << " dontwait=" << s.dontwait << " direct=" << s.direct
      << " timeout=" << s.timeout << " tolerance=" << s.tolerance
      << " advancesecs=" << s.advancesecs << " beforemidnight=" << s.beforemidnight
      << " markeradvance=" << s.markeradvance << " measureonly=" << s.measureonly
      << " ntpfeed=" << s.ntpfeed << " ntptarget=" << s.ntptarget << " service=" << s.service
      << " baud=" << s.baud << " fallbacks=" << s.fallbacks.size() << "}";
}

snapshot takesnapshot() {
  snapshot s;
  s.number = gc_number;
  s.prefix = gc_prefix;
  s.port = gi_port;
  s.hwirq = gi_hwirq;
  s.specialirq = gi_specialirq;
  s.verbose = gi_verbose;
  s.biostime = gi_biostime;
  s.dontwait = gi_dontwait;
  s.direct = gi_direct;
  s.timeout = gi_timeout;
  s.tolerance = gd_tolerance;
  s.advancesecs = gl_advancesecs;
  s.beforemidnight = gu_beforemidnight;
  s.markeradvance = gd_markeradvance;
  s.measureonly = gi_measureonly;
  s.ntpfeed = gi_ntpfeed;
  s.ntptarget = gc_ntptarget;
  s.service = gc_service;
  s.baud = gi_baud;
  for (int i = 0; i < gi_nfallbacks; ++i) s.fallbacks.push_back(gc_fallback[i]);
  return s;
}

struct acceptcase {
  std::vector<std::string> args;  // after the program's name
  void (*expect)(snapshot&);      // changes from the defaults (number "0123")
};

const acceptcase acceptcases[] = {
    {{"0123"}, [](snapshot&) {}},
    // port digit: one character, below "1" gives COM1
    {{"/C2", "0123"}, [](snapshot& s) { s.port = 1; }},
    {{"/c2", "0123"}, [](snapshot& s) { s.port = 1; }},
    {{"/C4", "0123"}, [](snapshot& s) { s.port = 3; }},
    {{"/C0", "0123"}, [](snapshot&) {}},
    {{"/C", "0123"}, [](snapshot&) {}},
    {{"/C!", "0123"}, [](snapshot&) {}},
    {{"/C12", "0123"}, [](snapshot&) {}},
    {{"/C3", "/C2", "0123"}, [](snapshot& s) { s.port = 1; }},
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
    {{"/+1:75", "0123"}, [](snapshot& s) { s.advancesecs = 3600; }},
    {{"/+:30", "0123"}, [](snapshot& s) { s.advancesecs = 1800; }},
    {{"/+19:59", "0123"}, [](snapshot& s) { s.advancesecs = 71940; }},
    {{"/-19:59", "0123"}, [](snapshot& s) { s.advancesecs = -71940; }},
    {{"/+x", "0123"}, [](snapshot&) {}},
    {{"/+", "0123"}, [](snapshot&) {}},
    {{"/+1:x", "0123"}, [](snapshot& s) { s.advancesecs = 3600; }},
    {{"/+000000001:000000005", "0123"}, [](snapshot& s) { s.advancesecs = 3900; }},
    {{"/+5", "/-1", "0123"}, [](snapshot& s) { s.advancesecs = -3600; }},
    // accuracy in milliseconds
    {{"/E30", "0123"}, [](snapshot& s) { s.tolerance = 0.03; }},
    {{"/E30", "/Ex", "0123"}, [](snapshot&) {}},
    {{"/E0", "0123"}, [](snapshot& s) { s.tolerance = 0.0; }},
    // loop time-out
    {{"/T25s", "0123"}, [](snapshot& s) { s.timeout = 25; }},
    {{"/T 25", "0123"}, [](snapshot& s) { s.timeout = 25; }},
    {{"/T25", "/Tx", "0123"}, [](snapshot&) {}},
    {{"/T0", "0123"}, [](snapshot& s) { s.timeout = 0; }},
    // interrupt line
    {{"/I5", "0123"}, [](snapshot& s) { s.hwirq = 5, s.specialirq = 1; }},
    {{"/I0", "0123"}, [](snapshot& s) { s.specialirq = 1; }},
    {{"/I", "0123"}, [](snapshot& s) { s.specialirq = 1; }},
    {{"/Ix", "0123"}, [](snapshot&) {}},
    {{"/I5", "/Ix", "0123"}, [](snapshot& s) { s.specialirq = 1; }},
    {{"/I5", "/I", "0123"}, [](snapshot& s) { s.hwirq = 5, s.specialirq = 1; }},
    // seconds before midnight
    {{"/W0", "0123"}, [](snapshot& s) { s.beforemidnight = 0; }},
    {{"/W43199", "0123"}, [](snapshot& s) { s.beforemidnight = 43199; }},
    {{"/W40", "/Wx", "0123"}, [](snapshot&) {}},
    {{"/W40", "/W", "0123"}, [](snapshot& s) { s.beforemidnight = 40; }},
    // marker advance in milliseconds, read like /E; the last one counts; fine with /D
    {{"/M33", "0123"}, [](snapshot& s) { s.markeradvance = 0.033; }},
    {{"/m-12", "0123"}, [](snapshot& s) { s.markeradvance = -0.012; }},
    {{"/M2000", "/M-2000", "0123"}, [](snapshot& s) { s.markeradvance = -2.0; }},
    {{"/M 7", "0123"}, [](snapshot& s) { s.markeradvance = 0.007; }},
    {{"/D", "/M33"}, [](snapshot& s) { s.number = "", s.direct = 1, s.markeradvance = 0.033; }},
    // measuring: /Q alone; /N feeds a shared-memory unit or a socket (path as typed) and
    // implies /Q; the last /N counts
    {{"/q", "0123"}, [](snapshot& s) { s.measureonly = 1; }},
    {{"/Qx", "0123"}, [](snapshot& s) { s.measureonly = 1; }},
    {{"/N", "0123"}, [](snapshot& s) { s.measureonly = 1, s.ntpfeed = 1; }},
    {{"/n3", "0123"}, [](snapshot& s) { s.measureonly = 1, s.ntpfeed = 1, s.ntptarget = "3"; }},
    {{"/D", "/N/run/Chrony.ZAV.sock"},
     [](snapshot& s) {
       s.number = "", s.direct = 1, s.measureonly = 1, s.ntpfeed = 1;
       s.ntptarget = "/run/Chrony.ZAV.sock";
     }},
    {{"/N1", "/N2", "0123"},
     [](snapshot& s) { s.measureonly = 1, s.ntpfeed = 1, s.ntptarget = "2"; }},
    {{"/N/" + std::string(106, 'a'), "0123"},
     [](snapshot& s) {
       s.measureonly = 1, s.ntpfeed = 1, s.ntptarget = "/" + std::string(106, 'a');
     }},
    // the service, the port's speed, fallback numbers in their order
    {{"/Uunit", "/R1200", "0123"}, [](snapshot& s) { s.baud = 1200; }},
    {{"/r9600", "0123"}, [](snapshot& s) { s.baud = 9600; }},
    {{"/Uacts", "0123"}, [](snapshot& s) { s.service = "acts", s.baud = 1200; }},
    {{"/R9600", "/Uacts", "0123"}, [](snapshot& s) { s.service = "acts", s.baud = 9600; }},
    {{"/Uacts", "/Uunit", "/+1", "0123"}, [](snapshot& s) { s.advancesecs = 3600; }},
    {{"/F555", "/f666", "0123"},
     [](snapshot& s) {
       s.fallbacks = {"555", "666"};
     }},
    // numbers: "-" does not make an option, the last one counts, 31 characters fit
    {{"-0123"}, [](snapshot& s) { s.number = "-0123"; }},
    {{"111", "0123"}, [](snapshot&) {}},
    {{"/?", "0123"}, [](snapshot&) {}},
    {{"0123", "/H"}, [](snapshot&) {}},
    {{"/Z", "/", "0123"}, [](snapshot&) {}},
    {{"", "0123"}, [](snapshot&) {}},
    {{std::string(31, '9')}, [](snapshot& s) { s.number = std::string(31, '9'); }},
    {{"/P" + std::string(31, 'A'), "0123"}, [](snapshot& s) { s.prefix = std::string(31, 'A'); }},
};

TEST(Parse, AcceptedCommandLinesGiveTheirSettings) {
  for (const acceptcase& c : acceptcases) {
    std::vector<std::string> args{"zavtime"};
    args.insert(args.end(), c.args.begin(), c.args.end());
    std::string line;
    for (const std::string& a : c.args) line += "[" + a + "] ";
    sim::options o;
    snapshot got;
    sim::record r = sim::runfn(
        o, [&] { got = takesnapshot(); }, args);
    SCOPED_TRACE("command line " + line + " seed " + std::to_string(o.seed));
    snapshot want;
    c.expect(want);
    EXPECT_EQ(r.exitcode, -1) << r.console;
    EXPECT_EQ(got, want);
  }
}

// Refusals, run as whole programs: the message after the banner, the exit code, and nothing
// sent or opened.
struct refusecase {
  std::vector<std::string> args;
  int exitcode;
  std::string message;  // the whole console text after the banner
};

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
    "    --help    -> Show this Help Screen (as the only argument) \n"
    "    --version -> Show the program's version (as the only argument) \n"
    "    /Mmarker_advance of the time unit (millisec) (default 0) \n"
    "    /Q  -> measure the PC clock's error only, set nothing \n"
    "    /Nshm_unit (0-3, default 0) or socket_path -> feed an NTP daemon (implies /Q) \n"
    "    /D  -> direct: the time source wired to the port, no modem, no number \n"
    "    /Fnumber -> a fallback number, dialled when a call fails (may be repeated) \n"
    "    /Uservice -> the time service: unit, acts, euro (default unit) \n"
    "    /Rbaud -> the port's speed: 300 to 9600 (default: the service's) \n"
    "\n  EXAMPLE :   ZAVTIME /S /PATV0E1Q0DT 01632960123 /C2 /T25 /E30 /+1:30 \n"
    "\n  ENVIRONMENT : ZAVTIME_COM1..ZAVTIME_COM4 (the ports' devices), ZAVTIME_CLOCK (system or "
    "file:PATH), ZAVTIME_LOG (the call log) \n";

const std::string no_number = " No number has been specified - Terminating \n";
std::string marker_range(const std::string& value) {
  return " Marker advance must be -2000 to 2000 milliseconds, not [" + value + "] - Terminating \n";
}
const std::string bad_port = " CANNOT HANDLE PORT NUMBERS GREATER THAN 3 \n";

const refusecase refusecases[] = {
    {{}, 1, help_text},
    {{"/?"}, 0, help_text},
    {{"/h"}, 0, help_text},
    {{"/H"}, 0, help_text},
    {{"x?"}, 0, help_text},
    {{"--help"}, 0, help_text},
    {{"/S"}, 1, no_number},
    {{"/S", "/T20"}, 1, no_number},
    {{""}, 1, no_number},
    {{"/C5", "0123"}, 1, bad_port},
    {{"/C9", "0123"}, 1, bad_port},
    {{"/cA", "0123"}, 1, bad_port},
    {{"/S", "/C5"}, 1, bad_port},
    {{"/+20", "0123"}, 1, " Time advance too large       20, Terminating\n"},
    {{"/-20:00", "0123"}, 1, " Time advance too large       20, Terminating\n"},
    {{"/+999999999", "0123"}, 1, " Time advance too large 999999999, Terminating\n"},
    {{"/+0000000001", "0123"},
     1,
     " Time zone offset [0000000001] has a part longer than 9 characters - Terminating \n"},
    {{"/+1:0000000030", "0123"},
     1,
     " Time zone offset [1:0000000030] has a part longer than 9 characters - Terminating \n"},
    {{"/W43200", "0123"},
     1,
     " Time before midnight must be 0 to 43199 seconds, not 43200 - Terminating \n"},
    {{"/W65551", "0123"},
     1,
     " Time before midnight must be 0 to 43199 seconds, not 65551 - Terminating \n"},
    {{"/W-1", "0123"},
     1,
     " Time before midnight must be 0 to 43199 seconds, not -1 - Terminating \n"},
    {{"/M", "0123"}, 1, marker_range("")},
    {{"/Mx", "0123"}, 1, marker_range("x")},
    {{"/M2001", "0123"}, 1, marker_range("2001")},
    {{"/M-2001", "0123"}, 1, marker_range("-2001")},
    {{"/M99999999999", "0123"}, 1, marker_range("99999999999")},
    {{"/D", "/Mfast"}, 1, marker_range("fast")},
    // the added options take whole numbers only
    {{"/M33.9", "0123"}, 1, marker_range("33.9")},
    {{"/M1e3", "0123"}, 1, marker_range("1e3")},
    {{"/M0x10", "0123"}, 1, marker_range("0x10")},
    {{"/m-12ms", "0123"}, 1, marker_range("-12ms")},
    // the loop's time-out and the accuracy: none negative or empty
    {{"/T-3", "0123"},
     1,
     " Loop time-out must be a number of 0 or more, not [-3] - Terminating \n"},
    {{"/T25", "/T", "0123"},
     1,
     " Loop time-out must be a number of 0 or more, not [] - Terminating \n"},
    {{"/E-20", "0123"}, 1, " Accuracy must be a number of 0 or more, not [-20] - Terminating \n"},
    {{"/E30", "/E", "0123"}, 1, " Accuracy must be a number of 0 or more, not [] - Terminating \n"},
    // /N: a unit 0 to 3 or a socket's path
    {{"/N12", "0123"},
     1,
     " NTP target must be a unit 0 to 3 or a socket's path with a /, not [12] - Terminating \n"},
    {{"/N1.5", "0123"},
     1,
     " NTP target must be a unit 0 to 3 or a socket's path with a /, not [1.5] - Terminating \n"},
    // the service and the port's speed
    {{"/Uatomic", "0123"},
     1,
     " Unknown time service [atomic]: the known ones are unit, acts, euro - Terminating \n"},
    {{"/Uacts", "/R300", "0123"},
     1,
     " The acts service needs 1200 baud or more: its code at lower speeds is another format - "
     "Terminating \n"},
    // ACTS sends UTC: the local time is the host's, never a zone of the command line
    {{"/Uacts", "/+1", "0123"},
     1,
     " The acts service sends UTC: the local time comes from the host's time zone, not /+ or /- - "
     "Terminating \n"},
    {{"/-2:30", "/D", "/uacts"},
     1,
     " The acts service sends UTC: the local time comes from the host's time zone, not /+ or /- - "
     "Terminating \n"},
    {{"/R1200.5", "0123"},
     1,
     " Port speed must be 300, 1200, 2400, 4800 or 9600 baud, not [1200.5] - Terminating \n"},
    {{"/R600", "0123"},
     1,
     " Port speed must be 300, 1200, 2400, 4800 or 9600 baud, not [600] - Terminating \n"},
    // fallback numbers: limits as for the number
    {{"/F", "0123"}, 1, " Fallback number is empty - Terminating \n"},
    {{"/F" + std::string(32, '9'), "0123"},
     1,
     " Fallback number too long (32 characters, at most 31) - Terminating \n"},
    {{"/F12\r3", "0123"},
     1,
     " Fallback number holds a control character (code 13) - Terminating \n"},
    {{"/PATV1E0Q0DT" + std::string(21, '0'), "/F" + std::string(17, '9'), "0123"},
     1,
     " Dial string too long (48 characters, at most 47) - Terminating \n"},
    {{"/F1", "/F2", "/F3", "/F4", "/F5", "/F6", "/F7", "/F8", "/F9", "0123"},
     1,
     " Too many fallback numbers (at most 8) - Terminating \n"},
    {{"/N4", "0123"}, 1, " NTP shared-memory unit must be 0 to 3, not [4] - Terminating \n"},
    {{"/D", "/N" + std::string(108, 'a')},
     1,
     " NTP socket path too long (108 characters, at most 107) - Terminating \n"},
    {{std::string(32, '9')},
     1,
     " Telephone number too long (32 characters, at most 31) - Terminating \n"},
    {{"/P" + std::string(32, 'A'), "0123"},
     1,
     " Modem prefix too long (32 characters, at most 31) - Terminating \n"},
    {{"/PATV1E0Q0DT" + std::string(21, '0'), std::string(17, '9')},
     1,
     " Dial string too long (48 characters, at most 47) - Terminating \n"},
    // A control character would split the dial string into two modem commands, or worse.
    {{"0123\rATH"}, 1, " Telephone number holds a control character (code 13) - Terminating \n"},
    {{"/PATDT\r", "0123"}, 1, " Modem prefix holds a control character (code 13) - Terminating \n"},
    {{"/PAT\tDT", "0123"}, 1, " Modem prefix holds a control character (code 9) - Terminating \n"},
    {{"0123\x7f"}, 1, " Telephone number holds a control character (code 127) - Terminating \n"},
    {{"/D", "\x1b"}, 1, " Telephone number holds a control character (code 27) - Terminating \n"},
    // Sent cut to 7 bits, 141 (octal 215) reaches the modem as CR.
    {{"0123\215ATH"}, 1, " Telephone number holds a control character (code 141) - Terminating \n"},
};

const std::string banner_end = " 48p/min. at all other times \n";

TEST(Parse, RefusedCommandLinesEndBeforeThePortIsOpened) {
  for (const refusecase& c : refusecases) {
    std::vector<std::string> args{"zavtime"};
    args.insert(args.end(), c.args.begin(), c.args.end());
    std::string line;
    for (const std::string& a : c.args) line += "[" + a + "] ";
    sim::options o;
    sim::record r = sim::run(o, args);
    SCOPED_TRACE("command line " + line + " seed " + std::to_string(o.seed));
    EXPECT_EQ(r.exitcode, c.exitcode);
    size_t u_end = r.console.find(banner_end);
    ASSERT_NE(u_end, std::string::npos) << r.console;
    EXPECT_EQ(r.console.substr(u_end + banner_end.size()), c.message);
    EXPECT_EQ(r.sent, "");
    EXPECT_TRUE(r.asisetv.empty());
  }
}

TEST(Parse, ADialStringOfFortySevenCharactersIsDialled) {
  sim::options o;
  o.modem.outcomes = {sim::dial::no_carrier};
  std::string prefix = "ATV1E0Q0DT" + std::string(21, '0');
  std::string number(16, '9');
  sim::record r = sim::run(o, {"zavtime", "/P" + prefix, number});
  SCOPED_TRACE("seed " + std::to_string(o.seed));
  EXPECT_EQ(r.sent, "AT\r" + prefix + number + "\r");
  EXPECT_NE(r.console.find(" Modem is There [" + prefix + number + "]\n"), std::string::npos)
      << r.console;
}

// "--version" alone prints one line and no banner; "--help" and "--version" among other
// arguments are telephone numbers like any argument that does not begin with "/".
TEST(Parse, VersionAloneAndLinuxStyleWordsAmongOtherArguments) {
  sim::options o;
  sim::record r = sim::run(o, {"zavtime", "--version"});
  SCOPED_TRACE("seed " + std::to_string(o.seed));
  EXPECT_EQ(r.exitcode, 0);
  EXPECT_EQ(r.console, "zavtime V1.1\n");
  EXPECT_EQ(r.sent, "");
  EXPECT_TRUE(r.asiopen.empty());

  o.modem.outcomes = {sim::dial::no_carrier};
  for (const char* word : {"--help", "--version"}) {
    r = sim::run(o, {"zavtime", "/S", word});
    EXPECT_EQ(r.exitcode, 1) << word;
    EXPECT_EQ(r.sent, std::string("AT\rATV1E0Q0DT") + word + "\r") << word;
  }
}

TEST(Banner, FixedTextsInTheirPlaces) {
  sim::options o;
  sim::record r = sim::run(o, {"zavtime", "/?"});
  SCOPED_TRACE("seed " + std::to_string(o.seed));
  const std::string& c = r.console;
  ASSERT_EQ(c.rfind("\n ZAVtime V1.1 ", 0), 0u) << c;
  size_t u_line1 = c.find('\n', 1);
  ASSERT_NE(u_line1, std::string::npos);
  std::string first = c.substr(1, u_line1 - 1);
  EXPECT_NE(first.find(" Mar 02 1994 "), std::string::npos) << first;
  size_t u_line2 = c.find('\n', u_line1 + 1);
  ASSERT_NE(u_line2, std::string::npos);
  std::string contact = c.substr(u_line1 + 1, u_line2 - u_line1 - 1);
  EXPECT_NE(contact.find_first_of("0123456789"), std::string::npos) << contact;
  EXPECT_EQ(
      c.substr(u_line2 + 1),
      " Calls are charged at 36p/min. cheap rate, 48p/min. at all other times \n" + help_text);
}

}  // namespace
