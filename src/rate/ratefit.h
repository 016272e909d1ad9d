// The clock's rate from the history of calls: a weighted fit over the calls since the fit last
// started, with how far the rate may wander, and the error that follows from it ahead.
#pragma once
#include <cstdint>
#include <vector>

#include "rate/history.h"

struct rateestimate {
  int i_samples = 0;       // rates that went into the fit (0: the rate is not known yet)
  double d_ppm = 0.0;      // the clock's own frequency error, ppm (positive: fast)
  double d_wander = 0.0;   // how far the rate wanders in a day, one standard deviation, ppm
  double d_lagdays = 0.0;  // the fit's weighted age at the last call, days
  int64_t l_last = 0;      // the last call, wall-clock seconds (0: no call yet)
  double d_left = 0.0;     // the error that call left, s
  double d_applied = 0.0;  // the correction in force since that call, ppm
};

// The clock's own rate, ppm, that the interval from call a to call b shows.
double ratesample(const ratecall& a, const ratecall& b);

// The fit over calls (oldest first), from the last restart on.
rateestimate fitrate(const std::vector<ratecall>& calls);

// The rate's uncertainty over the d_ahead seconds after the last call: one standard deviation
// of the mean rate over that time, ppm.
double ratesigma(const rateestimate& e, double d_ahead);

// The bound on the rate over the next day, ppm: what the drift file holds and what must be
// small enough before the rate is applied.
double ratebound(const rateestimate& e);

// How far off the clock may be d_ahead seconds after the last call, s: the error that call left
// and the drift the correction in force leaves, with their bound. Infinite when the rate is not
// known and there is something to drift.
double predictederror(const rateestimate& e, double d_ahead);

// 1 when a new rate sample lies so far from the fit that the clock's rate jumped (a reboot, a
// new machine, a clock stepped by someone else): the fit must start afresh.
int ratejumped(const rateestimate& e, double d_sample, double d_interval);
