// NIST's Automated Computer Time Service (ACTS) as a time source: its lines read as they come
// (one a second, unasked), each on-time marker sent back at once so that the service measures
// the line and advances later markers by its one-way delay.
#pragma once
#include "timesource/timesource.h"

// The ACTS table: 1200 baud by default and at least (its 300-baud code is another format); it
// sends UTC (i_utc). It measures no delay of its own for the program: d_linedelay stays 0, and
// an uncalibrated service's 45 ms advance is left to /M.
extern const timesource actssource;

// What the service's default advance is before it has calibrated the line, milliseconds.
constexpr double d_actsdefaultadvancems = 45.0;
