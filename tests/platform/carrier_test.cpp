// The carrier watch of the real kit on a pseudo-terminal that is given modem lines: a stand-in
// for TIOCMGET says what DCD reads, so that its drop, CLOCAL and the kernel's hang-up can be
// shown without a real port.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/wait.h>
#include <time.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <string>

#include "ground/clocksvc.h"
#include "platform/modemlines_posix.h"
#include "support/ptyfixture.h"

namespace {

using namespace support;

// DCD on until the monotonic clock reaches g_drop_ns (never when 0), or off from the start.
std::atomic<int64_t> g_drop_ns{0};
std::atomic<bool> g_cd_at_open{true};

int64_t mono_ns() {
  timespec t{};
  clock_gettime(CLOCK_MONOTONIC, &t);
  return static_cast<int64_t>(t.tv_sec) * 1'000'000'000 + t.tv_nsec;
}

// Async-signal-safe, as the exit's use of it asks.
bool fake_lines(int, int* lines) {
  const int64_t drop = g_drop_ns.load();
  const bool cd = g_cd_at_open.load() && (drop == 0 || mono_ns() < drop);
  *lines = TIOCM_DTR | TIOCM_RTS | (cd ? TIOCM_CD : 0);
  return true;
}
const serial::ModemLinesOps kFake{fake_lines};

class Carrier : public PtyPort {
 protected:
  void SetUp() override {
    PtyPort::SetUp();
    g_drop_ns = 0;
    g_cd_at_open = true;
    serial::set_modem_lines_ops(&kFake);
  }
  void TearDown() override {
    PtyPort::TearDown();
    serial::set_modem_lines_ops(nullptr);
  }
  bool clocal() const { return (now().c_cflag & CLOCAL) != 0; }
};

// How the watch is set before the wait, and what the wait and the line then say.
enum class watch { on, on_then_off, never };

TEST_F(Carrier, ADropWhileWatchedEndsTheWaitAtOnceAndNothingElseDoes) {
  const struct {
    const char* name;
    watch w;
    bool cd_at_open;
    int drop_after_ms;  // -1: DCD never changes
    int wait_ms;
    int want_wait;  // asiwaitc's result
    int want_line;  // asiline's after it
    int max_ms;     // the wait's end at the latest
    const char* err;
  } cases[] = {
      {"a drop while watched", watch::on, true, 50, 3000, asigone, 2, 500,
       ": the line went away (carrier lost)\n"},
      {"a carrier never seen on (DCD not wired)", watch::on, false, -1, 200, 0, 0, 1000, ""},
      {"a drop while not watched", watch::never, true, 50, 300, 0, 0, 1500, ""},
      {"a drop after the watch ended (our own hang-up)", watch::on_then_off, true, 50, 300, 0, 0,
       1500, ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    g_cd_at_open = c.cd_at_open;
    g_drop_ns = 0;
    ASSERT_EQ(open_com(0), 0);
    EXPECT_EQ(asicarrier(0), c.cd_at_open ? 1 : 0);
    if (c.w != watch::never) asiwatchcd(0, 1);
    if (c.w == watch::on_then_off) asiwatchcd(0, 0);
    if (c.drop_after_ms >= 0) g_drop_ns = mono_ns() + c.drop_after_ms * 1'000'000LL;
    testing::internal::CaptureStderr();
    const auto t0 = std::chrono::steady_clock::now();
    EXPECT_EQ(asiwaitc(0, monotonicns() + c.wait_ms * 1'000'000LL), c.want_wait);
    EXPECT_LT(std::chrono::steady_clock::now() - t0, std::chrono::milliseconds(c.max_ms));
    EXPECT_EQ(asiline(0), c.want_line);
    const std::string err = testing::internal::GetCapturedStderr();
    EXPECT_EQ(err, *c.err ? "zavtime: " + slave_ + c.err : std::string()) << err;
    serial::ports_restore(false);
  }
}

// CLOCAL is off while the carrier is watched and set again when the watch ends; the exit puts
// back the termios found whichever it was, CLOCAL found on or off. A port without modem lines
// keeps CLOCAL on: it has no carrier to wait for.
TEST_F(Carrier, ClocalIsOffWhileWatchedAndTheExitPutsBackWhatWasFound) {
  const struct {
    const char* name;
    bool lines;
    bool clocal_found;
    bool watched_at_exit;
  } cases[] = {
      {"found on, watched at the exit", true, true, true},
      {"found off, the watch ended before the exit", true, false, false},
      {"found on, no modem lines", false, true, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    serial::set_modem_lines_ops(c.lines ? &kFake : nullptr);
    termios found = before_;
    found.c_cflag = c.clocal_found ? (found.c_cflag | CLOCAL) : (found.c_cflag & ~CLOCAL);
    ASSERT_EQ(tcsetattr(keeper_, TCSANOW, &found), 0);
    ASSERT_EQ(open_com(0), 0);
    EXPECT_EQ(asicarrier(0), c.lines ? 1 : asi_nolines);
    EXPECT_TRUE(clocal());  // opening and dialling never wait for carrier
    asiwatchcd(0, 1);
    EXPECT_EQ(clocal(), !c.lines);
    if (!c.watched_at_exit) {
      asiwatchcd(0, 0);
      EXPECT_TRUE(clocal());
    }
    serial::ports_restore(false);
    EXPECT_TRUE(same_termios(now(), found));
  }
}

// The kernel hangs the line up when the carrier drops with CLOCAL off (vhangup does the same to
// a terminal): the kit reads that as the carrier lost, whether a wait or a write meets it first,
// and the exit, which can set nothing on the hung-up descriptor, opens the device again by its
// path to put the settings found back.
TEST_F(Carrier, ALineTheKernelHungUpIsTheCarrierLostAndIsPutBackByItsPath) {
  termios found = before_;
  found.c_cflag |= CLOCAL;
  for (const bool by_write : {false, true}) {
    SCOPED_TRACE(by_write ? "met by a write" : "met by a wait");
    ASSERT_EQ(tcsetattr(master_, TCSANOW, &found), 0);
    int ready[2];
    ASSERT_EQ(pipe(ready), 0);
    const pid_t pid = fork();
    if (pid == 0) {
      close(ready[0]);
      signal(SIGHUP, SIG_IGN);  // the hang-up signals the session that it hangs up
      setsid();
      const int ctty = open(slave_.c_str(), O_RDWR);  // the session's controlling terminal
      char c = 'n';
      if (ctty >= 0 && open_com(0) == 0) {
        asiwatchcd(0, 1);
        if (vhangup() != 0) {
          c = 's';
        } else {
          const bool met = by_write ? asiputc(0, 'x') == 0
                                    : asiwaitc(0, monotonicns() + 2'000'000'000LL) == asigone;
          c = met && asiline(0) == 2 ? 'y' : 'n';
        }
      }
      if (write(ready[1], &c, 1) != 1) _exit(98);
      _asiexit(0);
    }
    close(ready[1]);
    char c = 0;
    ASSERT_EQ(read(ready[0], &c, 1), 1);
    close(ready[0]);
    int status = 0;
    ASSERT_EQ(waitpid(pid, &status, 0), pid);
    if (c == 's') GTEST_SKIP() << "vhangup needs CAP_SYS_TTY_CONFIG";
    EXPECT_EQ(c, 'y');
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0);
    termios t{};
    ASSERT_EQ(tcgetattr(master_, &t), 0);  // the master reads the slave's settings
    EXPECT_TRUE(same_termios(t, found));
    EXPECT_FALSE(std::filesystem::exists(lockfile()));
  }
}

}  // namespace
