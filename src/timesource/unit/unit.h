// The time-unit protocol: status check, date request, loop-delay measurement, time capture.
#pragma once
#include <cstdint>

#include "ground/callstate.h"

// Status check ("S" CR, one repeat after 5000 ms when no reply). Returns when "G" or "P"
// came; otherwise ends the program through tidyup with exit code 1.
void statuscheck(callstate& cs);

// Date request ("D" CR). l_tt gets the tick count right after sending. 1 with year (two
// digits), month and day; 0 when no reply came in time or the reply is not six digits naming a
// real calendar day (outputs other than l_tt then unchanged).
int getthedate(uint32_t& l_tt, uint16_t& u_yr1, uint16_t& u_mn1, uint16_t& u_dt1);

// One loop-delay run: d_d gets the one-way delay in seconds. 0 when the echo came back,
// 1 when it did not in time or the line is gone (d_d written in both cases).
int measure(double& d_d);

// Three runs of measure() averaged into cs.d_loopdelay; a failed run ends the program
// through tidyup with exit code 1.
void loopdelay(callstate& cs);

// Captures the 22-character time message. d_ticktime: tick count with fraction at the arrival
// of the on-time marker; l_extime: seconds of day of the second group.
// 1 good; 0 no message in time or the line gone (outputs unchanged), or a CR missing (both
// written); 2 a field that is not two decimal digits; 3 a group that names no time of day
// (hours 0..23, minutes and seconds 0..59) or groups not consecutive (d_ticktime written in
// both).
int gettim(double& d_ticktime, uint32_t& l_extime);
