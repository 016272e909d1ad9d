// A service's instance for one call: its state made from the table, and the table's absent
// entries taken as their comments in timesource.h say.
#include "timesource/timesource.h"

namespace {

int nowords() { return 0; }

}  // namespace

service::service(const timesource& t)
    : t_(&t), st_(t.makestate != nullptr ? t.makestate() : std::make_unique<sourcestate>()) {}

callresult service::handshake() { return t_->handshake != nullptr ? t_->handshake(*st_) : goon; }

delayresult service::delay() { return t_->delay != nullptr ? t_->delay(*st_) : delayresult{}; }

delayresult service::redelay() {
  return t_->redelay != nullptr ? t_->redelay(*st_) : delayresult{};
}

dateresult service::date(sourcedate& sd) { return t_->date(*st_, sd); }

markerresult service::nextmarker(sample& s) {
  s = sample{};
  const markerresult r = t_->nextmarker(*st_, s);
  s.scale = t_->i_utc ? timescale::utc : timescale::local;
  return r;
}

void service::afterpass() {
  if (t_->afterpass != nullptr) t_->afterpass(*st_);
}

int (*hangupwords(const timesource& t))() { return t.hangup != nullptr ? t.hangup : nowords; }
