// Loop-delay measurement: runs of an "L" CR and a "$" that the time unit echoes, sent back to
// back as a train, each timed by two stamps on the monotonic clock. A run's "$" goes out after
// a short pause in which the "L" CR has left and the unit has armed its loop mode; the
// transmitter is then idle, so the "$"'s stop bit leaves one character time after it was
// queued (the kit has no stamp of a send's completion). The echoes come back closer together
// than a FIFO's receive time-out (4 characters), so a FIFO hands them over when its trigger
// level fills, and the last echo of that read is stamped on its arrival; once its bursts show,
// the runs are spaced beyond the time-out so that each echo comes alone, the time-out late. An
// adapter's timer meets the echoes at phases that the varied pauses spread. The train goes on until
// the figure is known well enough for /E (delayfigure.h), within a budget of the loop's /T.
#include <algorithm>
#include <vector>

#include "ground/clocksvc.h"
#include "ground/console.h"
#include "ground/serialkit.h"
#include "ground/settings.h"
#include "ground/transcript.h"
#include "link/dialogue.h"
#include "timesource/unit/delayfigure.h"
#include "timesource/unit/unit.h"

namespace {

constexpr int64_t l_echowaitns = 4'000'000'000LL;  // the longest wait for the last echo
constexpr double d_budgetshare = 0.15;             // of /T, for the runs at most
constexpr double d_budgetmax_s = 8.0;

int64_t nsof(double d_s) { return static_cast<int64_t>(d_s * 1e9); }

// The pause after run i's "L" CR has left, before its "$": between a quarter and two thirds
// of a character, varied from run to run (golden-ratio steps) so that a USB adapter's timer
// meets the echoes at every phase; a run then takes less than a FIFO's 4-character time-out.
double armpause(size_t i) {
  const double d_f = static_cast<double>(i) * 0.6180339887;
  return chartime() * (0.25 + 0.4 * (d_f - static_cast<double>(static_cast<int64_t>(d_f))));
}

// The pause of run i when its echo should come back alone, after the FIFO's 4-character receive
// time-out has let the one before go: the gap between echoes is then 4 characters and a round
// trip's jitter both ways longer than the time-out, plus a varied part as armpause has.
double alonepause(size_t i) {
  constexpr double d_jitter_s = 0.012;
  return chartime() * (1.1 + armpause(i) / chartime()) + d_jitter_s;
}

// 1 when two reads of the echoes so far each took the same number of them, more than one: a
// FIFO that hands echoes over at its trigger level (a process woken late takes one burst).
int fifobursts(const std::vector<echorun>& v) {
  size_t u_first = 0, u_run = 1;
  for (size_t i = 1; i < v.size() && v[i].l_echons != 0; ++i) {
    if (v[i].l_echons == v[i - 1].l_echons) {
      ++u_run;
      continue;
    }
    if (u_run > 1 && u_first == u_run) return 1;
    if (u_run > 1 && u_first == 0) u_first = u_run;
    u_run = 1;
  }
  return 0;
}

// Once the echoes show a FIFO's bursts, the runs still on their way are not trusted (a time-out
// may let their burst go) and the runs from then on come back alone, each read the time-out
// after it came: every run then counts, where in bursts only the one that fills the trigger did.
void comealone(std::vector<echorun>& v) {
  for (echorun& r : v) {
    if (r.l_echons == 0) r.l_heldns = -1;
  }
}

// A "$" read at l_at is the echo of the earliest run not yet echoed, when that run's "$" was
// queued before it; otherwise it is no echo of this train and is dropped.
void takeecho(std::vector<echorun>& v, int64_t l_at) {
  for (echorun& r : v) {
    if (r.l_echons != 0) continue;
    if (l_at >= r.l_sentns - nsof(chartime())) r.l_echons = l_at;
    return;
  }
}

// 1 once every run has its echo.
int allechoed(const std::vector<echorun>& v) { return v.empty() || v.back().l_echons != 0; }

// Reads echoes until monotonic l_until (with i_last, or until the last run's echo), dropping
// anything else: 0, or measure_gone.
int collect(std::vector<echorun>& v, int64_t l_until, int i_last) {
  const int i_port = thesettings().i_port;
  for (;;) {
    int64_t l_at = 0;
    const int i_c = asigetcstamp(i_port, &l_at);
    transcript_byte(i_c);
    if (i_c == asigone) return measure_gone;
    if (i_c == '$') takeecho(v, l_at);
    if (i_c >= 0) continue;
    if (monotonicns() >= l_until || (i_last && allechoed(v))) return 0;
    if (asiwaitc(i_port, l_until) == asigone) return measure_gone;
  }
}

// How long a train may run and when it has done enough.
struct trainplan {
  int i_show;  // a "#" as each run starts
  size_t u_maxruns;
  double d_want_s;  // the figure's standard error asked for, seconds
  int64_t l_budgetns;
};

// 1 when the train should send another run after those in v, begun at l_start. Past the
// budget a figure that stands is taken as it is; one that does not yet stand (a FIFO's trigger
// not yet filled) gets runs until the longest budget.
int morerun(const std::vector<echorun>& v, const trainplan& p, int64_t l_start) {
  if (v.size() >= p.u_maxruns) return 0;
  const delayfigure f = figureof(trustedrounds(v), chartime());
  const int64_t l_spent = monotonicns() - l_start;
  if (l_spent > p.l_budgetns && (f.i_ok || l_spent > nsof(d_budgetmax_s))) return 0;
  return !knownenough(f, p.d_want_s);
}

// Sends a train of runs as plan p allows, then waits for the echoes still due. 0 when every
// run's echo came, 1 when the last did not within 4 s, measure_gone when the line is gone.
int echotrain(std::vector<echorun>& v, const trainplan& p) {
  const double d_char = chartime();
  dropwaiting();
  const int64_t l_start = monotonicns();
  putout("L", 1);
  int64_t l_next = l_start + nsof(2 * d_char + armpause(0));
  int i_alone = 0;
  for (;;) {
    if (collect(v, l_next, 0) == measure_gone) return measure_gone;
    if (v.empty()) dropwaiting();  // what came before the first "$" is no echo
    if (!i_alone && fifobursts(v)) {
      i_alone = 1;
      comealone(v);
    }
    if (p.i_show) conprintf("#");
    const int64_t l_queued = monotonicns();
    putout("$", 0);
    v.push_back({l_queued + nsof(d_char), 0, i_alone ? nsof(4 * d_char) : 0});
    if (!morerun(v, p, l_start)) break;
    putout("L", 1);  // leaves right after the "$": three characters, then the pause
    const double d_pause = i_alone ? alonepause(v.size()) : armpause(v.size());
    l_next = l_queued + nsof(3 * d_char + d_pause);
  }
  const int64_t l_deadline = v.back().l_sentns - nsof(d_char) + l_echowaitns;
  if (collect(v, l_deadline, 1) == measure_gone) return measure_gone;
  return allechoed(v) ? 0 : 1;
}

// The accuracy that the figure serves: /E where it sets the clock; a measurement that is the
// product itself (/Q shows it, /N feeds it to an NTP daemon) is wanted as fine as a fine /E.
double servedaccuracy(const settings& set) {
  constexpr double d_measuredtol_s = 0.005;
  return set.i_measureonly ? std::min(set.d_tolerance, d_measuredtol_s) : set.d_tolerance;
}

// The run budget: a share of /T, at most a few seconds.
int64_t runbudget() {
  return nsof(std::min(d_budgetmax_s, d_budgetshare * thesettings().i_timeout));
}

}  // namespace

int measure(double& d_d) {
  std::vector<echorun> v;
  const int i_r = echotrain(v, {0, 1, 0.0, l_echowaitns});
  const double d_round = i_r == 0 ? (v[0].l_echons - v[0].l_sentns) * 1e-9 : l_echowaitns * 1e-9;
  d_d = (d_round + chartime()) / 2.0;
  return i_r;
}

delayresult measuredelay(int i_show, int i_again) {
  const settings& set = thesettings();
  if (i_show) conprintf(" Measuring Loop Delay ");
  // The rest of the last reply goes as soon as the line falls quiet; a check after the loop
  // follows a message read to its end.
  if (!i_again) drain();
  std::vector<echorun> v;
  const int i_r = echotrain(v, {i_show, static_cast<size_t>(-1),
                                errorwanted(servedaccuracy(set), !i_again), runbudget()});
  if (i_r == measure_gone) return {{callend::linegone, 1}, {}};
  if (i_r != 0) {
    conprintf("\n Connection lost while measuring loop time \n");
    return {{callend::nodelay, 1}, {}};
  }
  std::vector<double> v_rounds = trustedrounds(v);
  if (const double d_out = timedoutround(v, v_rounds, chartime()); d_out > 0)
    v_rounds.push_back(d_out);
  for (double d : v_rounds) transcript_note("loop delay run: %.4f s one way", (d + chartime()) / 2);
  const double d_grid = echogrid(v, v_rounds);
  if (d_grid > 0) transcript_note("loop delay echoes read on a %.1f ms timer", d_grid * 1e3);
  const delayfigure f = figureof(v_rounds, chartime(), d_grid);
  transcript_note("loop delay runs: %zu sent, %zu trusted, %zu counted, spread %.4f s", v.size(),
                  f.u_trusted, f.u_counted, f.d_spread);
  if (!f.i_ok) {
    conprintf("\n Loop delay runs disagree \n");
    return {{callend::nodelay, 1}, {}};
  }
  transcript_note("loop delay %.4f s, the envelope of %zu runs", f.d_oneway, f.u_counted);
  if (i_show) conprintf(" Loopdelay is %6.3f seconds                \n", f.d_oneway);
  return {goon, {f.d_oneway, f.d_oneway, 1, f.d_spread}};
}

delayresult loopdelay() { return measuredelay(thesettings().i_verbose, 0); }
