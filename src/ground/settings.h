// The settings that parse() fills from the configuration file and the command line; read-only
// everywhere else.
#pragma once
#include <cstdint>

constexpr char gc_defaultprefix[] = "ATV1E0Q0DT";  // the modem prefix without /P

extern char gc_number[32];          // telephone number as typed (at most 31 characters)
extern char gc_prefix[32];          // modem command prefix (at most 31 characters)
extern int gi_port;                 // 0..3 for COM1..COM4
extern int gi_hwirq;                // IRQ line from /I; 0 or less: the port's usual line
extern int gi_specialirq;           // 1 when /I was given
extern int gi_verbose;              // 1 verbose, 0 short-form output (/S)
extern int gi_biostime;             // 1: convergence loop writes the BIOS tick count only (/B)
extern int gi_dontwait;             // 1: abort rather than wait before midnight (/A)
extern int gi_direct;               // 1: time unit wired to the port, no modem (/D)
extern int gi_timeout;              // convergence loop time-out, seconds (/T)
extern double gd_tolerance;         // required accuracy, seconds (/E)
extern int32_t gl_advancesecs;      // local time-zone offset, seconds (/+ /-)
extern uint16_t gu_beforemidnight;  // refuse to set within this many seconds of midnight (/W)
extern double gd_markeradvance;     // the unit sends its marker this long before its second, s (/M)
extern int gi_measureonly;          // 1: measure the PC's error, write nothing (/Q; also /N)
extern int gi_ntpfeed;              // 1: post every measurement to an NTP daemon (/N)
extern char gc_ntptarget[108];      // /N's value: "" or 0..3 a shared-memory unit, else a socket
extern char gc_service[8];          // /U: the time service's name ("unit", the default)
extern int gi_baud;                 // /R: the port's speed, baud (the service's default without /R)
constexpr int i_maxfallbacks = 8;
extern char gc_fallback[i_maxfallbacks][32];  // /F: numbers tried in turn after gc_number fails
extern int gi_nfallbacks;                     // how many /F were given

// The redial rule: how often one number may be dialled, kept across restarts in the redial
// record. Seconds on hook before the same number again; failed attempts before a hold; the
// hold's length, seconds; attempts allowed to one number within the window; the window, seconds.
extern int gi_redialgap;
extern int gi_redialmaxfail;
extern int gi_redialhold;
extern int gi_redialmaxcalls;
extern int gi_redialwindow;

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

// The time that one character of 10 bits takes on the line at gi_baud, seconds.
inline double chartime() { return 10.0 / gi_baud; }

// Gives every setting except gc_number and gl_advancesecs its default.
void setdefaults();

// Puts every setting back to its start-up value: gc_number empty, gl_advancesecs 0, the rest
// their defaults. A test harness that runs the program several times in one process calls this.
void resetsettings();
