// The settings of the command line, with their start-up values.
#include "ground/settings.h"

#include <cstring>

char gc_number[32];
char gc_prefix[32];  // gc_defaultprefix from setdefaults() on
int gi_port = gi_portdef;
int gi_hwirq = 0;
int gi_specialirq = 0;
int gi_verbose = 1;
int gi_biostime = 0;
int gi_dontwait = 0;
int gi_direct = 0;
int gi_timeout = gi_timeoutdef;
double gd_tolerance = gd_tolerancedef;
int32_t gl_advancesecs = 0;
uint16_t gu_beforemidnight = gu_beforemidnightdef;
double gd_markeradvance = gd_markeradvancedef;
int gi_measureonly = 0;
int gi_ntpfeed = 0;
char gc_ntptarget[108];
char gc_service[8];
int gi_baud = 300;
char gc_fallback[i_maxfallbacks][32];
int gi_nfallbacks = 0;
int gi_redialgap = gi_redialgapdef;
int gi_redialmaxfail = gi_redialmaxfaildef;
int gi_redialhold = gi_redialholddef;
int gi_redialmaxcalls = gi_redialmaxcallsdef;
int gi_redialwindow = gi_redialwindowdef;

void setdefaults() {
  std::strcpy(gc_prefix, gc_defaultprefix);
  gi_port = gi_portdef;
  gi_hwirq = 0;
  gi_specialirq = 0;
  gi_verbose = 1;
  gi_biostime = 0;
  gi_dontwait = 0;
  gi_direct = 0;
  gi_timeout = gi_timeoutdef;
  gd_tolerance = gd_tolerancedef;
  gu_beforemidnight = gu_beforemidnightdef;
  gd_markeradvance = gd_markeradvancedef;
  gi_measureonly = 0;
  gi_ntpfeed = 0;
  gc_ntptarget[0] = '\0';
  gi_nfallbacks = 0;
  std::strcpy(gc_service, gc_servicedef);
  gi_baud = 300;
  gi_redialgap = gi_redialgapdef;
  gi_redialmaxfail = gi_redialmaxfaildef;
  gi_redialhold = gi_redialholddef;
  gi_redialmaxcalls = gi_redialmaxcallsdef;
  gi_redialwindow = gi_redialwindowdef;
}

void resetsettings() {
  gc_number[0] = '\0';
  gl_advancesecs = 0;
  // The rest get their defaults from parse() anyway; restoring them here keeps a run that
  // never reaches parse() (a test of a single function) on the start-up values as well.
  setdefaults();
}
