// The rate's two files in the state folder: the history of calls and the drift file (the rate
// and its bound, ppm, one line, for the administrator and other tools). Each is read and
// replaced whole under its lock; a damaged one is set aside with a warning and counts as none.
#pragma once
#include <vector>

#include "rate/history.h"

// The history, oldest call first (empty when there is none or it was set aside).
std::vector<ratecall> loadhistory();

// Replaces the history by calls (the newest u_historykeep of them). 0, or -1 (said why).
int savehistory(const std::vector<ratecall>& calls);

struct driftrecord {
  double d_ppm = 0.0;    // the clock's own rate, ppm (positive: fast)
  double d_bound = 0.0;  // its bound over a day, ppm
};

// The drift file: 1 read into d, 0 none (or set aside as damaged).
int loaddrift(driftrecord& d);

// Replaces the drift file. 0, or -1 (said why).
int savedrift(const driftrecord& d);

// The drift file's line for d, and the reading of one; false for a damaged one.
std::string formatdrift(const driftrecord& d);
bool parsedrift(const std::string& text, driftrecord& d);
