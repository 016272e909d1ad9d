// The PC's error at the on-time marker: the one pairing of a marker stamp with true time, used
// by the initial setting and by every pass of the convergence loop.
//
// The unit sends its marker gd_markeradvance seconds before the second named by the message's
// second group (0: the marker character's start bit leaves on that second); the marker reaches
// the PC one one-way delay later. The true local time at its arrival is therefore
//   the local time of the second group + the one-way delay - gd_markeradvance.
#pragma once
#include <cstdint>

// Mean excess of the loop delay's poll counting over the true one-way delay, seconds: the poll
// that takes the echo counts a whole 5 ms, and the echo waits half a poll on average for it;
// halved for one way.
constexpr double d_loopdelaybias = 0.00375;

// The marker's one-way delay on the line, seconds: the measured loop delay (seconds, from the
// three runs of measure) less the counting's mean bias.
double onewaydelay(double d_loopdelay);

// The PC's error at the marker's arrival, seconds; positive: the PC is fast. d_ticktime: the
// tick count with fraction at the arrival; ul_localtime: local seconds of day of the second
// group; d_loopdelay: the measured loop delay, seconds. Reads gd_markeradvance. No reduction
// across midnight: the two sides on different days differ by about a day.
double markererror(double d_ticktime, uint32_t ul_localtime, double d_loopdelay);
