// The console: stdout, written through at once so that progress marks appear as printed.
#include <cstdarg>
#include <cstdio>

#include "control/console.h"

void conprintf(const char* fmt, ...) {
  va_list ap;
  va_start(ap, fmt);
  std::vprintf(fmt, ap);
  va_end(ap);
  std::fflush(stdout);
}
