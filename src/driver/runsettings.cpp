// The settings value installed as the program's settings, and the platform told of its device
// and paths.
#include "driver/runsettings.h"

#include "ground/clocksvc.h"
#include "ground/platformconf.h"

void installsettings(const runsettings& s) {
  putsettings(s);
  if (s.i_pcutc) clockutc();
  if (s.c_device[0] != '\0') setportdevice(s.i_port, s.c_device);
  if (s.c_logpath[0] != '\0') setplatformpath("ZAVTIME_LOG", s.c_logpath);
  if (s.c_statedir[0] != '\0') setplatformpath("ZAVTIME_STATEDIR", s.c_statedir);
}
