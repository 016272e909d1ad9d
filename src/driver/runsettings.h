// The settings of one run as one value: what the configuration file and then the command line
// give, checked and complete, before the driver installs them as the program's settings.
#pragma once
#include <cstdint>

#include "ground/settings.h"

constexpr int i_maxpath = 256;  // a path of the device, the call log or the state folder

// The program's settings and what only the driver needs: whether a number, a zone or a speed
// was given, the PC kept in UTC, the device and the paths the platform is told of, --config.
struct runsettings : settings {
  int i_numbergiven = 0;
  char c_device[i_maxpath] = "";  // the device of the port instead of its usual one; "": none
  int i_zonegiven = 0;
  int i_pcutc = 0;  // 1: the PC is read and written in UTC (a source that sends UTC)
  int i_baudgiven = 0;
  char c_logpath[i_maxpath] = "";   // the call log (ZAVTIME_LOG); "": not named
  char c_statedir[i_maxpath] = "";  // the state folder (ZAVTIME_STATEDIR); "": not named
  char c_config[i_maxpath] = "";    // --config: the configuration file; "": the default one
  int i_configgiven = 0;
};

// Installs s as the program's settings (ground/settings.h), once, and names the platform's device
// and paths that s gives.
void installsettings(const runsettings& s);
