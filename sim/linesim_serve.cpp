#include "linesim_serve.h"

#include <fcntl.h>
#include <poll.h>
#include <stdlib.h>
#include <termios.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "platform/monoclock_posix.h"

namespace linesim {
namespace {

double realtime_s() {
  timespec ts;
  clock_gettime(CLOCK_REALTIME, &ts);
  return static_cast<double>(ts.tv_sec) + static_cast<double>(ts.tv_nsec) / mono::kNsPerSec;
}

std::string failed(const char* what) { return std::string(what) + ": " + std::strerror(errno); }

}  // namespace

bool open_pty(pty* p, std::string* err) {
  p->master = posix_openpt(O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
  if (p->master < 0) {
    *err = failed("cannot create a pseudo-terminal");
    return false;
  }
  const char* name = nullptr;
  if (grantpt(p->master) != 0 || unlockpt(p->master) != 0 || !(name = ptsname(p->master))) {
    *err = failed("cannot unlock the pseudo-terminal");
    close_pty(p);
    return false;
  }
  p->slave = name;
  p->keeper = open(name, O_RDWR | O_NOCTTY | O_CLOEXEC);
  termios t;
  if (p->keeper < 0 || tcgetattr(p->keeper, &t) != 0) {
    *err = failed(("cannot open " + p->slave).c_str());
    close_pty(p);
    return false;
  }
  // Raw, so that no echo, line editing or CR translation touches the line's bytes.
  cfmakeraw(&t);
  t.c_cflag |= CLOCAL | CREAD;
  cfsetispeed(&t, B300);
  cfsetospeed(&t, B300);
  if (tcsetattr(p->keeper, TCSANOW, &t) != 0) {
    *err = failed(("cannot set " + p->slave + " raw").c_str());
    close_pty(p);
    return false;
  }
  return true;
}

void close_pty(pty* p) {
  if (p->keeper >= 0) close(p->keeper);
  if (p->master >= 0) close(p->master);
  p->keeper = p->master = -1;
}

line_server::line_server(sim::line_config c, uint64_t seed, int master, const sim::rxpathopts& rx)
    : cfg_([&] {
        c.epoch_at_zero = realtime_s();
        return c;
      }()),
      rng_(seed),
      model_(cfg_, rng_),
      rx_(rx, cfg_.baud),
      master_(master),
      zero_ns_(mono::now_ns()),
      pc_tx_(cfg_.baud) {}

sim::usec line_server::now() const { return (mono::now_ns() - zero_ns_) / sim::ns_per_us; }

// Takes what the PC wrote; each byte leaves its port one character time after the one before.
void line_server::read_master() {
  unsigned char buf[256];
  for (;;) {
    const ssize_t n = read(master_, buf, sizeof buf);
    if (n <= 0) return;  // EAGAIN: all taken
    const sim::usec t = now();
    look_at_knob();
    for (ssize_t i = 0; i < n; ++i) {
      if (first_pc_ < 0) first_pc_ = t;
      pc_bytes_.push_back({pc_tx_.send(t), buf[i]});
      ++from_pc_count_;
    }
  }
}

void line_server::look_at_knob() {
  if (knob_.empty() || knob_tuned_) return;
  const int fd = open(knob_.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return;
  char buf[8] = {};
  const ssize_t n = read(fd, buf, sizeof buf - 1);
  close(fd);
  if (n > 0 && std::atoi(buf) == 1) knob_tuned_ = rx_.tune();
}

// Gives the model everything due up to t, in time order; the model's own events first on a tie.
void line_server::run_due(sim::usec t) {
  for (;;) {
    const sim::usec tx = pc_next_ < pc_bytes_.size() ? pc_bytes_[pc_next_].at : sim::never;
    const sim::usec fe = model_.next_time();
    if (std::min(tx, fe) > t) break;
    if (tx < fe) {
      trace(tx, "pc", pc_bytes_[pc_next_].c);
      count_request(pc_bytes_[pc_next_].c);
      model_.from_pc(tx, pc_bytes_[pc_next_++].c);
    } else {
      model_.advance(fe, arrivals_);
    }
  }
  for (const sim::timed_byte& b : arrivals_) {
    trace(b.at, "to-pc", b.c);
    rx_.advance(b.at, handed_);
    rx_.arrive(b.at, b.c);
  }
  arrivals_.clear();
  rx_.advance(t, handed_);
  for (const sim::handed_byte& b : handed_) out_.push_back(static_cast<char>(b.c));
  handed_.clear();
  if (pc_next_ == pc_bytes_.size()) {
    pc_bytes_.clear();
    pc_next_ = 0;
  }
}

void line_server::trace(sim::usec at, const char* dir, uint8_t c) {
  if (trace_ == nullptr) return;
  char shown[8];
  if (c == '\r' || c == '\n') {
    std::snprintf(shown, sizeof shown, "\\%c", c == '\r' ? 'r' : 'n');
  } else if (c > 32 && c < 127 && c != '\\') {
    std::snprintf(shown, sizeof shown, "%c", c);
  } else {
    std::snprintf(shown, sizeof shown, "\\x%02x", c);
  }
  std::fprintf(trace_, "%.6f %s %s\n", sim::us_secs(at), dir, shown);
  std::fflush(trace_);
}

// Counts the PC's time requests (a line "T", so not the end of "AT"); the one that vanish_
// names starts the count of reply bytes.
void line_server::count_request(uint8_t c) {
  const bool request = c == '\r' && last_pc_bytes_[1] == 'T' &&
                       (last_pc_bytes_[0] == '\r' || last_pc_bytes_[0] == 0);
  if (request && ++time_requests_ == vanish_.n) reply_sent_ = 0;
  last_pc_bytes_[0] = last_pc_bytes_[1];
  last_pc_bytes_[1] = c;
}

// How many bytes of the reply go out before the line vanishes.
long long line_server::vanish_limit() const { return vanish_.kind == vanish::in_time ? 11 : 22; }

// How many of the due bytes may still go out before the line vanishes.
size_t line_server::writable_now() const {
  if (vanish_.kind == vanish::never || reply_sent_ < 0) return out_.size();
  return static_cast<size_t>(std::min<long long>(static_cast<long long>(out_.size()),
                                                 std::max(0LL, vanish_limit() - reply_sent_)));
}

void line_server::close_master() {
  close(master_);
  master_ = -1;
  if (trace_ != nullptr) {
    std::fprintf(trace_, "%.6f closed\n", sim::us_secs(now()));
    std::fflush(trace_);
  }
}

// Writes what is due; false when the master failed. A full buffer keeps the rest for later.
bool line_server::write_pending() {
  for (;;) {
    const size_t want = writable_now();
    if (want == 0) break;
    const ssize_t n = write(master_, out_.data(), want);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) return true;
    if (n <= 0) return false;
    out_.erase(0, static_cast<size_t>(n));
    if (reply_sent_ >= 0) reply_sent_ += n;
  }
  if (reply_sent_ >= 0 && reply_sent_ >= vanish_limit()) close_master();
  return true;
}

int line_server::serve(int wake_fd) {
  for (;;) {
    if (vanished()) {
      pollfd w{wake_fd, POLLIN, 0};
      const int r = poll(&w, 1, -1);
      if (r < 0 && errno != EINTR) return -1;
      if (r > 0) return 0;
      continue;
    }
    read_master();
    run_due(now());
    if (!write_pending()) return -1;
    if (vanished()) continue;

    const sim::usec tx = pc_next_ < pc_bytes_.size() ? pc_bytes_[pc_next_].at : sim::never;
    const sim::usec next = std::min({tx, model_.next_time(), rx_.next_time()});
    pollfd p[2] = {{master_, static_cast<short>(POLLIN | (out_.empty() ? 0 : POLLOUT)), 0},
                   {wake_fd, POLLIN, 0}};
    timespec wait{};
    timespec* timeout = nullptr;
    if (next != sim::never) {
      const sim::usec us = std::max<sim::usec>(0, next - now());
      wait.tv_sec = static_cast<time_t>(us / sim::us_per_sec);
      wait.tv_nsec = static_cast<long>(us % sim::us_per_sec) * sim::ns_per_us;
      timeout = &wait;
    }
    const int r = ppoll(p, 2, timeout, nullptr);
    if (r < 0 && errno != EINTR) return -1;
    if (r > 0 && (p[1].revents & POLLIN)) return 0;
    if (r > 0 && (p[0].revents & (POLLERR | POLLNVAL))) {
      errno = EIO;
      return -1;
    }
  }
}

}  // namespace linesim
