// The European telephone time code behind the time-source seam: a centre that sends one line a
// second unasked (euroline.h), each read with its characters' arrivals and checked. The marker
// is the change from the line's CR to its LF: the second begins at the LF's start bit, one
// character time before it is wholly received (the median of what the line's characters tell).
// The times are UTC; the centre gives no loop-back, so its field W is taken as the advance it
// has already applied and /M covers the rest of the line's delay.
#pragma once
#include "timesource/timesource.h"

extern const timesource eurosource;
