// Time message capture: the program's precision instrument.
//
// The capture polls in a loop of fixed work: read the BIOS tick count, poll the serial kit,
// pause 1 ms. It counts its polls since the tick count last changed (u_count) and keeps the
// largest count reached at a change (u_countmax, the polls per tick). Every character fetched
// is stored with the tick count read right after the fetch and the poll count within its tick,
// so the on-time marker (the CR that ends the second group) is stamped as that tick count plus
// u_count / u_countmax, a fraction in steps of one poll. Nothing else happens inside the loop:
// the calendar clock is read only at polls that find no character, and the message is checked
// only after the 22nd character. The layout (CR-first or digit-first form, decided by the first
// character), the groups (six digits naming a time of day) and the three consecutive seconds
// are tested then. A line that is gone ends the capture at once.
#include <cctype>
#include <cstring>
#include <ctime>

#include "ground/clocksvc.h"
#include "ground/serialkit.h"
#include "ground/settings.h"
#include "timesource/unit/unit.h"

namespace {

constexpr uint16_t u_max = 22;  // characters of the time message

struct capture {
  char c_stuff[u_max + 1];   // the message, NUL-terminated
  uint32_t ul_times[u_max];  // tick count read right after each character was fetched
  uint16_t u_counts[u_max];  // polls within the tick at the poll that fetched it
  uint16_t u_countmax;       // polls per tick, the largest count seen at a tick change
};

// Fills cp with 22 characters. 1 when they came, 0 when more than 6 s passed without them or
// the line went away.
int capturemessage(capture& cp) {
  uint16_t u_p = 0;
  uint16_t u_count = 0;
  uint32_t ul_yysave = 0;  // 0: the first poll counts as a change of the tick count
  cp.u_countmax = 0;
  const int32_t ta = caltime();
  memset(cp.c_stuff, 0, sizeof cp.c_stuff);

  for (;;) {
    u_count = static_cast<uint16_t>(u_count + 1);
    const uint32_t ul_yy = getticks();
    if (ul_yy != ul_yysave) {
      if (u_count > cp.u_countmax) cp.u_countmax = u_count;
      u_count = 0;
    }
    ul_yysave = ul_yy;
    const int i_c = asigetc(gi_port);
    if (i_c > 0) {
      cp.ul_times[u_p] = getticks();
      cp.u_counts[u_p] = u_count;
      cp.c_stuff[u_p] = static_cast<char>(i_c);
      u_p = static_cast<uint16_t>(u_p + 1);
    } else {
      if (i_c == asigone) return 0;
      const int32_t tb = caltime();
      if (difftime(tb, ta) > 6.0) return 0;
    }
    if (u_p >= u_max) return 1;
    delay(1);
  }
}

// 1 when the three CRs of the message's form are in place.
int layoutok(const char* c_stuff, uint16_t ui_offs) {
  for (int k = ui_offs + 6; k <= ui_offs + 20; k += 7) {
    if (c_stuff[k] != '\r') return 0;
  }
  return 1;
}

// Results of the group checks.
enum groupcheck {
  group_ok,
  group_notdigits,  // a field is not two decimal digits
  group_notaday,    // hours above 23, or minutes or seconds above 59
};

// Two decimal digits at c: their value, or -1.
int twodigits(const char* c) {
  if (!isdigit(static_cast<unsigned char>(c[0])) || !isdigit(static_cast<unsigned char>(c[1]))) {
    return -1;
  }
  return (c[0] - '0') * 10 + (c[1] - '0');
}

// Seconds of day of the group at c_group: six decimal digits HHMMSS naming a time of day. One
// noisy message must not set the clock hours wrong, so a sign, a blank or a field out of range
// is no group, even where the three would still read as consecutive seconds.
groupcheck groupsecs(const char* c_group, uint32_t& ul_secs) {
  const int i_hrs = twodigits(c_group), i_mins = twodigits(c_group + 2);
  const int i_secs = twodigits(c_group + 4);
  if (i_hrs < 0 || i_mins < 0 || i_secs < 0) return group_notdigits;
  if (i_hrs > 23 || i_mins > 59 || i_secs > 59) return group_notaday;
  ul_secs = static_cast<uint32_t>(i_secs + 60 * i_mins + 3600 * i_hrs);
  return group_ok;
}

// 1 when b follows a, 00:00:00 following 23:59:59.
int follows(uint32_t a, uint32_t b) { return (a + 1 == b) || (b + ul_secsperday - 1 == a); }

}  // namespace

int gettim(double& d_ticktime, uint32_t& l_extime) {
  capture cp;
  uint32_t ul_totsecs[3] = {0, 0, 0};

  if (capturemessage(cp) == 0) return marker_none;
  const uint16_t ui_offs = (cp.c_stuff[0] == '\r') ? 1 : 0;
  const int i_stat = layoutok(cp.c_stuff, ui_offs) ? marker_good : marker_none;

  const int m = ui_offs + 13;  // the on-time marker
  const double d_a1 = cp.u_counts[m];
  const double d_a2 = cp.u_countmax;
  // u_countmax is 0 only when the count read 0 throughout; the fraction is then 0.
  d_ticktime = static_cast<double>(cp.ul_times[m]) + (d_a2 > 0.0 ? d_a1 / d_a2 : 0.0);

  groupcheck e_groups = group_ok;
  for (int i = 0; i < 3; ++i) {
    const groupcheck e_r = groupsecs(cp.c_stuff + ui_offs + 7 * i, ul_totsecs[i]);
    if (e_r == group_notdigits) return marker_notdigits;
    if (e_r == group_notaday) e_groups = group_notaday;
  }
  if (e_groups != group_ok) return marker_notatime;
  if (!follows(ul_totsecs[1], ul_totsecs[2]) || !follows(ul_totsecs[0], ul_totsecs[1])) {
    return marker_notatime;
  }
  l_extime = ul_totsecs[1];
  return i_stat;
}
