// The correction of the PC clock's rate between calls: the kernel's frequency on the system
// clock, a rate kept beside the offset on the file clock, the simulated PC's in the world.
// Provided by the platform.
#pragma once

// The correction in force now, ppm (positive: the clock is slowed by that much).
double clockrate();

// Sets the correction to d_ppm (within +-500 ppm). 0; 1 when an NTP daemon runs, which owns
// the clock's frequency (its name in c_who, nothing set); -1 when it could not be set (said why
// on stderr).
int setclockrate(double d_ppm, const char** c_who);
