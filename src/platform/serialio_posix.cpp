// Serial kit I/O on an open port: receive through a small buffer stamped at each read, a wait
// for input in poll, a send queue that never blocks, and putting the port back as found when
// the program ends.
#include <fcntl.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "ground/serialkit.h"
#include "platform/console_posix.h"
#include "platform/modemlines_posix.h"
#include "platform/monoclock_posix.h"
#include "platform/serialports_posix.h"
#include "platform/serialslot_posix.h"
#include "platform/uucplock_posix.h"

namespace serial {
namespace {

// Set by a read that found nothing, cleared by a pause. A caller that reads again before any
// pause is reading in a tight loop (a reply line coming in): wait up to 1 ms for input then,
// so the loop wakes as soon as a character arrives instead of burning a core.
bool g_lastempty = false;
constexpr int64_t kSpinWaitNs = mono::kNsPerSec / 1000;

// While the carrier is watched its state is looked at this often during a wait for input.
constexpr int64_t kCarrierLookNs = mono::kNsPerSec / 100;

bool transient(int err) { return err == EAGAIN || err == EWOULDBLOCK || err == EINTR; }

// The device hung up, or a call on it failed with `err` (0: poll said so). While the carrier of
// a port with modem lines is watched, CLOCAL is off and the kernel hangs the line up when the
// carrier drops: that hang-up, and the EIO that every call meets after it, is the carrier lost.
void line_lost(PortSlot& s, const char* reason, int err = 0) {
  if (s.watchcd && s.has_lines && (err == 0 || err == EIO)) {
    mark_gone(s, kCarrierLost, "carrier lost");
  } else {
    mark_gone(s, kDeviceGone, reason);
  }
}

// A device that poll reports hung up or in error: a read tells the reason where there is one.
void hungup(PortSlot& s, short revents) {
  unsigned char b;
  const ssize_t n = read(s.fd, &b, 1);
  if (n < 0 && !transient(errno)) {
    line_lost(s, std::strerror(errno), errno);
  } else if (revents & POLLHUP) {
    line_lost(s, "hung up");
  } else {
    mark_gone(s, kDeviceGone, "error on the device");
  }
}

// A device hung up (a pseudo-terminal's far end closed, a USB modem pulled out) is found
// without a read: poll reports the hang-up whatever it is asked, and a hung-up terminal has
// nothing left to read.
void check_hangup(PortSlot& s) {
  if (s.gone) return;
  pollfd p{s.fd, 0, 0};
  if (poll(&p, 1, 0) <= 0) return;
  if (p.revents & POLLHUP) {
    line_lost(s, "hung up");
  } else if (p.revents & (POLLERR | POLLNVAL)) {
    mark_gone(s, kDeviceGone, "error on the device");
  }
}

PortSlot* open_slot(int port) {
  if (port < 0 || port >= kPorts || !g_slots[port].open) return nullptr;
  return &g_slots[port];
}

int64_t monotonic_ms() { return mono::now_ns() / (mono::kNsPerSec / 1000); }

int driver_pending(int fd) {
  int n = 0;
  return ioctl(fd, TIOCOUTQ, &n) == 0 ? n : 0;
}

// Lets queued output go out: at the line's speed (10 bits a character) plus a margin, at most
// 3 s, so that a stalled line cannot hold the exit. True when all of it went.
bool drain(PortSlot& s) {
  size_t pending = s.txlen + static_cast<size_t>(driver_pending(s.fd));
  int64_t budget = static_cast<int64_t>(pending) * 10 * 1000 / (s.baud > 0 ? s.baud : 300) + 200;
  int64_t deadline = monotonic_ms() + (budget < 3000 ? budget : 3000);
  for (;;) {
    flush_tx(s);
    if (s.txlen == 0 && driver_pending(s.fd) == 0) return true;
    if (monotonic_ms() >= deadline) return false;
    timespec pause{0, 5 * 1000000L};
    nanosleep(&pause, nullptr);
  }
}

// A modem still off hook hangs up on DTR low (&D2) only when it stays low long enough.
constexpr long kDtrDropNs = 550L * 1000000L;

// Async-signal-safe: ioctl and nanosleep only.
void drop_dtr_for_exit(PortSlot& s) {
  int lines = 0;
  if (!s.dtr_armed || !s.has_lines || !get_modem_lines(s.fd, &lines)) return;
  if ((lines & TIOCM_DTR) == 0) return;  // the program's hang-up already left it low
  int dtr = TIOCM_DTR;
  ioctl(s.fd, TIOCMBIC, &dtr);
  timespec pause{0, kDtrDropNs};
  while (nanosleep(&pause, &pause) != 0 && errno == EINTR) {
  }
}

// Puts the settings found back on `fd`; false when the kernel has hung the line up (a carrier
// that dropped with CLOCAL off), which takes no settings any more on that descriptor.
bool put_back(PortSlot& s, int fd) {
  if (tcsetattr(fd, TCSANOW, &s.found) != 0 && errno == EIO) return false;
  if (s.has_lines) ioctl(fd, TIOCMSET, &s.found_lines);
  untune_port(s.tune, fd);
  return true;
}

}  // namespace

// Async-signal-safe: only ioctl, tcflush, tcsetattr, open, write, close and unlink. Output still
// pending is discarded unless `sent` says it all went (on a pseudo-terminal a flush would also take
// back what the far end has not read yet); close would otherwise wait for it. A line that the
// kernel hung up is opened again by its path once closed, so that its next user finds the
// settings as they were, CLOCAL included.
void restore(PortSlot& s, bool sent) {
  s.open = 0;
  drop_dtr_for_exit(s);
  tcflush(s.fd, sent ? TCIFLUSH : TCIOFLUSH);
  ioctl(s.fd, TIOCNXCL);
  const bool taken = put_back(s, s.fd);
  close(s.fd);  // with HUPCL (the usual setting) the last close drops DTR
  s.fd = -1;
  if (!taken) {
    const int fd = open(s.realpath, O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0 || !put_back(s, fd)) untune_port(s.tune, fd);  // the sysfs settings at least
    if (fd >= 0) close(fd);
  }
  if (s.locked) {
    s.locked = 0;
    unlink(s.lockpath);
  }
}

void mark_gone(PortSlot& s, int why, const char* reason) {
  s.txlen = 0;  // what is queued can never be sent
  if (s.gone) return;
  s.gone = why;
  if (why == kCarrierLost) {
    errline("%s: the line went away (%s)", s.device, reason);
  } else {
    errline("%s: the device went away (%s)", s.device, reason);
  }
}

void flush_tx(PortSlot& s) {
  if (s.gone) s.txlen = 0;
  while (s.txlen > 0) {
    size_t chunk = s.txlen;
    if (s.txhead + chunk > sizeof s.tx) chunk = sizeof s.tx - s.txhead;
    ssize_t n = write(s.fd, s.tx + s.txhead, chunk);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) return;
    if (n < 0) {
      line_lost(s, std::strerror(errno), errno);
      return;
    }
    if (n == 0) {
      s.txlen = 0;
      return;
    }
    s.txhead = (s.txhead + static_cast<size_t>(n)) % sizeof s.tx;
    s.txlen -= static_cast<size_t>(n);
  }
}

void pause_taken() { g_lastempty = false; }

void check_carrier(PortSlot& s) {
  if (s.gone || !s.watchcd || !s.has_lines) return;
  int lines = 0;
  if (!get_modem_lines(s.fd, &lines)) {
    line_lost(s, std::strerror(errno), errno);
  } else if (lines & TIOCM_CD) {
    s.cd_seen = true;
  } else if (s.cd_seen) {
    mark_gone(s, kCarrierLost, "carrier lost");
  }
}

// With VMIN and VTIME 0 a read of nothing returns 0, as at a hang-up; poll tells them apart.
// The stamp is taken as soon as the read returns, so it is the bytes' own arrival when the
// read followed the poll's wake-up at once.
bool wait_rx(PortSlot& s, int64_t wait_ns) {
  if (s.gone) return false;
  const bool sending = s.txlen > 0;
  pollfd p{s.fd, static_cast<short>(POLLIN | (sending ? POLLOUT : 0)), 0};
  const timespec wait = mono::timespec_of(wait_ns > 0 ? wait_ns : 0);
  if (ppoll(&p, 1, &wait, nullptr) <= 0) return false;
  if (sending && (p.revents & POLLOUT)) flush_tx(s);
  if ((p.revents & POLLIN) == 0) {
    if (p.revents & (POLLHUP | POLLERR | POLLNVAL)) hungup(s, p.revents);
    return false;
  }
  const ssize_t n = read(s.fd, s.rx, sizeof s.rx);
  const int64_t at = mono::now_ns();
  if (n < 0 && !transient(errno)) line_lost(s, std::strerror(errno), errno);
  if (n == 0 && (p.revents & POLLHUP)) line_lost(s, "hung up");
  if (n <= 0) return false;
  s.rxhead = 0;
  s.rxlen = static_cast<size_t>(n);
  s.rxat = at;
  return true;
}

bool fill_rx(PortSlot& s) {
  if (s.gone) return false;
  const bool spinning = g_lastempty;
  g_lastempty = !wait_rx(s, spinning ? kSpinWaitNs : 0);
  return !g_lastempty;
}

void ports_restore(bool drain_output) {
  for (PortSlot& s : g_slots) {
    if (!s.open) continue;
    restore(s, drain_output && drain(s));
  }
}

}  // namespace serial

using serial::PortSlot;

int asiputc(int port, int c) {
  PortSlot* s = serial::open_slot(port);
  if (s == nullptr) return -1;
  serial::flush_tx(*s);
  if (s->txlen == sizeof s->tx) return -1;  // the queue is full: the character is lost
  s->tx[(s->txhead + s->txlen) % sizeof s->tx] =
      static_cast<unsigned char>(s->cut7 ? (c & 0x7F) : (c & 0xFF));
  s->txlen++;
  serial::flush_tx(*s);
  return 0;
}

int asiline(int port) {
  PortSlot* s = serial::open_slot(port);
  if (s == nullptr) return -1;
  serial::check_hangup(*s);
  serial::check_carrier(*s);
  return s->gone;
}

int asidtr(int port, int on) {
  PortSlot* s = serial::open_slot(port);
  if (s == nullptr) return -1;
  s->dtr_armed = 1;
  if (!s->has_lines) return 0;  // a pseudo-terminal has no DTR
  int dtr = TIOCM_DTR;
  return ioctl(s->fd, on ? TIOCMBIS : TIOCMBIC, &dtr) == 0 ? 0 : -1;
}

void asiwatchcd(int port, int on) {
  PortSlot* s = serial::open_slot(port);
  if (s == nullptr) return;
  s->watchcd = on != 0;
  s->cd_seen = false;
  if (!s->has_lines || s->gone) return;
  if (on && !s->clocal_off) {
    s->clocal_off = serial::set_clocal(s->fd, false);
  } else if (!on && s->clocal_off) {
    serial::set_clocal(s->fd, true);  // a hang-up of our own is no loss of the line
    s->clocal_off = false;
  }
  if (on) serial::check_carrier(*s);
}

int asicarrier(int port) {
  PortSlot* s = serial::open_slot(port);
  if (s == nullptr) return asi_notopen;
  if (!s->has_lines) return asi_nolines;
  int lines = 0;
  if (!serial::get_modem_lines(s->fd, &lines)) return 0;  // a device hung up has none on
  return (lines & TIOCM_CD) != 0 ? 1 : 0;
}

int asigetcstamp(int port, int64_t* l_ns) {
  PortSlot* s = serial::open_slot(port);
  if (s == nullptr) return -1;
  serial::flush_tx(*s);
  if (s->rxlen == 0 && !serial::fill_rx(*s)) {
    serial::check_carrier(*s);
    return s->gone ? asigone : -1;
  }
  s->rxlen--;
  *l_ns = s->rxat;
  return s->rx[s->rxhead++];
}

int asigetc(int port) {
  int64_t at;
  return asigetcstamp(port, &at);
}

// Polls again after a signal or a wake-up for room to send, until the deadline; one last poll
// at the deadline itself. A carrier that is watched is looked at every 10 ms meanwhile, so that
// its drop ends the wait at once.
int asiwaitc(int port, int64_t l_deadline_ns) {
  PortSlot* s = serial::open_slot(port);
  if (s == nullptr) return -1;
  serial::pause_taken();
  serial::flush_tx(*s);
  const bool watching = s->watchcd && s->has_lines;
  for (;;) {
    if (s->rxlen > 0) return 1;
    if (s->gone) return asigone;
    const int64_t left = l_deadline_ns - mono::now_ns();
    const int64_t slice = watching && left > serial::kCarrierLookNs ? serial::kCarrierLookNs : left;
    if (serial::wait_rx(*s, slice)) return 1;
    serial::check_carrier(*s);
    if (left <= 0) return s->gone ? asigone : 0;
  }
}
