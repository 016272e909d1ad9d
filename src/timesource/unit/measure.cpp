// Loop-delay measurement: a "$" echoed by the time unit, timed by two stamps on the monotonic
// clock. The "$" goes out after a pause in which the "L" CR has left and the unit has armed its
// loop mode, so the transmitter is idle and the "$"'s stop bit leaves one character time after
// it was queued (the kit has no stamp of a send's completion; an idle transmitter starts at once).
// The echo is stamped at its stop bit's arrival. Their difference is the line's delay out and
// back and the echo's own character time.
#include <algorithm>
#include <vector>

#include "ground/clocksvc.h"
#include "ground/console.h"
#include "ground/serialkit.h"
#include "ground/settings.h"
#include "ground/transcript.h"
#include "link/dialogue.h"
#include "timesource/unit/unit.h"

namespace {

constexpr int64_t l_echowaitns = 4'000'000'000LL;  // the longest wait for one echo
constexpr double d_armpause_s = 0.020;             // after the "L" CR has left, before the "$"
constexpr size_t u_minruns = 3, u_maxruns = 12;
constexpr double d_runbudget_s = 2.5;  // runs after the third start only within this
constexpr int i_maxrepeats = 6;        // runs that disagreed, repeated at most this often

int64_t nsof(double d_s) { return static_cast<int64_t>(d_s * 1e9); }

// Drops whatever waits in the receive buffer.
void dropwaiting() {
  for (int c = asigetc(thesettings().i_port); c > 0; c = asigetc(thesettings().i_port))
    transcript_byte(c);
}

// Waits for a "$" until l_deadline, dropping anything else: 0 with its arrival in l_at, 1 at
// the deadline, measure_gone when the line is gone.
int echoarrival(int64_t l_deadline, int64_t& l_at) {
  for (;;) {
    const int i_c = asigetcstamp(thesettings().i_port, &l_at);
    transcript_byte(i_c);
    if (i_c == '$') return 0;
    if (i_c == asigone) return measure_gone;
    if (i_c >= 0) continue;
    const int i_w = asiwaitc(thesettings().i_port, l_deadline);
    if (i_w == asigone) return measure_gone;
    if (i_w <= 0) return 1;
  }
}

// The median of v (not empty).
double median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  const size_t n = v.size();
  return n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2.0;
}

// Removes the runs farther than d_tol from the median; how many were removed.
int dropdisagreeing(std::vector<double>& v, double d_tol) {
  const double d_med = median(v);
  const size_t n = v.size();
  v.erase(std::remove_if(v.begin(), v.end(),
                         [&](double d) { return d < d_med - d_tol || d > d_med + d_tol; }),
          v.end());
  return static_cast<int>(n - v.size());
}

}  // namespace

int measure(double& d_d) {
  const double d_char = chartime();
  dropwaiting();
  const int64_t l_l = monotonicns();
  putout("L", 1);
  sleepuntil(l_l + nsof(2 * d_char + d_armpause_s));
  dropwaiting();  // what came meanwhile is no echo of this "$"
  const int64_t l_queued = monotonicns();
  putout("$", 0);
  const int64_t l_sent = l_queued + nsof(d_char);  // the "$"'s stop bit has left
  int64_t l_echo = 0;
  const int i_r = echoarrival(l_queued + l_echowaitns, l_echo);
  // Out and back is the line's delay twice and the echo's character time; one way is then the
  // line's delay and one character time.
  const double d_round = (i_r == 0 ? static_cast<double>(l_echo - l_sent) : l_echowaitns) * 1e-9;
  d_d = (d_round + d_char) / 2.0;
  return i_r;
}

delayresult loopdelay() {
  const settings& set = thesettings();
  const double d_tol = 1.5 * chartime();
  std::vector<double> v_runs;
  size_t u_want = u_maxruns;
  int i_repeats = 0;

  if (set.i_verbose) conprintf(" Measuring Loop Delay ");
  flush();
  const int64_t l_start = monotonicns();
  while (v_runs.size() < u_want) {
    if (set.i_verbose) conprintf("#");
    double d_run = 0.0;
    if (const int i_r = measure(d_run); i_r != 0) {
      if (i_r == measure_gone) return {{callend::linegone, 1}, {}};
      conprintf("\n Connection lost while measuring loop time \n");
      return {{callend::nodelay, 1}, {}};
    }
    v_runs.push_back(d_run);
    transcript_note("loop delay run: %.4f s one way", d_run);
    const double d_spent = (monotonicns() - l_start) * 1e-9;
    if (v_runs.size() >= u_minruns && d_spent > d_runbudget_s) u_want = v_runs.size();
    if (v_runs.size() < u_want) continue;
    i_repeats += dropdisagreeing(v_runs, d_tol);
    transcript_note("loop delay runs: %zu agree, %d run again so far", v_runs.size(), i_repeats);
    if (i_repeats > i_maxrepeats) {
      conprintf("\n Loop delay runs disagree \n");
      return {{callend::nodelay, 1}, {}};
    }
  }
  double d_sum = 0.0;
  for (double d : v_runs) d_sum += d;
  const double d_mean = d_sum / static_cast<double>(v_runs.size());
  transcript_note("loop delay %.4f s, the mean of %zu runs", d_mean, v_runs.size());
  if (set.i_verbose) conprintf(" Loopdelay is %6.3f seconds                \n", d_mean);
  return {goon, {d_mean, d_mean, 1}};
}
