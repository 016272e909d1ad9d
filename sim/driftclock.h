// A PC's oscillator over days of virtual time: a frequency error and a slow wander (the rate
// moves to a new value each day, up to the wander from the day before, straight between), and
// the runs of the program at set times against it, each run's state folder and rate
// correction handed to the next as a host keeps them between calls.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "world.h"

namespace sim {

class driftclock {
 public:
  // ppm: the rate at the start (positive: fast); wander: each day's largest change, ppm.
  driftclock(double ppm, double wander, uint64_t seed, int days);

  // The oscillator's rate at t seconds from the start, ppm.
  double ppm_at(double t) const;

  // The error the PC gains from t0 to t1 (seconds from the start) with its rate corrected by
  // correction ppm, seconds.
  double gained(double t0, double t1, double correction) const;

 private:
  std::vector<double> knots_;  // the rate at the start of each day
};

// One start of the program in the days.
struct dayrun {
  double at_s;      // when, seconds from the first start
  double before_s;  // the PC's true error then
  double after_s;   // the PC's true error at the exit
  int exitcode;
  bool called;      // the port was opened
  double rate_ppm;  // the correction in force at the exit
  std::string console;
};

// What the days hold: the clock, the starts, the program's arguments (without its name), the
// world's options of every run (its start, PC error, drift and state are the days' own), and
// outside steps of the PC clock between runs (seconds from the first start, seconds).
struct daysplan {
  double epoch = 1798000000.0;  // true time of the first start, seconds since 1970
  std::vector<double> starts;   // seconds from the first start, in order
  std::vector<std::string> args;
  options base;
  std::vector<std::pair<double, double>> steps;
};

// Runs the program at each start, the PC's error carried from one run to the next through the
// drifting clock and the correction the runs set.
std::vector<dayrun> rundays(const driftclock& clock, const daysplan& plan);

}  // namespace sim
