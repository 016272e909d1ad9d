// The one key source behind the serial kit's key calls and the console's: bytes from stdin,
// read without blocking, decoded into keys.
#include "platform/keys_posix.h"

#include <poll.h>
#include <unistd.h>

#include <cerrno>
#include <deque>

#include "ground/clocksvc.h"
#include "ground/serialkit.h"
#include "platform/terminal_posix.h"

namespace keys {
namespace {

struct Source {
  bool chosen = false;
  int fd = -1;
  bool terminal = false;  // the keys come from a terminal: someone may press one
  bool ended = false;     // end of input: no key comes any more
  KeyDecoder decoder;
  std::deque<int> ready;
};

Source g_src;

Source& source() {
  if (!g_src.chosen) {
    g_src.chosen = true;
    g_src.fd = 0;
    g_src.terminal = isatty(0);  // a terminal, in the foreground or not: a key may still come
  }
  return g_src;
}

// False when no key can be read now: no keyboard, input ended, or stdin a terminal of which we
// are in the background (a read would stop us; its keys wait until we are in the foreground).
bool readable(const Source& s) {
  return s.fd >= 0 && !s.ended && !(s.fd == 0 && terminal_in_background());
}

// Waits up to `timeout_ms` (-1: for ever) for bytes and takes what came; true when some did.
bool fill(Source& s, int timeout_ms) {
  if (!readable(s)) return false;
  // A shell's fg of a running job sends no signal: the poll finds us in the foreground.
  if (s.fd == 0) terminal_resume();
  pollfd p{s.fd, POLLIN, 0};
  int r = poll(&p, 1, timeout_ms);
  if (r < 0 && errno == EINTR) return false;
  if (r <= 0) return false;
  if (p.revents & POLLNVAL) {
    s.ended = true;
    return false;
  }
  unsigned char buf[64];
  ssize_t n = read(s.fd, buf, sizeof buf);
  if (n > 0) {
    s.decoder.push(buf, static_cast<size_t>(n));
    return true;
  }
  if (n == 0 || (errno != EAGAIN && errno != EINTR)) s.ended = true;
  return false;
}

// Decodes the next key into the ready queue; an ESC waits briefly for the rest of a sequence.
bool decode(Source& s) {
  int key;
  for (;;) {
    if (s.decoder.next(s.ended, &key)) break;
    if (s.decoder.empty()) return false;
    if (!fill(s, kEscWaitMs)) {  // nothing more came in time: what is there is settled
      s.decoder.next(true, &key);
      break;
    }
  }
  s.ready.push_back(key);
  return true;
}

int hit() {
  Source& s = source();
  if (!s.ready.empty()) return 1;
  fill(s, 0);
  return decode(s) ? 1 : 0;
}

int get() {
  Source& s = source();
  while (!hit()) {
    if (!readable(s)) return 0;  // no key can come: a key without a code
    fill(s, -1);
  }
  int key = s.ready.front();
  s.ready.pop_front();
  return key;
}

// No one at a keyboard: the keys come from no terminal, or their input has ended.
int none() {
  Source& s = source();
  fill(s, 0);  // finds an end of input; bytes read stay for hit() and get()
  return s.fd < 0 || s.ended || !s.terminal;
}

}  // namespace

void use_key_fd(int fd) {
  g_src = Source{};
  g_src.chosen = true;
  g_src.fd = fd;
  g_src.terminal = fd >= 0 && isatty(fd);
}

}  // namespace keys

int gfkbhit() { return keys::hit(); }
int getkey() { return keys::get(); }
int gfkbnone() { return keys::none(); }
