// The European telephone time code as a time source. The centre sends a line every second by
// itself; each is read byte by byte with the arrival of each byte (lineread.h), and it is used
// when the reader takes it (euroline.h) and it names the second after the line just before it.
// Its marker is the second's start: the LF's arrival, wholly received, less one character time
// at the port's speed (the change from the CR to the LF), as the lower envelope of what every
// character of the line tells of that instant (arrival.h). A line that fails is not used and is
// counted; the good line after it has nothing to follow and waits for the next.
#include "timesource/euro/eurosource.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <string>
#include <string_view>

#include "ground/calendar.h"
#include "ground/clocksvc.h"
#include "ground/console.h"
#include "ground/settings.h"
#include "link/lineread.h"
#include "timesource/arrival.h"
#include "timesource/euro/eurocal.h"
#include "timesource/euro/euroline.h"

namespace {

constexpr int64_t l_nspersec = 1000000000;
constexpr int64_t l_handshakens = 10 * l_nspersec;  // for the first good line
constexpr int64_t l_markerns = 5 * l_nspersec;      // for a usable line in a pass

// What the call has read so far, in the call's instance, so calls do not share it.
struct eurostate : sourcestate {
  euro::line prev{};                           // the last line read, when i_prevgood
  int i_prevgood = 0;                          // the last line read was good
  int i_seengood = 0;                          // a good line came in this call
  int i_refused = 0;                           // lines refused since the first good one
  euro::refusal e_last = euro::refusal::none;  // why the last refused line was refused
  euro::line pending{};                        // a usable line that date() read for the next marker
  int64_t l_pendingstart = 0;
  int i_pending = 0;
  int i_startwhole = 1;     // the last line's second's start came from all of it (else its LF)
  std::string c_shownzone;  // what the verbose output last said of the zone and notices
  char c_shownleap = 0;
};

// The monotonic instant (ns) at which the second of a line began: the change from its CR to
// its LF, that is the LF's arrival less one character time. The centre sends the line back to
// back, so each of the line's last u_len characters tells that instant too: their lower envelope
// (a burst of the port or a late read only makes stamps late), or the LF's own stamp when the
// line was not back to back (noise before it).
int64_t secondstart(const stampedline& ln, size_t u_len, int* i_whole) {
  const int64_t l_char = static_cast<int64_t>(std::llround(chartime() * l_nspersec));
  const size_t u_first = ln.u_len - u_len;
  return arrivalofmarker(ln.l_at + u_first, u_len, u_len - 1, chartime(), i_whole).l_at - l_char;
}

// Says what the line tells of the zone, the next change, a leap second and the delay, when it
// differs from what was said last (verbose only).
void showzone(eurostate& st, const euro::line& l) {
  if (!thesettings().i_verbose || (l.zone == st.c_shownzone && l.leap == st.c_shownleap)) return;
  st.c_shownzone = l.zone;
  st.c_shownleap = l.leap;
  const int i_off = l.offset_min;
  conprintf(" Zone %s (UTC%c%d:%02d)", l.zone.c_str(), i_off < 0 ? '-' : '+', std::abs(i_off) / 60,
            std::abs(i_off) % 60);
  if (l.next_month != 0) {
    conprintf(", next change %02u-%02u at %02u:00", l.next_day, l.next_month, l.next_hour);
  }
  conprintf(", DUT1 %+.1f s, advance %.1f ms (%s) \n", l.dut1_tenths / 10.0,
            l.delay_tenth_ms / 10.0, l.mark == euro::marker::assumed ? "assumed" : "measured");
  if (l.leap != 0) {
    conprintf(" Leap second announced: one %s at the end of month %02u \n",
              l.leap == '+' ? "inserted" : "left out", l.leap_month);
  }
}

// Counts a refused line and says why (verbose only).
void refuse(eurostate& st, const char* c_why) {
  st.i_refused++;
  if (thesettings().i_verbose)
    conprintf(" Time code line not used (%s), %d so far \n", c_why, st.i_refused);
}

// got_first: a good line that follows none (the first of the call, or the first after a fault).
enum got { got_usable, got_first, got_notused, got_none, got_gone };

// Reads one line and checks it; got_usable (or got_first) with l and its second's start in
// l_start (ns).
got readline(eurostate& st, int64_t l_deadline, euro::line& l, int64_t& l_start) {
  stampedline ln;
  const lineresult r = readstampedline(ln, l_deadline);
  if (r == line_gone || r == line_nocarrier) return got_gone;
  if (r == line_none) return got_none;
  std::string_view text(ln.c_text, ln.u_len);
  if (text.size() > 80) text.remove_prefix(text.size() - 80);  // noise before the line
  euro::line now{};
  const euro::refusal e = euro::parse(text, &now);
  if (e != euro::refusal::none) {
    st.e_last = e;
    if (st.i_seengood) refuse(st, euro::refusal_name(e));
    st.i_prevgood = 0;
    return got_notused;
  }
  const int i_follows = st.i_prevgood && euro::follows(st.prev, now);
  if (st.i_prevgood && !i_follows) {
    st.e_last = euro::refusal::none;
    refuse(st, "not consecutive");
  }
  st.prev = now;
  st.i_prevgood = 1;
  st.i_seengood = 1;
  showzone(st, now);
  l = now;
  l_start = secondstart(ln, text.size(), &st.i_startwhole);
  return i_follows ? got_usable : got_first;
}

// 1 when the PC can be set from this line's second: not 23:59:60, nor the second before a leap
// second, whose next second is not the one after it on the PC's clock.
int settable(const euro::line& l) {
  if (l.utc_sec >= 86400) return 0;
  if (l.leap == 0) return 1;
  const calendar::civil d = calendar::civil_from_days(l.utc_days);
  if (d.month != l.leap_month || d.day != eurocal::month_length(d.year, d.month)) return 1;
  return l.utc_sec != (l.leap == '+' ? 86399u : 86398u);
}

// The next usable, settable line until a deadline.
markerresult nextline(eurostate& st, euro::line& l, int64_t& l_start) {
  if (st.i_pending) {
    st.i_pending = 0;
    l = st.pending;
    l_start = st.l_pendingstart;
    return markerresult::good;
  }
  const int64_t l_deadline = monotonicns() + l_markerns;
  int i_came = 0;
  for (;;) {
    const got g = readline(st, l_deadline, l, l_start);
    if (g == got_usable && settable(l)) return markerresult::good;
    if (g == got_gone) return markerresult::gone;
    if (g == got_none) break;
    i_came = 1;
  }
  if (!i_came) return markerresult::none;
  return st.e_last == euro::refusal::not_digit ? markerresult::notdigits : markerresult::notatime;
}

std::unique_ptr<sourcestate> eurostatemade() { return std::make_unique<eurostate>(); }

// The centre is there once one good line came; that line is kept for the first setting, which
// then needs no second line.
callresult eurohandshake(sourcestate& s) {
  eurostate& st = static_cast<eurostate&>(s);
  const int64_t l_deadline = monotonicns() + l_handshakens;
  for (;;) {
    euro::line l;
    int64_t l_start;
    const got g = readline(st, l_deadline, l, l_start);
    if (g == got_gone) return {callend::linegone, 1};
    if (g == got_none) break;
    if ((g == got_first || g == got_usable) && settable(l)) {
      st.pending = l;
      st.l_pendingstart = l_start;
      st.i_pending = 1;
    }
    if (st.i_seengood) return goon;
  }
  conprintf(" No good line of the European time code \n");
  return {callend::nostatus, 1};
}

// The UTC date of the next usable line, which is kept for the marker that follows.
dateresult eurodate(sourcestate& s, sourcedate& sd) {
  eurostate& st = static_cast<eurostate&>(s);
  euro::line l;
  int64_t l_start;
  const markerresult r = nextline(st, l, l_start);
  if (r == markerresult::gone) return dateresult::gone;
  if (r != markerresult::good) return dateresult::none;
  const calendar::civil d = calendar::civil_from_days(l.utc_days);
  sd.l_askedns = l_start;
  sd.u_year = static_cast<uint16_t>(d.year);
  sd.u_month = static_cast<uint16_t>(d.month);
  sd.u_date = static_cast<uint16_t>(d.day);
  st.pending = l;
  st.l_pendingstart = l_start;
  st.i_pending = 1;
  return dateresult::good;
}

// Its arrival is the lower envelope of what the line's characters tell; the centre advanced it
// by W.
markerresult euromarker(sourcestate& s, sample& m) {
  euro::line l;
  int64_t l_start = 0;
  eurostate& st = static_cast<eurostate&>(s);
  const markerresult r = nextline(st, l, l_start);
  m.l_arrivalns = l_start;
  m.how = st.i_startwhole ? arrivalestimate::envelope : arrivalestimate::own;
  if (r != markerresult::good) return r;
  m.ul_second = l.utc_sec;
  m.i_leap = l.leap == '+' ? 1 : l.leap == '-' ? -1 : 0;
  m.d_advance = l.delay_tenth_ms * 1e-4;
  return r;
}

}  // namespace

// No delay of its own (no loop-back: the line's W is the advance the centre applied, /M is the
// rest), nothing between passes, and no words to hang up (the modem's hang-up ends the call).
const timesource eurosource = {
    .c_name = "euro",
    .i_defaultbaud = 1200,
    .i_minbaud = 1200,
    .makestate = eurostatemade,
    .handshake = eurohandshake,
    .date = eurodate,
    .nextmarker = euromarker,
    .i_utc = 1,
    .i_hangsup = 1,
};
