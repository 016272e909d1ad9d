// Placeholder definitions so that the tree links while the real ones are written.
#include <cstdarg>

#include "control/driver.h"
#include "control/duration.h"
#include "control/parse.h"
#include "control/settings.h"
#include "control/tidyup.h"
#include "link/serialkit.h"

char gc_number[32];
char gc_prefix[32];
const char* const gc_defaultprefix = "ATV1E0Q0DT";
int gi_port, gi_hwirq, gi_specialirq, gi_verbose = 1, gi_biostime, gi_dontwait, gi_direct;
int gi_timeout = gi_timeoutdef;
double gd_tolerance = gd_tolerancedef;
int32_t gl_advancesecs;
uint16_t gu_beforemidnight = gu_beforemidnightdef;
void resetsettings() {}
void parse(int, char**) {}
void helpscreen() {}
void banner() {}
void closestretch(callstate&) {}
void openstretch(callstate&) {}
void tidyup(int32_t, float, int i_exitcode) { _asiexit(i_exitcode); }
void zavmain(int, char**) { _asiexit(0); }
