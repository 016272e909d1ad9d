// A pseudo-terminal pair standing in for a serial line: COM1 is the slave, the test holds the
// master (the far end) and a second descriptor on the slave to look at its settings. Locks go
// to a temporary folder and the PC clock is file-backed, so no real device or clock is touched.
#pragma once
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <stdlib.h>
#include <termios.h>
#include <unistd.h>

#include <cstring>
#include <string>

#include "ground/serialkit.h"
#include "platform/clockbackend_posix.h"
#include "platform/serialports_posix.h"
#include "support/tempdir.h"

namespace support {

inline bool same_termios(const termios& a, const termios& b) {
  return a.c_iflag == b.c_iflag && a.c_oflag == b.c_oflag && a.c_cflag == b.c_cflag &&
         a.c_lflag == b.c_lflag && std::memcmp(a.c_cc, b.c_cc, sizeof a.c_cc) == 0 &&
         cfgetispeed(&a) == cfgetispeed(&b) && cfgetospeed(&a) == cfgetospeed(&b);
}

// The kit's open as the program makes it: mode 7, 50-character buffers, 300 8N1, DTR and RTS.
inline int open_com(int port) { return asiopen(port, 7, 50, 50, 300, 0, 1, 8, 1, 1); }

class PtyPort : public ::testing::Test {
 protected:
  void SetUp() override {
    master_ = posix_openpt(O_RDWR | O_NOCTTY | O_NONBLOCK);
    ASSERT_GE(master_, 0);
    ASSERT_EQ(grantpt(master_), 0);
    ASSERT_EQ(unlockpt(master_), 0);
    slave_ = ptsname(master_);
    keeper_ = open(slave_.c_str(), O_RDWR | O_NOCTTY);
    ASSERT_GE(keeper_, 0);
    ASSERT_EQ(tcgetattr(keeper_, &before_), 0);
    dir_.write("lock/.keep", "");
    setenv("ZAVTIME_COM1", slave_.c_str(), 1);
    setenv("ZAVTIME_LOCKDIR", lockdir().c_str(), 1);
    setenv("ZAVTIME_STATEDIR", dir_.file("state").c_str(), 1);
    setenv("ZAVTIME_CLOCK", ("file:" + dir_.file("pc.offset")).c_str(), 1);
    pcclock::reload_clock();
  }
  void TearDown() override {
    serial::ports_restore(false);
    close(keeper_);
    close(master_);
    for (const char* v :
         {"ZAVTIME_COM1", "ZAVTIME_COM2", "ZAVTIME_LOCKDIR", "ZAVTIME_CLOCK", "ZAVTIME_STATEDIR"}) {
      unsetenv(v);
    }
    pcclock::reload_clock();
  }

  std::string lockdir() const { return dir_.file("lock"); }
  std::string lockfile() const {
    return lockdir() + "/LCK.." + slave_.substr(slave_.rfind('/') + 1);
  }
  termios now() const {
    termios t;
    tcgetattr(keeper_, &t);
    return t;
  }
  // What the far end receives within `ms`.
  std::string far_read(size_t want, int ms = 500) {
    std::string got;
    while (got.size() < want) {
      pollfd p{master_, POLLIN, 0};
      if (poll(&p, 1, ms) <= 0) break;
      char buf[256];
      ssize_t n = read(master_, buf, sizeof buf);
      if (n <= 0) break;
      got.append(buf, n);
    }
    return got;
  }
  void far_write(const std::string& s) {
    ASSERT_EQ(write(master_, s.data(), s.size()), static_cast<ssize_t>(s.size()));
  }
  // The next character from the kit, polling for up to `ms`; -1 when none came.
  int getc_within(int port, int ms = 500) {
    for (int i = 0; i < ms; i++) {
      int c = asigetc(port);
      if (c >= 0) return c;
      usleep(1000);
    }
    return -1;
  }

  TempDir dir_;
  int master_ = -1;
  int keeper_ = -1;
  std::string slave_;
  termios before_{};
};

}  // namespace support
