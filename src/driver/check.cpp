// --check: the settings as a call would use them, checked without dialling: every dial string
// fits and the port's device is there and a character device. Nothing is opened or sent.
#include "driver/driver.h"
#include "ground/console.h"
#include "ground/platformconf.h"
#include "ground/serialkit.h"
#include "ground/settings.h"

namespace {

// What the call would do with the clock.
const char* purpose() {
  if (thesettings().i_ntpfeed) return "feed an NTP daemon, set nothing";
  if (thesettings().i_measureonly) return "measure the clock, set nothing";
  return "set the clock";
}

}  // namespace

void checkonly() {
  const settings& set = thesettings();
  dialplan plan;
  int i_bad = builddialplan(plan) < 0;
  if (checkportdevice(set.i_port) < 0) i_bad = 1;
  if (i_bad) _asiexit(1);
  char c_device[256];
  portdevicename(set.i_port, c_device, sizeof c_device);
  conprintf(" Settings are good: the %s service at %d baud on COM%d (%s), ", set.c_service,
            set.i_baud, set.i_port + 1, c_device);
  if (set.i_direct) {
    conprintf("wired direct");
  } else {
    conprintf("number %s", set.c_number);
    for (int i = 0; i < set.i_nfallbacks; i++) conprintf(", then %s", set.c_fallback[i]);
  }
  conprintf("; the call would %s. Nothing was dialled. \n", purpose());
  _asiexit(0);
}
