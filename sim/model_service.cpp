#include "model_service.h"

#include <cmath>

namespace sim {

offset_clock::offset_clock(double epoch_at_zero, double offset_s) {
  // Whole and fractional parts taken apart before adding, to keep microseconds exact.
  const double ei = std::floor(epoch_at_zero), oi = std::floor(offset_s);
  double f = (epoch_at_zero - ei) + (offset_s - oi);
  int64_t i = static_cast<int64_t>(ei) + static_cast<int64_t>(oi);
  if (f >= 1.0) {
    f -= 1.0;
    ++i;
  }
  i_ = i;
  f_ = f;
}

void offset_clock::at(usec t, int64_t* secs, double* frac) const {
  const double s = f_ + us_secs(t);
  const double w = std::floor(s);
  *secs = i_ + static_cast<int64_t>(w);
  *frac = s - w;
}

usec offset_clock::second_starts(int64_t secs) const {
  return secs_us(static_cast<double>(secs - i_) - f_);
}

}  // namespace sim
