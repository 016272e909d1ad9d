// The one place where the call's time source is chosen: a new service adds its line here.
#pragma once
#include "timesource/timesource.h"

// The source that this call uses, chosen from the settings.
const timesource& chosensource();
