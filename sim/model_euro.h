// A centre of the European telephone time code at the far end. Once the line is up it sends one
// line a second, 80 characters ended by CR LF (sim/model_euro_format.h), timed so that the change
// from the CR to the LF (the CR's stop bit ending here) falls on the second that the line names,
// less the advance it applies for the line's delay, which it states in the line's field W (an
// assumed delay: marker '*'). It offers no loop-back: what the caller sends is ignored. A leap
// second at the end of the month of the start is announced on every line before it and sent as
// 23:59:60 (or 23:59:59 left out); garbled lines and the centre's own hang-up are options.
#pragma once
#include <string>

#include "model_base.h"
#include "model_euro_format.h"
#include "model_linesvc.h"
#include "world.h"

namespace sim {

// Nothing the caller sends is answered or taken as a request.
class euro_service : public line_service {
 public:
  // epoch_at_zero: true time (UTC seconds since 1970) at model time 0.
  euro_service(const euroopts& o, double epoch_at_zero);

  // The line (80 characters through CR LF) for the second `count` of the centre's running count
  // (UTC seconds since 1970 before any leap second of the run), ungarbled.
  std::string line_for(int64_t count) const;

  static constexpr int line_chars = 80;

 private:
  std::string line_for_second(int64_t count, bool garble) const override;

  euroopts o_;
};

}  // namespace sim
