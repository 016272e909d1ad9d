// Time message capture: the program's precision instrument.
//
// The capture sleeps in the serial kit's wait until a byte or its deadline and takes every byte
// that waits at once (nextstamped), so each character keeps its own arrival on the monotonic
// clock, not the next poll's. Nothing else happens while the message comes in: the message is
// checked only after the 22nd character. The layout (CR-first or digit-first form, decided by the
// first character), the groups (six digits naming a time of day) and the three consecutive
// seconds are tested then. The on-time marker (the CR that ends the second group) is stamped from
// the lower envelope of all 22 characters at their known spacing (arrival.h: bursts of the port
// only make stamps late), from the characters after it when the unit paused before it; when the
// process was stopped or read late (bytes that came one by one taken together), or the
// characters after it did not arrive at the line's pace, its stamp is stale and the message is
// not used. A line that is gone ends the capture at once.
#include <cctype>
#include <cstring>

#include "ground/clocksvc.h"
#include "ground/console.h"
#include "ground/serialkit.h"
#include "ground/settings.h"
#include "link/lineread.h"
#include "timesource/arrival.h"
#include "timesource/unit/unit.h"

namespace {

constexpr uint16_t u_max = 22;                 // characters of the time message
constexpr int64_t l_waitns = 6'000'000'000LL;  // the longest wait for the message

struct capture {
  char c_stuff[u_max + 1];  // the message, NUL-terminated
  int64_t l_at[u_max];      // the arrival of each character, monotonic nanoseconds
};

// Fills cp with 22 characters: gettim_good when they came, gettim_none when 6 s passed without
// them, gettim_gone when the line went away.
int capturemessage(capture& cp) {
  const int64_t l_deadline = monotonicns() + l_waitns;
  memset(cp.c_stuff, 0, sizeof cp.c_stuff);
  for (uint16_t u_p = 0; u_p < u_max; ++u_p) {
    const int i_c = nextstamped(cp.l_at[u_p], l_deadline);
    if (i_c == asigone) return gettim_gone;
    if (i_c <= 0) return gettim_none;
    cp.c_stuff[u_p] = static_cast<char>(i_c);
  }
  return gettim_good;
}

// 1 when a read took bytes that came one a character time before it: a stopped or late process,
// since this path hands bytes over one by one (the message's first read held one byte), or a
// byte after the marker alone in its read later than the line's pace allows (the half of a
// character and 2 ms of jitter). A burst of the port's FIFO or USB timer is neither.
int stampedlate(const capture& cp, int m, int64_t l_marker) {
  const double d_char_ns = chartime() * 1e9;
  const linearrival a = arrivalofline(cp.l_at, u_max, 0, chartime());
  const int i_singles = a.u_largest > 1 && cp.l_at[1] != cp.l_at[0];
  if (i_singles) return 1;
  for (int i = m; i < u_max; ++i) {
    const int i_alone = (i == 0 || cp.l_at[i - 1] != cp.l_at[i]) &&
                        (i + 1 == u_max || cp.l_at[i + 1] != cp.l_at[i]);
    const double d_late = static_cast<double>(cp.l_at[i] - l_marker) - (i - m) * d_char_ns;
    if (i_alone && d_late > d_char_ns / 2 + 2e6) return 1;
  }
  return 0;
}

// The marker's arrival (monotonic ns) into l_at: 1, or 0 when its stamp is stale (stampedlate).
// From all 22 characters at their spacing when they came back to back, else from the characters
// from the marker on (the unit paused before it).
int markerarrival(const capture& cp, int m, int64_t& l_at) {
  int i_whole = 1;
  const linearrival a =
      arrivalofmarker(cp.l_at, u_max, static_cast<size_t>(m), chartime(), &i_whole);
  if ((!i_whole && !a.i_backtoback) || stampedlate(cp, m, a.l_at)) {
    conprintf(" Time message stamped late: pass not used \n");
    return 0;
  }
  if (!i_whole && thesettings().i_verbose)
    conprintf(" Time message not back to back: marker stamped on its own \n");
  l_at = a.l_at;
  return 1;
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

int gettim(int64_t& l_arrivalns, uint32_t& l_extime) {
  capture cp;
  uint32_t ul_totsecs[3] = {0, 0, 0};

  if (const int i_c = capturemessage(cp); i_c != gettim_good) return i_c;
  const uint16_t ui_offs = (cp.c_stuff[0] == '\r') ? 1 : 0;
  const int i_stat = layoutok(cp.c_stuff, ui_offs) ? gettim_good : gettim_none;

  const int m = ui_offs + 13;  // the on-time marker
  int64_t l_marker = 0;
  if (!markerarrival(cp, m, l_marker)) return gettim_stale;
  l_arrivalns = l_marker;

  groupcheck e_groups = group_ok;
  for (int i = 0; i < 3; ++i) {
    const groupcheck e_r = groupsecs(cp.c_stuff + ui_offs + 7 * i, ul_totsecs[i]);
    if (e_r == group_notdigits) return gettim_notdigits;
    if (e_r == group_notaday) e_groups = group_notaday;
  }
  if (e_groups != group_ok) return gettim_notatime;
  if (!follows(ul_totsecs[1], ul_totsecs[2]) || !follows(ul_totsecs[0], ul_totsecs[1])) {
    return gettim_notatime;
  }
  l_extime = ul_totsecs[1];
  return i_stat;
}
