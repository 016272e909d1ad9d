// The console in the simulated world: everything printed is kept in the run's record.
#include <cstdarg>
#include <cstdio>
#include <string>

#include "ground/console.h"
#include "ground/transcript.h"
#include "world_state.h"

using sim::world;

namespace {

// The console's text, held up once by the scripted stall when it holds the stall's text.
void show(const char* text, size_t n) {
  sim::world_state& w = world();
  const std::string& stall = w.o.console_stall_text;
  if (!w.console_stalled && !stall.empty() &&
      std::string(text, n).find(stall) != std::string::npos) {
    w.console_stalled = true;
    sim::pass(sim::secs_us(w.o.console_stall_s));
  }
  w.rec.console.append(text, n);
}

}  // namespace

void conprintf(const char* fmt, ...) {
  sim::call();
  char buf[512];
  va_list ap;
  va_start(ap, fmt);
  const int n = std::vsnprintf(buf, sizeof buf, fmt, ap);
  va_end(ap);
  if (n < 0) return;
  if (static_cast<size_t>(n) < sizeof buf) {
    show(buf, static_cast<size_t>(n));
    return;
  }
  std::string big(static_cast<size_t>(n) + 1, '\0');
  va_start(ap, fmt);
  std::vsnprintf(big.data(), big.size(), fmt, ap);
  va_end(ap);
  big.resize(static_cast<size_t>(n));
  show(big.data(), big.size());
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
