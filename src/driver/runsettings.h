// The settings of one run as one value: what the configuration file and then the command line
// give, checked and complete, before the driver copies them into the program's settings.
#pragma once
#include <cstdint>

#include "ground/settings.h"

constexpr int i_maxpath = 256;  // a path of the device, the call log or the state folder

struct runsettings {
  char c_number[32] = "";  // the telephone number, as typed
  int i_numbergiven = 0;
  char c_prefix[32] = "ATV1E0Q0DT";
  int i_port = gi_portdef;        // 0..3 for COM1..COM4
  char c_device[i_maxpath] = "";  // the device of the port instead of its usual one; "": none
  int i_hwirq = 0;
  int i_specialirq = 0;
  int i_verbose = 1;
  int i_biostime = 0;
  int i_dontwait = 0;
  int i_direct = 0;
  int i_timeout = gi_timeoutdef;
  double d_tolerance = gd_tolerancedef;
  int32_t l_advancesecs = 0;
  int i_zonegiven = 0;
  int i_pcutc = 0;  // 1: the PC is read and written in UTC (a source that sends UTC)
  uint16_t u_beforemidnight = gu_beforemidnightdef;
  double d_markeradvance = gd_markeradvancedef;
  int i_measureonly = 0;
  int i_ntpfeed = 0;
  char c_ntptarget[108] = "";
  char c_service[8] = "unit";
  int i_baud = 300;
  int i_baudgiven = 0;
  char c_fallback[i_maxfallbacks][32] = {};
  int i_nfallbacks = 0;
  int i_redialgap = gi_redialgapdef;
  int i_redialmaxfail = gi_redialmaxfaildef;
  int i_redialhold = gi_redialholddef;
  int i_redialmaxcalls = gi_redialmaxcallsdef;
  int i_redialwindow = gi_redialwindowdef;
  char c_logpath[i_maxpath] = "";   // the call log (ZAVTIME_LOG); "": not named
  char c_statedir[i_maxpath] = "";  // the state folder (ZAVTIME_STATEDIR); "": not named
  char c_config[i_maxpath] = "";    // --config: the configuration file; "": the default one
  int i_configgiven = 0;
};

// Copies s into the program's settings (ground/settings.h) and names the platform's device and
// paths that s gives.
void installsettings(const runsettings& s);
