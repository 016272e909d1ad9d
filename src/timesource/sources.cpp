// The one place where the call's time source is chosen.
#include "timesource/timesource.h"
#include "timesource/unit/unit.h"

const timesource& chosensource() { return unitsource; }
