// The one place where the call's time source is chosen: a new service adds its line here.
#pragma once
#include "timesource/timesource.h"

// The source that this call uses, chosen from the settings (gc_service).
const timesource& chosensource();

// The source of that name, or null when the program knows none.
const timesource* findsource(const char* c_name);

// The names of the known sources, for a message: "unit, acts".
const char* sourcenames();
