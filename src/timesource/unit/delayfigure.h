// The loop delay from a train of echoed runs, each timed by two stamps: the "$" sent and its
// echo read. A port may hand bytes over late and several in one read (a FIFO that waits for its
// trigger level, an adapter that waits for its timer), so a stamp is never early: the figure is
// the lower envelope of the runs, and an outlying run is not averaged in.
#pragma once
#include <cstddef>
#include <cstdint>
#include <vector>

// One run of a train: when its "$" had left (its stop bit, host monotonic ns) and when its echo
// was read (0: not yet).
struct echorun {
  int64_t l_sentns = 0;
  int64_t l_echons = 0;
  // How long the port holds this echo before its read, ns: a FIFO's receive time-out where the
  // run was sent to come back alone; -1 where nothing tells (the run was on its way as the
  // train changed its pace), so that its echo is not trusted.
  int64_t l_heldns = 0;
};

// What the runs so far tell. d_oneway: seconds, the line's delay and one character (the delay
// that a marker's stamp carries); d_spread: seconds, the standard deviation of one counted
// run's one-way figure; u_counted: the runs within the envelope's band, u_trusted: the runs
// whose echo nothing held back. i_ok 0 while no envelope stands (fewer than two counted runs,
// or too few of the trusted ones agree with it).
struct delayfigure {
  double d_oneway = 0.0;
  double d_spread = 0.0;
  size_t u_counted = 0;
  size_t u_trusted = 0;
  int i_ok = 0;
};

// Round-trip times (seconds, echo read less "$" sent) of the runs whose echo nothing held back:
// an echo read with a later one is held back; the last one of a read shared by several is
// trusted only when a later read came during the train (the read came at a trigger level, not
// at a time-out after the train ended).
std::vector<double> trustedrounds(const std::vector<echorun>& v_runs);

// The round trip (seconds) of the train's last echo when a receive time-out let it go with
// others, 4 characters of d_char_s after it came: its read less the time-out, where that agrees
// with the envelope of the trusted rounds v_rounds; -1 when there is no such echo.
double timedoutround(const std::vector<echorun>& v_runs, const std::vector<double>& v_rounds,
                     double d_char_s);

// The figure from the trusted round trips of a line of character time d_char_s: the mean of
// the rounds within a jitter's band of their lower envelope. Where the echoes were read on the
// ticks of an adapter's timer of period d_grid_s (0: none), each round is late by up to a tick,
// so the figure is the middle of that envelope and the upper one of the rounds less a tick.
delayfigure figureof(const std::vector<double>& v_rounds, double d_char_s, double d_grid_s = 0.0);

// The period (seconds) of the timer's ticks that the train's echoes were read on, 0 when none.
double echogrid(const std::vector<echorun>& v_runs, const std::vector<double>& v_rounds);

// The standard error (seconds) that a loop delay needs for a required accuracy of d_tolerance_s
// seconds: a small part of it; with i_shown also small enough that the error the loop shows
// stays true to a tenth of the accuracy, or to a millisecond at a fine one (a check of a figure
// already shown needs only /E).
double errorwanted(double d_tolerance_s, int i_shown);

// 1 when figure f stands and its standard error is within d_want_s seconds.
int knownenough(const delayfigure& f, double d_want_s);
