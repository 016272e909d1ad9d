// Line-level dialogue on the serial channel of the settings' i_port.
//
// putoutandwaitfor works in passes: each pass takes at most one reply line out of the kit's
// receive buffer, sleeping in the kit's wait while a line is coming in, compares it with the
// expected replies, checks the time-out and the keyboard, then sleeps until the next byte comes
// or a second has passed. A reply is therefore taken as it arrives (a verbal one, CR LF text
// CR LF, in the pass after the one that sees its empty line), and the keyboard is looked at at
// least once a second. A line already complete in the buffer is matched before its pass checks
// the time-out.
#include "link/dialogue.h"

#include <cstdarg>
#include <cstring>

#include "ground/clocksvc.h"
#include "ground/console.h"
#include "ground/duration.h"
#include "ground/serialkit.h"
#include "ground/settings.h"
#include "ground/showtext.h"
#include "ground/transcript.h"
#include "link/connectword.h"
#include "link/lineread.h"

namespace {

constexpr int c_cr = 13;
constexpr int c_firstprintable = 32;
constexpr unsigned u_tablesize = 16;  // slot 0 (the command) and 15 expected replies
constexpr unsigned u_flushpausems = 250;
constexpr int64_t l_nspersec = 1000000000;
constexpr int64_t l_flushmaxns = 250000000;    // a line that never falls quiet is left after this
constexpr int64_t l_hostlatencyns = 20000000;  // what a port may hold a received byte back

// The monotonic instant at which a wait of i_timeout seconds from t0 has run out: n + 1 whole
// seconds after t0 (see wholesecondssince).
int64_t timeoutdue(int64_t t0, int i_timeout) {
  return t0 + (static_cast<int64_t>(i_timeout) + 1) * l_nspersec;
}

// Between two passes: sleeps until a byte waits, a second has passed (the keyboard's next look)
// or the wait's time-out falls due.
void untilnextpass(int64_t t0, int i_timeout) {
  const int64_t l_second = monotonicns() + l_nspersec;
  const int64_t l_due = timeoutdue(t0, i_timeout);
  asiwaitc(thesettings().i_port, l_second < l_due ? l_second : l_due);
}

// Reads one line of a pass into c_ss (zeroed, u_linemax + 1 characters). 1 when the pass has
// a line (ended by CR, or u_linemax characters long), 2 for an empty or control-only line, 0
// when it has none: nothing waiting at a line's start, the time-out within a line, or the line
// gone.
int readline(char* c_ss, int64_t t0, int i_timeout) {
  int i_status = 0;
  unsigned u_n = 0;
  for (;;) {
    int c = asigetc(thesettings().i_port);
    transcript_byte(c);
    if (c <= 0) {
      if (i_status == 0 || c == asigone) return 0;
      if (wholesecondssince(t0) > i_timeout) return 0;
      asiwaitc(thesettings().i_port, timeoutdue(t0, i_timeout));  // the rest of the line
      continue;
    }
    i_status = 1;
    if (c == c_cr) return u_n > 0 ? 1 : 2;
    if (c >= c_firstprintable) c_ss[u_n++] = static_cast<char>(c);
    if (u_n == u_linemax) return 1;
  }
}

// The slot whose text equals c_line: 1.. for an expected reply, 0 for the echo of the command,
// -1 for none. Empty slots are skipped.
int matchslot(const char* const* c_s, unsigned u_nargs, const char* c_line) {
  for (unsigned u = 0; u <= u_nargs; u++) {
    if (c_s[u] == nullptr || c_s[u][0] == '\0') continue;
    if (std::strcmp(c_s[u], c_line) == 0) return static_cast<int>(u);
  }
  return -1;
}

// 1 when Esc was pressed (and said so when verbose); any other key is discarded.
int escaped() {
  if (!gfkbhit()) return 0;
  if (getkey() != c_esc) return 0;
  if (thesettings().i_verbose) conprintf(" \nUser Exit ");
  return 1;
}

// The dial's results; any other word the modem sends then is shown as unknown.
int dialresult(modemword w) {
  switch (w) {
    case mw_connect:
    case mw_nocarrier:
    case mw_nodialtone:
    case mw_busy:
    case mw_noanswer:
    case mw_error:
    case mw_delayed:
    case mw_blacklisted:
    case mw_blacklistfull:
    case mw_voice:
      return 1;
    default:
      return 0;
  }
}

// A classify result: the line is a progress report, and the lines after it (the empty one of
// its framing too) are read at once, so that a burst of reports before a connect does not
// overflow the receive buffer while the passes pause.
constexpr int i_readon = -2;

// The passes of a wait for a reply line: each line read is given to classify, which returns
// the wait's result (1, 2, ...), 0 to pass the line over, i_readon to pass it over and read on,
// or -1 to show it as unknown. w gets the result (0 at the time-out or when the line is gone,
// i_escaped at Esc), whether the line is gone, and the last line read; a NO CARRIER among the
// lines is heard by the line.
template <typename Classify>
void waitpasses(int i_timeout, Classify classify, waitreply& w) {
  const int64_t t0 = monotonicns();
  char c_ss[u_linemax + 1];
  int i_readingon = 0;
  for (;;) {
    if (thesettings().i_verbose && !i_readingon) conprintf(">");
    std::memset(c_ss, 0, sizeof(c_ss));
    const int i_got = readline(c_ss, t0, i_timeout);
    const int i_wasreadingon = i_readingon;
    i_readingon = 0;
    if (i_got == 2 && i_wasreadingon && secondssince(t0) <= i_timeout) {
      i_readingon = 1;
      continue;
    }
    if (i_got == 1) {
      std::memcpy(w.c_line, c_ss, sizeof c_ss);
      heardnocarrier(c_ss, std::strlen(c_ss));
      w.i_result = classify(c_ss);
      if (w.i_result > 0) return;
      if (w.i_result == i_readon && secondssince(t0) <= i_timeout) {
        i_readingon = 1;
        continue;
      }
      char c_shown[4 * u_linemax + 1];  // room for every character as \xNN
      if (w.i_result < 0) {
        conprintf("\n Unknown String [%s] From Modem \n", showtext(c_shown, sizeof c_shown, c_ss));
      }
      w.i_result = 0;
    }
    w.i_gone = linegone();
    if (w.i_gone || wholesecondssince(t0) > i_timeout) return;
    if (escaped()) {
      w.i_result = i_escaped;
      return;
    }
    untilnextpass(t0, i_timeout);
  }
}

// The wait for one of the u_nargs replies in c_s[1..] to c_s[0], the command sent.
waitreply waitforslot(const char* const* c_s, unsigned u_nargs, int i_timeout) {
  waitreply w;
  // an expected reply ends the wait; the command's echo is passed over
  waitpasses(
      i_timeout, [&](const char* c_line) { return matchslot(c_s, u_nargs, c_line); }, w);
  return w;
}

// More replies than the table holds: the program's own fault, said and ended.
[[noreturn]] void toobig(const char* c_outstr) {
  conprintf(" ARRAY TOO BIG\n");
  conprintf(" %2d %2d [%s] \n", static_cast<int>(u_tablesize), static_cast<int>(u_tablesize),
            c_outstr);
  _asiexit(1);
}

}  // namespace

int linegone() { return asiline(thesettings().i_port) > 0 || nocarrierread(); }

void putout(const char* c_s, int i_cr) {
  for (const char* p = c_s; *p != '\0'; p++)
    asiputc(thesettings().i_port, static_cast<unsigned char>(*p));
  if (i_cr) asiputc(thesettings().i_port, c_cr);
  transcript_sent(c_s, i_cr);
}

int dropwaiting() {
  int c = asigetc(thesettings().i_port);
  for (; c > 0; c = asigetc(thesettings().i_port)) transcript_byte(c);
  return c;
}

void flush() {
  delay(u_flushpausems);
  discard();
}

void drain() {
  const int i_port = thesettings().i_port;
  const int64_t l_quietns = static_cast<int64_t>(3.0 * chartime() * 1e9) + l_hostlatencyns;
  const int64_t l_end = monotonicns() + l_flushmaxns;
  for (;;) {
    if (dropwaiting() == 0) break;  // a NUL reads as nothing waiting
    const int64_t l_now = monotonicns();
    if (l_now >= l_end) break;
    const int64_t l_quiet = l_now + l_quietns;
    if (asiwaitc(i_port, l_quiet < l_end ? l_quiet : l_end) != 1) break;
  }
  transcriptflush();  // before a request: nothing is being timed
}

void discard() {
  dropwaiting();
  transcriptflush();  // before a request: nothing is being timed
}

int getstr(char* c_s, int i_size) {
  // more than i_size + 1 seconds
  const int64_t l_deadline = monotonicns() + (static_cast<int64_t>(i_size) + 1) * l_nspersec + 1;
  if (i_size <= 0) {  // nothing to collect: one character is taken, if one waits
    asigetc(thesettings().i_port);
    return 1;
  }
  int u_p = 0;
  for (;;) {
    int64_t l_at = 0;
    const int c = nextstamped(l_at, l_deadline);  // sleeps until a byte or the limit
    if (c == asigone) return getstr_gone;
    if (c == 0) return 0;
    if (c == c_cr) return 1;
    if (c >= c_firstprintable && u_p < i_size) c_s[u_p++] = static_cast<char>(c);
    if (u_p >= i_size) return 1;
    if (monotonicns() >= l_deadline) return 0;  // bytes that never end a reply
  }
}

waitreply putoutandwaitlist(const char* c_outstr, int i_cr, int i_timeout,
                            const char* const* c_replies, unsigned u_n) {
  if (u_n > u_tablesize - 1) toobig(c_outstr);
  putout(c_outstr, i_cr);
  const char* c_s[u_tablesize] = {c_outstr};
  for (unsigned u = 0; u < u_n; u++) c_s[u + 1] = c_replies[u];
  return waitforslot(c_s, u_n, i_timeout);
}

int putoutandwaitfor(const char* c_outstr, int i_cr, int i_timeout, int i_nvars, ...) {
  putout(c_outstr, i_cr);

  const char* c_s[u_tablesize] = {};
  c_s[0] = c_outstr;
  unsigned u_nargs = 0;
  va_list ap;
  va_start(ap, i_nvars);
  while (static_cast<int>(u_nargs) < i_nvars) {
    if (u_nargs == u_tablesize - 1) {
      va_end(ap);
      toobig(c_outstr);
    }
    const char* c_reply = va_arg(ap, const char*);
    if (c_reply == nullptr) break;
    c_s[++u_nargs] = c_reply;
  }
  va_end(ap);
  return waitforslot(c_s, u_nargs, i_timeout).i_result;
}

waitreply putoutandwaitresult(const char* c_outstr, int i_timeout) {
  putout(c_outstr, 1);
  waitreply w;
  // a dial's result ends the wait; the command's echo and progress reports are passed over
  waitpasses(
      i_timeout,
      [&](const char* c_line) {
        if (std::strcmp(c_line, c_outstr) == 0) return 0;
        const modemword m = readmodemword(c_line, std::strlen(c_line), w.l_rate);
        if (dialresult(m)) return static_cast<int>(m);
        w.l_rate = 0;
        return m == mw_progress ? i_readon : -1;
      },
      w);
  return w;
}
