// The state folder in the simulated world: the record's map of names to texts, which a test
// hands to the next run as a restart; the wall clock is the world's true time.
#include <cmath>

#include "ground/console.h"
#include "ground/statefile.h"
#include "world_state.h"

int64_t wallsecs() {
  sim::call();
  const sim::world_state& w = sim::world();
  return static_cast<int64_t>(std::floor(w.o.start_epoch + sim::us_secs(w.now)));
}

int statelock(const char* c_name) {
  sim::call();
  if (!sim::world().o.state_unusable) return 0;
  conerror("warning: state folder state: not usable (%s is not kept)", c_name);
  return -1;
}

void stateunlock(const char*) { sim::call(); }

int stateread(const char* c_name, std::string& text) {
  sim::call();
  const auto& st = sim::world().rec.state;
  const auto it = st.find(c_name);
  if (it == st.end()) return 0;
  text = it->second;
  return 1;
}

int statewrite(const char* c_name, const std::string& text) {
  sim::call();
  sim::world().rec.state[c_name] = text;
  return 0;
}

int statesetaside(const char* c_name) {
  sim::call();
  auto& st = sim::world().rec.state;
  st[std::string(c_name) + ".bad"] = st[c_name];
  st.erase(c_name);
  return 0;
}

std::string statepath(const char* c_name) { return std::string("state/") + c_name; }
