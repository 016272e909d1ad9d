// A reply line of the unit, read while sleeping in the serial kit's wait between its bytes
// rather than polling for them.
#include "ground/clocksvc.h"
#include "timesource/lineread.h"
#include "timesource/unit/unit.h"

int getreply(char* c_s, int i_size) {
  const int64_t l_deadline = monotonicns() + (i_size + 1) * 1'000'000'000LL + 500'000'000LL;
  int u_p = 0;
  for (;;) {
    int64_t l_at = 0;
    const int c = nextstamped(l_at, l_deadline);
    if (c <= 0) return 0;  // the limit passed, or the line is gone
    if (c == '\r') return 1;
    if (c >= ' ' && u_p < i_size) c_s[u_p++] = static_cast<char>(c);
    if (u_p >= i_size) return 1;
  }
}
