// Lines read byte by byte with their arrivals, sleeping between bytes.
#include "link/lineread.h"

#include "ground/serialkit.h"
#include "ground/settings.h"
#include "ground/transcript.h"
#include "link/connectword.h"

namespace {

// The modem's NO CARRIER as the line's state. One instance for the port: linegone() and the
// hang-up ask it without arguments, as the time services and the loop ask linegone().
struct nocarrierwatch {
  int i_on = 0;    // between the connection and the hang-up
  int i_said = 0;  // a line read since the last watchnocarrier() was the modem's NO CARRIER
};
nocarrierwatch g_nocarrier;

}  // namespace

void watchnocarrier(int on) { g_nocarrier = nocarrierwatch{on, 0}; }

int nocarrierread() { return g_nocarrier.i_on && g_nocarrier.i_said; }

int nocarriersaid() { return g_nocarrier.i_said; }

int heardnocarrier(const char* c_text, size_t n) {
  int32_t l_rate = 0;
  if (thesettings().i_direct || readmodemword(c_text, n, l_rate) != mw_nocarrier) return 0;
  g_nocarrier.i_said = 1;
  return 1;
}

int nextstamped(int64_t& l_at, int64_t l_deadline_ns) {
  for (;;) {
    const int c = asigetcstamp(thesettings().i_port, &l_at);
    transcript_byte(c);
    if (c > 0) return c;
    if (c == asigone) return asigone;
    if (c == 0) continue;  // a NUL is no byte
    const int i_w = asiwaitc(thesettings().i_port, l_deadline_ns);
    if (i_w == asigone) return asigone;
    if (i_w <= 0) return 0;
  }
}

lineresult readstampedline(stampedline& ln, int64_t l_deadline_ns, void (*onchar)(int c)) {
  ln.u_len = 0;
  ln.c_text[0] = '\0';
  for (;;) {
    int64_t l_at = 0;
    const int c = nextstamped(l_at, l_deadline_ns);
    if (c == asigone) return line_gone;
    if (c == 0) return line_none;
    if (onchar != nullptr) onchar(c);
    ln.l_at[ln.u_len] = l_at;
    ln.c_text[ln.u_len++] = static_cast<char>(c);
    ln.c_text[ln.u_len] = '\0';
    if (c != '\n' && ln.u_len < u_maxline) continue;
    if (heardnocarrier(ln.c_text, ln.u_len) && g_nocarrier.i_on) return line_nocarrier;
    return line_got;
  }
}
