// PC clock services: the BIOS tick count, the DOS date and time, the calendar time and
// millisecond delays. Provided by the platform (host clock backends on Linux,
// the simulated PC clock in the simulated world).
#pragma once
#include <cstdint>

#include "ground/clockconst.h"

struct dosdate {
  uint16_t year;  // four digits
  uint8_t month;  // 1..12
  uint8_t day;    // 1..31
};

struct dostime {
  uint8_t hour, minute, second, hundredths;
};

// The BIOS tick count: ticks since the PC's midnight, 0..1573039.
uint32_t getticks();

// The three writes below fail only when the clock itself cannot be written (no right to set
// it, a full disk): the platform then says why on stderr and the clock is left as it was.

// Sets the BIOS tick count; counting goes on from it at once. Returns the count passed, or -1
// when the clock could not be written. A count of a whole day or more is not refused here.
int32_t setticks(uint32_t ticks);

// Reads the DOS date.
void getdosdate(dosdate* d);

// Sets the DOS date; a date the service cannot hold is refused silently. 0, or -1 when the
// clock could not be written.
int setdosdate(const dosdate* d);

// Sets the DOS time to the hundredth; the tick count follows. An hour of 24 or more is refused
// silently (the clock is left as it was). 0, or -1 when the clock could not be written.
int setdostime(const dostime* t);

// The measuring runs (/Q, /N) write nothing: after this call the check, made when the port is
// opened, that the PC clock can be written is left out, and so is the warning about an NTP
// daemon steering it.
void clockreadonly();

// After a good setting of the clock: tells the host that the clock is synchronised to within
// d_accuracy_s, so that it copies it to the hardware clock. 1 when told, 0 when the clock is not
// the host's (file clock) or it could not be told (said on stderr).
int clocksynced(double d_accuracy_s);

// The host's system time (CLOCK_REALTIME: nanoseconds since 1970, UTC) at the instant nearest
// to now (within half a day) at which the PC's tick count read d_ticks (ticks with fraction).
// Each platform knows how its PC time maps to the host's: the local time of the system clock,
// the file clock's offset, the simulated PC (which is the world's system clock).
int64_t systemtimeat(double d_ticks);

// How far the PC clock reads ahead of the host's own clock, seconds: 0 when the PC's time is
// the host's (the system clock, the simulated PC), the offset of a PC clock kept beside the
// host's (the file clock). An NTP daemon's sample is the host's offset, not the PC's.
double pcahead();

// Calendar time: whole seconds from the PC's DOS date and time. It follows every step of the
// PC clock (a write, a zone change, someone else's step) and wraps in 2038: durations and
// time-outs use monotonicns instead.
int32_t caltime();

// Waits `ms` milliseconds, independent of the PC clock. delay(0) returns at once. Delays that
// follow each other closely (a polling loop) keep an exact period: the loop's own work between
// them does not lengthen it.
void delay(unsigned ms);

// The monotonic clock now, nanoseconds: the clock of delay(), sleepuntil() and the serial kit's
// arrival stamps (asigetcstamp). Only differences mean anything.
int64_t monotonicns();

// The PC's tick count with fraction (0 <= ticks < 1573040) at monotonic instant l_ns, a recent
// past (or near future) instant, within seconds: the PC clock as it is set now, carried to that
// instant (a write of the clock in between is not undone). Wraps at midnight as the count does.
double ticksatmono(int64_t l_ns);

// The PC's local time minus UTC now, seconds: the host's time zone for the system clock, 0 for
// the file clock (which keeps UTC). It changes during a call that passes a change to or from
// summer time.
int32_t localoffset();

// For a source that sends UTC: from this call on the PC's tick count, date and time are read and
// written in UTC, whatever the host's zone, so that the system clock is set through UTC and a
// change of the zone during the call moves nothing. localoffset() still gives the host's zone.
void clockutc();

// Sleeps until the monotonic clock reads l_ns; an instant already past returns at once.
void sleepuntil(int64_t l_ns);
