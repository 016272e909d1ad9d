// The time sources that the program knows, and the choice of the call's.
#include "driver/sources.h"

#include "timesource/unit/unit.h"

const timesource& chosensource() { return unitsource; }
