// The one key source behind the serial kit's key calls and the console's in the simulated world:
// the scripted keys of options.keys, each waiting from its time on, in order.
#include "ground/clocksvc.h"
#include "ground/serialkit.h"
#include "world_state.h"

namespace sim {

int key_waiting() {
  call();
  world_state& w = world();
  return w.key_next < w.keys.size() && w.keys[w.key_next].first <= w.now;
}

int key_take() {
  call();
  world_state& w = world();
  if (w.key_next >= w.keys.size()) return 0;
  const usec at = w.keys[w.key_next].first;
  if (at > w.now) pass(at - w.now);
  return w.keys[w.key_next++].second;
}

}  // namespace sim

int gfkbhit() { return sim::key_waiting(); }
int getkey() { return sim::key_take(); }
int gfkbnone() {
  sim::call();
  return sim::world().o.unattended ? 1 : 0;
}
