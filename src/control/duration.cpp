// Call-duration stretches, measured with the calendar time.
#include "control/duration.h"

#include <ctime>

void closestretch(callstate& cs) {
  double d_elapsed = std::difftime(static_cast<time_t>(caltime()), static_cast<time_t>(cs.tstart));
  cs.f_connecttime = static_cast<float>(cs.f_connecttime + d_elapsed);
}

void openstretch(callstate& cs) { cs.tstart = caltime(); }
