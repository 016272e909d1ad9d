// The settings of a run as one value: made once by the driver's parse of the configuration file
// and the command line, then installed and read-only everywhere through thesettings().
#pragma once
#include <cstdint>

constexpr char gc_defaultprefix[] = "ATV1E0Q0DT";  // the modem prefix without /P
constexpr int i_maxfallbacks = 8;

constexpr int gi_portdef = 0;
constexpr int gi_timeoutdef = 50;
constexpr double gd_tolerancedef = 0.5;
constexpr uint16_t gu_beforemidnightdef = 15;
constexpr double gd_markeradvancedef = 0.0;
constexpr char gc_servicedef[] = "unit";
constexpr int gi_redialgapdef = 30;
constexpr int gi_redialmaxfaildef = 4;
constexpr int gi_redialholddef = 7200;
constexpr int gi_redialmaxcallsdef = 10;
constexpr int gi_redialwindowdef = 1800;

// Each member starts at its start-up value.
struct settings {
  char c_number[32] = "";                // telephone number as typed (at most 31 characters)
  char c_prefix[32] = "ATV1E0Q0DT";      // modem command prefix (at most 31 characters)
  int i_port = gi_portdef;               // 0..3 for COM1..COM4
  int i_hwirq = 0;                       // IRQ line from /I; 0 or less: the port's usual line
  int i_specialirq = 0;                  // 1 when /I was given
  int i_verbose = 1;                     // 1 verbose, 0 short-form output (/S)
  int i_biostime = 0;                    // 1: convergence loop writes the BIOS tick count only (/B)
  int i_dontwait = 0;                    // 1: abort rather than wait before midnight (/A)
  int i_direct = 0;                      // 1: time unit wired to the port, no modem (/D)
  int i_timeout = gi_timeoutdef;         // convergence loop time-out, seconds (/T)
  double d_tolerance = gd_tolerancedef;  // required accuracy, seconds (/E)
  int32_t l_advancesecs = 0;             // local time-zone offset, seconds (/+ /-)
  uint16_t u_beforemidnight = gu_beforemidnightdef;  // refuse to set this near midnight, s (/W)
  double d_markeradvance = gd_markeradvancedef;      // the unit's marker leads its second, s (/M)
  int i_measureonly = 0;       // 1: measure the PC's error, write nothing (/Q; also /N)
  int i_ntpfeed = 0;           // 1: post every measurement to an NTP daemon (/N)
  char c_ntptarget[108] = "";  // /N's value: "" or 0..3 a shared-memory unit, else a socket
  char c_service[8] = "unit";  // /U: the time service's name ("unit", the default)
  int i_baud = 300;            // /R: the port's speed, baud (the service's default without /R)
  char c_fallback[i_maxfallbacks][32] = {};  // /F: numbers tried in turn after c_number fails
  int i_nfallbacks = 0;                      // how many /F were given
  // The redial rule: how often one number may be dialled, kept across restarts in the redial
  // record. Seconds on hook before the same number again; failed attempts before a hold; the
  // hold's length, seconds; attempts allowed to one number within the window; the window, seconds.
  int i_redialgap = gi_redialgapdef;
  int i_redialmaxfail = gi_redialmaxfaildef;
  int i_redialhold = gi_redialholddef;
  int i_redialmaxcalls = gi_redialmaxcallsdef;
  int i_redialwindow = gi_redialwindowdef;
  // Between calls: --status shows the clock's predicted error and calls nothing; --when-due
  // calls only when the predicted error would pass this target (seconds) before the next check
  // of the timer (0: always call).
  int i_status = 0;
  double d_duetarget = 0.0;
};

// The run's settings, read-only: the start-up values until the driver installs the parsed ones.
const settings& thesettings();

// Replaces the run's settings. Only the driver's install (once, after the parse) and a test
// harness that sets up a run call this.
void putsettings(const settings& s);

// Puts every setting back to its start-up value. A test harness that runs the program several
// times in one process calls this.
void resetsettings();

// The time that one character of 10 bits takes on the line at the settings' speed, seconds.
inline double chartime() { return 10.0 / thesettings().i_baud; }
