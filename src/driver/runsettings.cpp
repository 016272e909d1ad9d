// The settings value copied into the program's settings, and the platform told of its device
// and paths.
#include "driver/runsettings.h"

#include <cstring>

#include "ground/clocksvc.h"
#include "ground/platformconf.h"

void installsettings(const runsettings& s) {
  setdefaults();
  std::strcpy(gc_number, s.c_number);
  std::strcpy(gc_prefix, s.c_prefix);
  gi_port = s.i_port;
  gi_hwirq = s.i_hwirq;
  gi_specialirq = s.i_specialirq;
  gi_verbose = s.i_verbose;
  gi_biostime = s.i_biostime;
  gi_dontwait = s.i_dontwait;
  gi_direct = s.i_direct;
  gi_timeout = s.i_timeout;
  gd_tolerance = s.d_tolerance;
  gl_advancesecs = s.l_advancesecs;
  gu_beforemidnight = s.u_beforemidnight;
  gd_markeradvance = s.d_markeradvance;
  gi_measureonly = s.i_measureonly;
  gi_ntpfeed = s.i_ntpfeed;
  std::strcpy(gc_ntptarget, s.c_ntptarget);
  std::strcpy(gc_service, s.c_service);
  gi_baud = s.i_baud;
  gi_nfallbacks = s.i_nfallbacks;
  for (int i = 0; i < s.i_nfallbacks; i++) std::strcpy(gc_fallback[i], s.c_fallback[i]);
  gi_redialgap = s.i_redialgap;
  gi_redialmaxfail = s.i_redialmaxfail;
  gi_redialhold = s.i_redialhold;
  gi_redialmaxcalls = s.i_redialmaxcalls;
  gi_redialwindow = s.i_redialwindow;
  if (s.i_pcutc) clockutc();
  if (s.c_device[0] != '\0') setportdevice(s.i_port, s.c_device);
  if (s.c_logpath[0] != '\0') setplatformpath("ZAVTIME_LOG", s.c_logpath);
  if (s.c_statedir[0] != '\0') setplatformpath("ZAVTIME_STATEDIR", s.c_statedir);
}
