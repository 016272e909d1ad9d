// Call-duration stretches, measured with the calendar time.
#include "ground/duration.h"

#include <ctime>

float addstretch(float f_connecttime, int32_t t_from) {
  double d_elapsed = std::difftime(static_cast<time_t>(caltime()), static_cast<time_t>(t_from));
  return static_cast<float>(f_connecttime + d_elapsed);
}

void closestretch(callstate& cs) { cs.f_connecttime = addstretch(cs.f_connecttime, cs.tstart); }

void openstretch(callstate& cs) { cs.tstart = caltime(); }
