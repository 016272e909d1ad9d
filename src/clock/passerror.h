// A pass's error, as the setter and the measuring runs both take it from a sample.
#pragma once
#include <cstdint>

#include "timesource/sample.h"

// The PC's error at the sample's marker in ticks (positive: fast), the marker's second taken
// at local seconds of day ul_localtime. A pass whose two sides lie on different days is taken
// as the equivalent error within half a day, never as a correction of nearly a whole day.
double passerror(const sample& s, uint32_t ul_localtime);

// Prints a good pass's error (seconds; positive: fast) when verbose.
void sayerror(double d_secs);
