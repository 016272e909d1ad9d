// ACTS behind the time-source seam. After its greeting and header the service sends one line a
// second; each names the UTC second at which its on-time marker ('*' or '#', the line's last
// character) arrives wholly received, so the marker's own arrival stamp is that second. Every
// marker is sent back the moment it is taken: after three in a row the service advances its
// markers by the line's one-way delay and marks them '#'. A line is used only when it passes
// the layout and range checks and names the second after the line taken before it (or after a
// stray line that itself followed none, which starts a new run); a line that fails is counted
// and skipped.
//
// Each marker is stamped from its line's characters at their spacing, as their lower envelope
// (arrival.h), so a burst of the port or a late read does not make it late; a marker sent back
// late (read late, in a burst) makes the service's round trip long by that much and its advance
// long by half of it, so the marker is taken later by half the lateness of the returns that the
// service averaged, and the run sees the advance less that. The clock's loop averages the
// markers, and with them the advance that each line gives (msADV), the service's measure of the
// line. A marker counts only while its run holds: the run's lines arrive, less their named seconds,
// within a few milliseconds of their mean, and give an advance within a millisecond and a half of
// theirs. A line that departs starts a new run (the line's delay moved, or the service followed
// it), and the markers of a calibrated run count from its third line, once the new advance has
// held; the runs before the first marker taken, and the one that the first calibrated marker
// starts, count at once (the service measured the line before it sent it).
//
// What the call has read lives in the call's instance (actsreading), made afresh for each call.
#include "timesource/acts/actssource.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "ground/clocksvc.h"
#include "ground/console.h"
#include "ground/serialkit.h"
#include "ground/settings.h"
#include "link/lineread.h"
#include "timesource/acts/actsline.h"
#include "timesource/arrival.h"

namespace {

constexpr int64_t l_nspersec = 1000000000;
constexpr int64_t l_firstlinens = 10 * l_nspersec;  // from the connection to a good time line
constexpr int64_t l_calibratens = 10 * l_nspersec;  // the wait for '#' before going on with '*'
constexpr int64_t l_nextlinens = 2500000000;        // for the next good line: one may be lost
constexpr int64_t l_settlens = 8 * l_nspersec;      // for a line whose run counts
constexpr int i_calllimits = 40;                    // the service ends a call after this
constexpr uint16_t u_notshown = 0xffff;
constexpr int64_t l_samerunns = 4000000;     // a line further than this from the mean starts anew
constexpr double d_sameadvms = 1.5;          // an advance further than this from the mean, too
constexpr int64_t l_wrongrunns = 500000000;  // further still: the run before was a wrong line's
constexpr int i_heldlines = 3;               // lines of a new calibrated run before it counts
constexpr int i_servicetrips = 3;            // returned markers whose round trips it averages

// A line that passed every check: its fields, its marker's arrival (monotonic ns, smoothed), and
// 1 when its run counts (joinrun).
struct goodline {
  actsline a;
  int64_t l_at = 0;
  int i_counts = 0;
};

struct actsreading : sourcestate {
  actsline last;         // the latest line taken, the one the next must follow
  int64_t l_lastat = 0;  // its marker's arrival, monotonic ns
  int i_havelast = 0;
  int i_checked = 0;      // 1 when `last` followed the line before it (its date may be given)
  actsline stray;         // the latest line of good fields that followed none: a line that
  int64_t l_strayat = 0;  // follows it starts a new run (the one before was the wrong one)
  int i_havestray = 0;
  int i_refused = 0;  // time lines that failed a check
  // `last` just came and is the next marker (its date is read from it too): i_pending, and the
  // line as read in pending.
  int i_pending = 0;
  goodline pending;
  uint16_t u_shownleap = u_notshown, u_showntt = u_notshown;
  // The run of lines that agree: their count, the mean of arrival less named second (ns, from
  // the run's first) and of the advance (ms); i_counts: its markers count.
  int i_nrun = 0;
  int64_t l_runfirst = 0;
  double d_runoffns = 0.0, d_runadvms = 0.0;
  int i_counts = 0;
  int i_calibrated = 0;  // a calibrated ('#') line came before this run
  int i_taken = 0;       // a marker was taken (a run that starts now must hold first)
  int64_t l_returnlate[i_servicetrips + 1] = {};  // how late the latest markers went back, ns
  int i_nreturned = 0, i_nextreturned = 0;
  int i_lastwhole = 1;  // the latest marker came from its whole line (else from itself on)
};

enum actsread { read_good, read_none, read_gone };

// Sends each marker back at once, as the service asks, so that it can measure the line.
void returnmarker(int c) {
  if (c == '*' || c == '#') asiputc(thesettings().i_port, c);
}

// The index of the line's last character before its CR and LF (the marker of a time line).
size_t lastcharat(const stampedline& ln) {
  size_t n = ln.u_len;
  while (n > 0 && (ln.c_text[n - 1] == '\r' || ln.c_text[n - 1] == '\n')) --n;
  return n > 0 ? n - 1 : 0;
}

const char* refusal(actsresult r) {
  switch (r) {
    case acts_layout:
      return "layout";
    case acts_digits:
      return "not digits";
    case acts_range:
      return "out of range";
    case acts_mjd:
      return "MJD and date differ";
    case acts_label:
      return "not UTC(NIST)";
    case acts_good:
      break;
  }
  return "not the next second";
}

void refuse(actsreading& st, const char* c_why) {
  ++st.i_refused;
  if (thesettings().i_verbose)
    conprintf(" ACTS line refused (%s): %d so far \n", c_why, st.i_refused);
}

// The arrival of time line ln's marker: the lower envelope of the line's stamps at their
// spacing (the service sends it back to back), or of the marker's and those after it when they
// do not come so; and how late the marker went back (its read's moment, when returnmarker sent
// it, less that arrival), for the returns.
int64_t linemarker(actsreading& st, const stampedline& ln) {
  const size_t u_m = lastcharat(ln);
  const int64_t l_at = arrivalofmarker(ln.l_at, ln.u_len, u_m, chartime(), &st.i_lastwhole).l_at;
  st.l_returnlate[st.i_nextreturned] = ln.l_at[u_m] - l_at;
  st.i_nextreturned = (st.i_nextreturned + 1) % (i_servicetrips + 1);
  if (st.i_nreturned <= i_servicetrips) ++st.i_nreturned;
  return l_at;
}

// Half the mean lateness of the returns before the latest one, which the service's advance for
// the latest line holds (ns); 0 for an uncalibrated marker, whose advance is the service's own.
int64_t returnedlate(const actsreading& st, const actsline& a) {
  if (a.c_mark != '#' || st.i_nreturned < 2) return 0;
  int64_t l_sum = 0;
  for (int i = 1; i < st.i_nreturned; ++i) {
    const int i_at = (st.i_nextreturned - 1 - i + 2 * (i_servicetrips + 1)) % (i_servicetrips + 1);
    l_sum += st.l_returnlate[i_at];
  }
  return l_sum / (st.i_nreturned - 1) / 2;
}

int64_t secondcount(const actsline& a) {
  return int64_t{a.l_mjd} * ul_secsperday + a.u_hour * 3600 + a.u_min * 60 + a.u_sec;
}

// Line a, its marker at l_at, joins the run of lines that agree, or starts a new one; 1 when its
// marker counts.
int joinrun(actsreading& st, const actsline& a, int64_t l_at) {
  const int64_t l_off = l_at - secondcount(a) * l_nspersec;
  const double d_departns = std::fabs(static_cast<double>(l_off - st.l_runfirst) - st.d_runoffns);
  const int i_new = st.i_nrun == 0 || d_departns > l_samerunns ||
                    std::fabs(a.d_advms - st.d_runadvms) > d_sameadvms;
  if (i_new) {
    // Before any marker was taken there is nothing to hold to; the first calibrated line ends
    // the default advance (the service measured the line first); and a run seconds away
    // follows a line that named a wrong second: each counts at once.
    st.i_counts = !st.i_taken || (a.c_mark == '#' && !st.i_calibrated) || d_departns > l_wrongrunns;
    st.i_nrun = 0;
    st.l_runfirst = l_off;
    st.d_runoffns = 0.0;
    st.d_runadvms = 0.0;
  }
  if (a.c_mark == '#') st.i_calibrated = 1;
  ++st.i_nrun;
  st.d_runoffns += (static_cast<double>(l_off - st.l_runfirst) - st.d_runoffns) / st.i_nrun;
  st.d_runadvms += (a.d_advms - st.d_runadvms) / st.i_nrun;
  if (st.i_nrun >= i_heldlines) st.i_counts = 1;
  return st.i_counts;
}

// 1 when cur (its marker at l_cur) names the second that follows prev (at l_prev) as the
// seconds between the two markers count them: the next second for adjacent lines (through a
// leap second), else as many seconds as passed.
int follows(const actsline& prev, int64_t l_prev, const actsline& cur, int64_t l_cur) {
  const int64_t l_n = std::llround(static_cast<double>(l_cur - l_prev) / l_nspersec);
  if (l_n == 1) return actsconsecutive(prev, cur);
  return l_n > 1 && secondcount(cur) - secondcount(prev) == l_n ? 1 : 0;
}

const char* ttmeaning(uint16_t u_tt) {
  if (u_tt == 0) return "US standard time";
  if (u_tt == 50) return "US daylight saving time";
  // the count falls day by day through the month of a change, until the change
  return u_tt < 50 ? "US change to standard time this month"
                   : "US change to daylight saving time this month";
}

const char* leapmeaning(uint16_t u_leap) {
  if (u_leap == 1) return "a leap second is added at this month's end";
  if (u_leap == 2) return "a second is deleted at this month's end";
  return "no leap second this month";
}

// The daylight-saving code and the leap-second notice, when verbose, whenever they change.
void shownotices(actsreading& st, const actsline& a) {
  if (!thesettings().i_verbose || (a.u_tt == st.u_showntt && a.u_leap == st.u_shownleap)) return;
  st.u_showntt = a.u_tt;
  st.u_shownleap = a.u_leap;
  conprintf(" ACTS: TT %02u (%s), L %u (%s), DUT1 %+.1f s \n", unsigned{a.u_tt}, ttmeaning(a.u_tt),
            unsigned{a.u_leap}, leapmeaning(a.u_leap), a.i_dut1 / 10.0);
}

// Reads lines until one passes every check, or until l_deadline_ns: that line in g. The text
// before the first time line (greeting, header) is skipped; the very first time line has nothing
// to follow and is taken on its fields alone. A line that follows neither the latest line taken
// nor the latest stray one is refused.
actsread readgood(actsreading& st, int64_t l_deadline_ns, goodline& g) {
  for (;;) {
    stampedline ln;
    const lineresult r = readstampedline(ln, l_deadline_ns, returnmarker);
    if (r == line_gone || r == line_nocarrier) return read_gone;
    if (r == line_none) return read_none;
    if (!isactstimeline(ln.c_text, ln.u_len)) {
      if (st.i_havelast && ln.c_text[lastcharat(ln)] > ' ') refuse(st, "no marker");
      continue;
    }
    const int64_t l_at = linemarker(st, ln);
    actsline cur;
    if (readactsline(ln.c_text, ln.u_len, cur) != acts_good) {
      refuse(st, refusal(cur.result));
      continue;
    }
    const int i_first = !st.i_havelast;
    const int i_follows =
        !i_first && (follows(st.last, st.l_lastat, cur, l_at) ||
                     (st.i_havestray && follows(st.stray, st.l_strayat, cur, l_at)));
    if (!i_first && !i_follows) {
      st.stray = cur;
      st.l_strayat = l_at;
      st.i_havestray = 1;
      refuse(st, refusal(acts_good));
      continue;
    }
    st.last = cur;
    st.l_lastat = l_at;
    st.i_havelast = 1;
    st.i_checked = !i_first;
    st.i_havestray = 0;
    if (!i_first) shownotices(st, cur);
    g.a = cur;
    const int64_t l_late = returnedlate(st, cur);
    g.l_at = l_at + l_late;
    actsline measured = cur;  // the advance that the line's delay alone gives
    measured.d_advms -= static_cast<double>(l_late) * 1e-6;
    g.i_counts = joinrun(st, measured, g.l_at);
    return read_good;
  }
}

// The latest line taken, g, is held for the next marker: its date was read from it, so its time
// is too.
void holdpending(actsreading& st, const goodline& g) {
  st.i_pending = 1;
  st.pending = g;
}

std::unique_ptr<sourcestate> actsstate() { return std::make_unique<actsreading>(); }

callresult actshandshake(sourcestate& s) {
  actsreading& st = static_cast<actsreading&>(s);
  if (thesettings().i_verbose) conprintf("\n Waiting for the ACTS time code ");
  goodline g;
  const actsread r = readgood(st, monotonicns() + l_firstlinens, g);
  const actsline& a = g.a;
  if (r == read_gone) return {callend::linegone, 1};
  if (r == read_none) {
    conprintf(" No ACTS time code came \n");
    return {callend::nostatus, 1};
  }
  if (thesettings().i_verbose) {
    conprintf(" Got [%04u-%02u-%02u %02u:%02u:%02u UTC] \n", unsigned{a.u_year},
              unsigned{a.u_month}, unsigned{a.u_day}, unsigned{a.u_hour}, unsigned{a.u_min},
              unsigned{a.u_sec});
  }
  shownotices(st, a);
  return goon;
}

// The service measures the line from the markers sent back; the program waits up to 10 s for
// its first calibrated marker ('#') and goes on with the default advance without one.
delayresult actsdelay(sourcestate& s) {
  const settings& set = thesettings();
  actsreading& st = static_cast<actsreading&>(s);
  if (set.i_verbose) conprintf(" Returning markers for the service to measure the line ");
  const int64_t l_until = monotonicns() + l_calibratens;
  for (;;) {
    goodline g;
    const actsread r = readgood(st, l_until, g);
    if (r == read_gone) return {{callend::linegone, 1}, {}};
    if (r == read_none) break;
    if (g.a.c_mark == '#') {
      if (set.i_verbose) conprintf("# Calibrated: advance %5.1f ms \n", g.a.d_advms);
      holdpending(st, g);  // the first setting takes this line's date and marker
      return {};
    }
    if (set.i_verbose) conprintf("*");
  }
  conprintf(
      " No calibrated marker (#) within %d s: going on with the service's %.0f ms advance (/M "
      "corrects the rest) \n",
      static_cast<int>(l_calibratens / l_nspersec), d_actsdefaultadvancems);
  return {};
}

// The date of the latest checked line, asked "at" its marker. A line that has just come is the
// next marker too, so its date and its time are read from one line; otherwise the marker read
// next lies a second later, and the pairing sees a midnight passed in between.
dateresult actsdate(sourcestate& s, sourcedate& sd) {
  actsreading& st = static_cast<actsreading&>(s);
  if (!st.i_checked) {
    goodline g;
    const actsread r = readgood(st, monotonicns() + l_nextlinens, g);
    if (r == read_gone) return dateresult::gone;
    if (r != read_good || !st.i_checked) return dateresult::none;
    holdpending(st, g);
  }
  sd.l_askedns = st.l_lastat;
  sd.u_year = st.last.u_year;
  sd.u_month = st.last.u_month;
  sd.u_date = st.last.u_day;
  return dateresult::good;
}

// The next good line's marker whose run counts (joinrun), until a while after the line's delay
// moved; the added second 23:59:60, which the PC's day lacks, is passed. Its arrival is the
// lower envelope of its own line's stamps; the service advanced it by msADV.
markerresult actsnextmarker(sourcestate& s, sample& m) {
  actsreading& st = static_cast<actsreading&>(s);
  goodline g;
  int i_have = st.i_pending;  // the line whose date was just read
  if (i_have) g = st.pending;
  st.i_pending = 0;
  const int64_t l_settled = monotonicns() + l_settlens;
  while (!i_have || g.a.u_sec == 60 || !g.i_counts) {
    i_have = 1;
    const int64_t l_now = monotonicns();
    if (l_now > l_settled) return markerresult::none;
    const actsread r = readgood(st, std::min(l_now + l_nextlinens, l_settled), g);
    if (r == read_gone) return markerresult::gone;
    if (r != read_good) return markerresult::none;
  }
  st.i_taken = 1;
  const actsline& a = g.a;
  m.l_arrivalns = g.l_at;
  m.ul_second = a.u_hour * 3600u + a.u_min * 60u + a.u_sec;
  m.ul_daylength = actsdaylength(a);
  m.i_leap = a.u_leap == 1 ? 1 : a.u_leap == 2 ? -1 : 0;
  m.d_advance = a.d_advms * 1e-3;
  m.how = st.i_lastwhole ? arrivalestimate::envelope : arrivalestimate::own;
  return markerresult::good;
}

}  // namespace

// Nothing between passes (the next line comes by itself) and no words to hang up (the program's
// own hang-up drops the line); the service hangs up by itself after a while.
const timesource actssource = {
    .c_name = "acts",
    .i_defaultbaud = 1200,
    .i_minbaud = 1200,
    .makestate = actsstate,
    .handshake = actshandshake,
    .delay = actsdelay,
    .date = actsdate,
    .nextmarker = actsnextmarker,
    .i_utc = 1,
    .i_hangsup = 1,
    .i_calllimit = i_calllimits,
};
