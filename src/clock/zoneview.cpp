// Local views of a PC kept in UTC, and the note of a zone change during the call.
#include "clock/zoneview.h"

#include "ground/clockconst.h"
#include "ground/console.h"
#include "ground/datespp.h"

namespace {

// +hh:mm of a zone given in seconds east of UTC.
void printzone(int32_t l_zone) {
  const char c_sign = l_zone < 0 ? '-' : '+';
  const int32_t l_abs = l_zone < 0 ? -l_zone : l_zone;
  conprintf("UTC%c%02d:%02d", c_sign, static_cast<int>(l_abs / 3600),
            static_cast<int>(l_abs % 3600 / 60));
}

}  // namespace

void shownlocal(int i_utc, uint32_t& ul_secs, dosdate& s_d) {
  if (!i_utc) return;
  int32_t l_s = static_cast<int32_t>(ul_secs) + localoffset();
  const int32_t l_day = static_cast<int32_t>(ul_secsperday);
  if (l_s >= l_day) {
    l_s -= l_day;
    stepdosdate(s_d, 1);
  } else if (l_s < 0) {
    l_s += l_day;
    stepdosdate(s_d, -1);
  }
  ul_secs = static_cast<uint32_t>(l_s);
}

uint32_t shownsecs(int i_utc, uint32_t ul_secs) {
  dosdate s_d{2000, 1, 1};
  shownlocal(i_utc, ul_secs, s_d);
  return ul_secs;
}

void notezonechange(int i_utc, int32_t& l_zone) {
  if (!i_utc) return;
  const int32_t l_now = localoffset();
  if (l_now == l_zone) return;
  conprintf(" The local time changed from ");
  printzone(l_zone);
  conprintf(" to ");
  printzone(l_now);
  conprintf(" during the call: the clock is kept in UTC, so it is not moved \n");
  l_zone = l_now;
}
