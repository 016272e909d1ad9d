// Call-duration stretches and elapsed seconds, measured on the monotonic clock.
#include "ground/duration.h"

#include "ground/clocksvc.h"

namespace {
constexpr int64_t l_nspersec = 1000000000;
}

double secondssince(int64_t l_fromns) {
  return static_cast<double>(monotonicns() - l_fromns) / l_nspersec;
}

int64_t wholesecondssince(int64_t l_fromns) { return (monotonicns() - l_fromns) / l_nspersec; }

float addstretch(float f_connecttime, int64_t l_fromns) {
  return static_cast<float>(f_connecttime + secondssince(l_fromns));
}

void closestretch(callstate& cs) { cs.f_connecttime = addstretch(cs.f_connecttime, cs.tstart); }

void openstretch(callstate& cs) { cs.tstart = monotonicns(); }
