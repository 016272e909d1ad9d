// The time sources that the program knows, and the choice of the call's: a new service adds its
// line to the table.
#include "driver/sources.h"

#include <cstring>
#include <string>

#include "timesource/acts/actssource.h"
#include "timesource/euro/eurosource.h"
#include "timesource/unit/unit.h"

namespace {

const timesource* const sources[] = {&unitsource, &actssource, &eurosource};

}  // namespace

const timesource* findsource(const char* c_name) {
  for (const timesource* s : sources) {
    if (std::strcmp(s->c_name, c_name) == 0) return s;
  }
  return nullptr;
}

const char* sourcenames() {
  static std::string names;
  names.clear();
  for (const timesource* s : sources) names += (names.empty() ? "" : ", ") + std::string(s->c_name);
  return names.c_str();
}

madeservice makeservice(const char* c_name) {
  const timesource* s = findsource(c_name);
  if (s == nullptr) return {};
  return {std::make_unique<service>(*s)};
}
