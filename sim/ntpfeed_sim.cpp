// The NTP daemon's feed in the simulated world: the samples are kept in the record.
#include "ground/ntpfeed.h"
#include "world_state.h"

int ntpopen(const char* c_target) {
  sim::call();
  sim::world_state& w = sim::world();
  w.rec.feed_target = c_target;
  if (w.o.feed_refused) {
    w.rec.errors += std::string("zavtime: ") + c_target + ": cannot reach the NTP daemon\n";
    return -1;
  }
  ++w.rec.feed_opens;
  return 0;
}

int ntppost(int64_t l_systemns, int64_t l_truens) {
  sim::call();
  sim::world_state& w = sim::world();
  if (w.rec.feed_opens == 0 || w.rec.feed_closed) return -1;
  // the daemon stops taking samples (it went away): the posts from then on fail
  if (w.o.feed_lost_after >= 0 && static_cast<int>(w.rec.samples.size()) >= w.o.feed_lost_after) {
    return -1;
  }
  w.rec.samples.push_back({sim::us_secs(w.now), l_systemns, l_truens});
  return 0;
}

void ntpclose() {
  sim::call();
  sim::world_state& w = sim::world();
  if (w.rec.feed_opens > 0) w.rec.feed_closed = true;
}
