// The PC clock's backends, chosen by ZAVTIME_CLOCK:
// - "system" (or unset): the host's clock; the PC's date and time are the host's local time (TZ).
//   Writing steps the host clock (clock_settime), which needs CAP_SYS_TIME.
// - "file:PATH": PC time = host time + the offset kept in PATH, on the naive calendar of the
//   host's UTC (no time zone, so runs do not depend on TZ). Writing rewrites PATH.
#pragma once
#include <cstdint>
#include <string>

namespace pcclock {

enum class Backend { kSystem, kFile };

struct ClockConfig {
  Backend backend = Backend::kSystem;
  std::string path;  // the offset file, for kFile
};

// Parses ZAVTIME_CLOCK's value (null or empty means system). False for anything unknown.
bool parse_clock_name(const char* name, ClockConfig* out);

// The host clock as the backends see it. Tests replace both so that nothing reads a moving
// clock or sets the host's: `now` gives UTC nanoseconds, `step` moves the host clock by a
// signed amount of nanoseconds and returns 0 or an errno value. nullptr restores the real one.
using HostNowFn = int64_t (*)();
using HostStepFn = int (*)(int64_t delta_ns);
void set_host_hooks(HostNowFn now, HostStepFn step);

// Forgets the active backend, so that the next use reads ZAVTIME_CLOCK (and the file) anew, and
// that the run writes nothing (pc_set_readonly).
void reload_clock();

// One reading of the clocks: the host's UTC time and the PC time at the same instant (ns).
struct Reading {
  int64_t host;
  int64_t pc;
};

// Reads the PC clock on the active backend (ends the program with code 1 after a message on
// stderr when ZAVTIME_CLOCK is unknown or the offset file cannot be read).
Reading pc_read();

// Makes the PC read `target_pc` at the instant of reading `r`: the PC clock moves by
// target_pc - r.pc from what it reads now (the file clock's offset is read again first, so that
// another program's rewrite meanwhile is kept). False when it could not: the reason is on stderr
// and the clock unchanged.
bool pc_write(int64_t target_pc, const Reading& r);

// Nothing will be written in this run (the measuring modes): pc_check_writable then only checks
// that the clock can be read.
void pc_set_readonly();

// From now on the system backend's PC time is the host's UTC time, not its local time (a source
// that sends UTC): reading and writing it never meets a zone change. The file backend keeps UTC
// anyway. reload_clock() forgets it.
void pc_set_utc();

// Before the port is opened: true when the active backend can be written; otherwise prints a
// clear line on stderr and returns false. On the system backend the right to set the clock is
// tried without changing it (so a right held only inside a user namespace does not pass), and a
// warning says when the kernel's clock is being steered.
bool pc_check_writable();

// After a good setting: tells the kernel that the system clock is synchronised to within
// accuracy_s, so that its 11-minute update copies it to the hardware clock, and records the mark
// (ntpcheck_posix.h) so that the next call does not take it for an NTP daemon's. False without a
// word on the file backend or in a run that writes nothing; false with the reason on stderr when
// the kernel could not be told (a failed record is said, but the kernel was told: true).
bool pc_mark_synced(double accuracy_s);

// The correction of the PC clock's rate, ppm (positive: slowed): the kernel's frequency on the
// system backend (read through the adjtimex hook), the clock file's correction on the file
// backend.
double pc_rate_correction();

// Sets that correction (within +-500 ppm). 0, or an errno value; on the file backend a failure
// is said on stderr (EIO), on the system backend the caller says it.
int pc_set_rate_correction(double ppm);

// True when the rate is the host's own (the system backend), which an NTP daemon may own.
bool pc_rate_is_host();

// How far the PC clock reads ahead of the host's own clock, ns: the offset of the file backend;
// 0 on the system backend, whose PC time is the host's (as local time).
int64_t pc_ahead_of_host();

// The PC's local time minus UTC now, seconds: the host's offset on the system backend, 0 on the
// file backend.
long pc_zone_offset();

// The host's UTC offset in seconds at a host time (local time minus UTC, from TZ).
long host_gmtoff(int64_t host_ns);

}  // namespace pcclock
