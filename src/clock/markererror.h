// The PC's error at the on-time marker: the one pairing of a marker stamp with true time, used
// by the initial setting and by every pass of the convergence loop.
//
// The source sends its marker the settings' d_markeradvance seconds before the second that the
// marker names (0: the marker character's start bit leaves on that second); the marker reaches the
// PC the line's delay later, as the source measured it. The true local time at its arrival is
//   the local time of the named second + the line's delay - the settings' d_markeradvance.
#pragma once
#include <cstdint>

// The PC's error at the marker's arrival, seconds; positive: the PC is fast. d_ticktime: the
// tick count with fraction at the arrival; ul_localtime: local seconds of day of the named
// second; d_linedelay: how late the marker arrives, seconds (the source's figure, callstate's
// d_linedelay). Reads the settings' d_markeradvance. No reduction across midnight: the two sides on
// different days differ by about a day.
double markererror(double d_ticktime, uint32_t ul_localtime, double d_linedelay);
