// The time unit's protocol: status check ("S"), loop-delay measurement ("L" and an echoed "$"),
// date request ("D"), time message ("T") and hang-up ("HU"), each ended by CR.
#pragma once
#include <cstdint>

#include "ground/calllog.h"
#include "ground/callstate.h"
#include "timesource/timesource.h"

// The unit as a time source.
extern const timesource unitsource;

// Status check ("S" CR, one repeat after 5000 ms when no reply). goon when "G" or "P" came;
// otherwise the end: nostatus (or linegone), exit code 1.
callresult statuscheck(callstate& cs);

// Date request ("D" CR). l_tt gets the tick count right after sending. 1 with year (two
// digits), month and day; 0 when no reply came in time or the reply is not six digits naming a
// real calendar day (outputs other than l_tt then unchanged).
int getthedate(uint32_t& l_tt, uint16_t& u_yr1, uint16_t& u_mn1, uint16_t& u_dt1);

// The loop delay's count: the echo is polled every u_pollms milliseconds and each poll counts
// as a whole poll.
constexpr unsigned u_pollms = 5;

// Mean excess of that count over the true one-way delay, seconds: the poll that takes the echo
// counts a whole poll, and the echo waits half a poll on average for it; halved for one way.
constexpr double d_loopdelaybias = (u_pollms + u_pollms / 2.0) / 2.0 / 1000.0;

// The one-way delay that a marker takes: the measured loop delay (seconds, already one way)
// less the counting's mean bias.
double unbiaseddelay(double d_loopdelay);

// One loop-delay run: d_d gets the one-way delay in seconds. 0 when the echo came back,
// 1 when it did not in time or the line is gone (d_d written in both cases).
int measure(double& d_d);

// Three runs of measure() averaged into cs.d_loopdelay, and the marker's delay into
// cs.d_linedelay. goon, or the end when a run failed: nodelay (or linegone), exit code 1.
callresult loopdelay(callstate& cs);

// Captures the 22-character time message. d_ticktime: tick count with fraction at the arrival
// of the on-time marker; l_extime: seconds of day of the second group. A markerresult:
// marker_good; marker_none when no message came in time or the line is gone (outputs
// unchanged), or a CR is missing (both written); marker_notdigits for a field that is not two
// decimal digits; marker_notatime for a group that names no time of day (hours 0..23, minutes
// and seconds 0..59) or groups not consecutive (d_ticktime written in both).
int gettim(double& d_ticktime, uint32_t& l_extime);
