// One sample of a call: the second that a service's on-time marker names and the moment it
// arrived on the host, with what the service knew then. Services yield samples; the clock's
// loop hands them on, and the PC's tick count is worked out only where the clock is written
// and shown.
#pragma once
#include <cstdint>

// The time scale of the named second.
enum class timescale {
  local,  // the PC's own local time (the time unit)
  utc,    // UTC, from which the PC keeps the host's local time
};

// How the service estimated the marker's arrival from its line's stamps.
enum class arrivalestimate {
  own,       // the marker's own stamp and those after it (its line was not back to back)
  envelope,  // the lower envelope of all the line's stamps at their spacing (every service)
};

struct sample {
  uint32_t ul_second = 0;  // the service's seconds of day that the marker names
  // The seconds of the service's day of the marker: 86401 when it ends in an added leap
  // second, 86399 in a deleted one.
  uint32_t ul_daylength = 86400;
  timescale scale = timescale::local;
  int i_leap = 0;  // a leap second announced for this month's end: +1 added, -1 deleted, 0 none
  int64_t l_arrivalns = 0;   // the marker's arrival, host monotonic nanoseconds
  double d_linedelay = 0.0;  // how late a marker arrives, seconds, as the call's delay stands
  double d_advance = 0.0;    // what the service advanced its marker by itself, seconds
  arrivalestimate how = arrivalestimate::own;
};
