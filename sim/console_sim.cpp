// The console in the simulated world: everything printed is kept in the run's record.
#include <cstdarg>
#include <cstdio>
#include <string>

#include "ground/console.h"
#include "ground/transcript.h"
#include "world_state.h"

using sim::world;

void conprintf(const char* fmt, ...) {
  sim::call();
  char buf[512];
  va_list ap;
  va_start(ap, fmt);
  const int n = std::vsnprintf(buf, sizeof buf, fmt, ap);
  va_end(ap);
  if (n < 0) return;
  if (static_cast<size_t>(n) < sizeof buf) {
    world().rec.console.append(buf, static_cast<size_t>(n));
    return;
  }
  std::string big(static_cast<size_t>(n) + 1, '\0');
  va_start(ap, fmt);
  std::vsnprintf(big.data(), big.size(), fmt, ap);
  va_end(ap);
  big.resize(static_cast<size_t>(n));
  world().rec.console += big;
}

void conerror(const char* fmt, ...) {
  sim::call();
  char buf[512];
  va_list ap;
  va_start(ap, fmt);
  std::vsnprintf(buf, sizeof buf, fmt, ap);
  va_end(ap);
  world().rec.errors += "zavtime: " + std::string(buf) + "\n";
  transcript_error("%s", buf);
}

int conisterminal() {
  sim::call();
  return world().o.console_terminal;
}
