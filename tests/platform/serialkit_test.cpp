// The real serial kit on a pseudo-terminal: settings, bytes both ways, non-blocking reads,
// exclusive use, UUCP locks, and the one-line reasons for failures.
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <functional>

#include "ground/clocksvc.h"
#include "platform/exitguard_posix.h"
#include "platform/uucplock_posix.h"
#include "support/ptyfixture.h"

namespace {

using namespace support;

using SerialKit = PtyPort;

TEST_F(SerialKit, OpenAppliesRaw300Baud8N1WithClocal) {
  ASSERT_EQ(open_com(0), 0);
  termios t = now();
  EXPECT_EQ(cfgetospeed(&t), B300);
  EXPECT_EQ(cfgetispeed(&t), B300);
  EXPECT_EQ(t.c_cflag & CSIZE, static_cast<tcflag_t>(CS8));
  EXPECT_EQ(t.c_cflag & (PARENB | CSTOPB | CRTSCTS), 0u);
  EXPECT_EQ(t.c_cflag & (CLOCAL | CREAD | HUPCL), static_cast<tcflag_t>(CLOCAL | CREAD | HUPCL));
  EXPECT_EQ(t.c_lflag & (ICANON | ECHO | ISIG | IEXTEN), 0u);
  EXPECT_EQ(t.c_iflag & (IXON | IXOFF | ICRNL | ISTRIP), 0u);
  EXPECT_EQ(t.c_oflag & OPOST, 0u);
}

TEST_F(SerialKit, BytesGoBothWaysAndSentOnesAreCutTo7Bits) {
  ASSERT_EQ(open_com(0), 0);
  for (int c : {int{'A'}, int{'T'}, 0x80 | 'Z', int{'\r'}}) asiputc(0, c);
  EXPECT_EQ(far_read(4), "ATZ\r");
  far_write("OK\r\n\xC1");
  std::string got;
  for (int i = 0; i < 5; i++) got += static_cast<char>(getc_within(0));
  EXPECT_EQ(got, "OK\r\n\xC1");  // received characters keep all 8 bits
  EXPECT_EQ(asigetc(0), -1);
}

// A read finds nothing at once; reads repeated without a pause wait at most about a
// millisecond each for input, so a reply-reading loop neither blocks nor burns a core (up to
// three loops of 200 reads until one is within the time, so that a second of load on the
// machine does not count: a read that blocks is slow in every loop).
TEST_F(SerialKit, ReadsNeverBlock) {
  ASSERT_EQ(open_com(0), 0);
  delay(1);
  auto t0 = std::chrono::steady_clock::now();
  ASSERT_LT(asigetc(0), 0);
  EXPECT_LT(std::chrono::steady_clock::now() - t0, std::chrono::milliseconds(1));

  auto cpu = [] {
    rusage ru;
    getrusage(RUSAGE_SELF, &ru);
    return (ru.ru_utime.tv_sec + ru.ru_stime.tv_sec) * 1e6 + ru.ru_utime.tv_usec +
           ru.ru_stime.tv_usec;
  };
  using micros = std::chrono::duration<double, std::micro>;
  double wall_us = 0, cpu_us = 0;
  for (int loop = 0; loop < 3 && (loop == 0 || wall_us >= 400000); ++loop) {
    const double cpu0 = cpu();
    t0 = std::chrono::steady_clock::now();
    for (int i = 0; i < 200; i++) ASSERT_LT(asigetc(0), 0);
    wall_us = micros(std::chrono::steady_clock::now() - t0).count();
    cpu_us = cpu() - cpu0;
  }
  EXPECT_LT(wall_us, 400000);
  EXPECT_LT(cpu_us, 0.3 * wall_us);

  delay(5);  // after a pause the first read is again immediate
  t0 = std::chrono::steady_clock::now();
  ASSERT_LT(asigetc(0), 0);
  EXPECT_LT(std::chrono::steady_clock::now() - t0, std::chrono::milliseconds(1));
  EXPECT_LT(asigetc(2), 0);  // a port that is not open has nothing either
}

TEST_F(SerialKit, ATightReadLoopTakesACharacterAsSoonAsItArrives) {
  ASSERT_EQ(open_com(0), 0);
  ASSERT_LT(asigetc(0), 0);
  pid_t child = fork();
  if (child == 0) {
    usleep(30000);
    far_write("G");
    _exit(0);
  }
  auto t0 = std::chrono::steady_clock::now();
  int c = -1;
  while (c < 0 && std::chrono::steady_clock::now() - t0 < std::chrono::seconds(2)) {
    c = asigetc(0);
  }
  const auto took = std::chrono::steady_clock::now() - t0;
  waitpid(child, nullptr, 0);
  EXPECT_EQ(c, 'G');
  EXPECT_LT(took, std::chrono::milliseconds(100));
}

TEST_F(SerialKit, InputWaitingBeforeTheOpenIsDiscarded) {
  far_write("stale");
  ASSERT_EQ(open_com(0), 0);
  EXPECT_EQ(getc_within(0, 50), -1);
}

TEST_F(SerialKit, LockFileHoldsOurPidWhileOpenAndGoesAtRestore) {
  ASSERT_EQ(open_com(0), 0);
  EXPECT_EQ(dir_.read("lock/" + lockfile().substr(lockdir().size() + 1)),
            serial::lock_text(getpid()));
  EXPECT_EQ(serial::lock_text(42), "        42\n");
  serial::ports_restore(true);
  EXPECT_FALSE(std::filesystem::exists(lockfile()));
  EXPECT_TRUE(same_termios(now(), before_));
}

// A second program on the same device: a forked child opening it as COM2.
void second_opener_fails(const char* why) {
  setenv("ZAVTIME_COM2", getenv("ZAVTIME_COM1"), 1);
  EXPECT_EXIT(std::_Exit(open_com(1) == -2 ? 0 : 1), testing::ExitedWithCode(0), why);
}

TEST_F(SerialKit, SecondOpenerIsRefusedByTheLockFile) {
  ASSERT_EQ(open_com(0), 0);
  second_opener_fails(
      ("Device or resource busy \\(in use by process " + std::to_string(getpid()) + ", lock file ")
          .c_str());
}

TEST_F(SerialKit, SecondOpenerIsRefusedByFlockWithoutALockFolder) {
  setenv("ZAVTIME_LOCKDIR", dir_.file("missing").c_str(), 1);
  ASSERT_EQ(open_com(0), 0);  // no lock folder: quietly without a lock file
  second_opener_fails("Device or resource busy \\(in use by another program\\)");
}

// A lock in the old binary form: the PID as four bytes in the machine's order.
std::string binary_pid(pid_t pid) {
  const int32_t v = pid;
  return std::string(reinterpret_cast<const char*>(&v), sizeof v);
}

// A child that is gone (reaped) and one that runs until killed.
struct TwoPids {
  TwoPids() {
    dead = fork();
    if (dead == 0) _exit(0);
    waitpid(dead, nullptr, 0);
    alive = fork();
    if (alive == 0) {
      pause();
      _exit(0);
    }
  }
  ~TwoPids() {
    kill(alive, SIGKILL);
    waitpid(alive, nullptr, 0);
  }
  pid_t dead, alive;
};

// The lock text of `pid` in the forms serial programs write.
std::string with_names(pid_t pid) { return "      " + std::to_string(pid) + " minicom root\n"; }
std::string with_crlf(pid_t pid) { return "      " + std::to_string(pid) + "\r\n"; }

// Only a lock whose PID is read and whose process is gone is stale; a live holder in any form,
// or a content that names no PID, refuses the port with the lock's path and keeps the lock.
TEST_F(SerialKit, StaleLocksAreRemovedLiveAndUnreadableOnesRefuse) {
  const TwoPids p;
  const std::string alive = "in use by process " + std::to_string(p.alive) + ", lock file ";
  const std::string unreadable = "in use: lock file " + lockfile() + " holds no readable PID";
  const struct {
    std::string text;
    int rc;
    std::string why;
  } cases[] = {
      {serial::lock_text(p.dead), 0, ""},
      {with_names(p.dead), 0, ""},
      {with_crlf(p.dead), 0, ""},
      {binary_pid(p.dead), 0, ""},
      {serial::lock_text(p.alive), -2, alive},
      {with_names(p.alive), -2, alive},
      {with_crlf(p.alive), -2, alive},
      {binary_pid(p.alive), -2, alive},  // the old binary form of a live holder is no stale lock
      {"garbage\n", -2, unreadable},
      {"12ab\n", -2, unreadable},
      {"-5\n", -2, unreadable},
  };
  for (const auto& c : cases) {
    std::ofstream(lockfile()) << c.text;
    testing::internal::CaptureStderr();
    EXPECT_EQ(open_com(0), c.rc) << c.text;
    std::string err = testing::internal::GetCapturedStderr();
    if (c.rc == 0) {
      EXPECT_EQ(err, "");
      EXPECT_EQ(dir_.read("lock/" + lockfile().substr(lockdir().size() + 1)),
                serial::lock_text(getpid()));
    } else {
      EXPECT_NE(err.find(c.why), std::string::npos) << c.text << err;
      EXPECT_EQ(dir_.read("lock/" + lockfile().substr(lockdir().size() + 1)), c.text);
    }
    serial::ports_restore(false);
  }
  std::filesystem::remove(lockfile());
}

// An empty lock is another program's being written: it is read again for about a second, then
// the port is refused with the lock kept; one filled meanwhile counts by what it names.
TEST_F(SerialKit, AnEmptyLockIsGivenAMomentThenRefusesThePort) {
  const TwoPids p;
  const struct {
    std::string later;  // written 200 ms after the open starts; empty: nothing written
    int rc;
    std::string why;
  } cases[] = {
      {"", -2, "in use: lock file " + lockfile() + " stayed empty"},
      {serial::lock_text(p.alive), -2, "in use by process " + std::to_string(p.alive)},
      {serial::lock_text(p.dead), 0, ""},
  };
  for (const auto& c : cases) {
    std::ofstream(lockfile()).flush();
    pid_t writer = fork();
    if (writer == 0) {
      usleep(200000);
      if (!c.later.empty()) std::ofstream(lockfile()) << c.later;
      _exit(0);
    }
    const auto t0 = std::chrono::steady_clock::now();
    testing::internal::CaptureStderr();
    EXPECT_EQ(open_com(0), c.rc) << c.later;
    const auto took = std::chrono::steady_clock::now() - t0;
    const std::string err = testing::internal::GetCapturedStderr();
    waitpid(writer, nullptr, 0);
    EXPECT_GE(took, std::chrono::milliseconds(c.later.empty() ? 800 : 200)) << c.later;
    EXPECT_LT(took, std::chrono::milliseconds(c.later.empty() ? 2000 : 800)) << c.later;
    if (c.rc == 0) {
      EXPECT_EQ(err, "");
    } else {
      EXPECT_NE(err.find(c.why), std::string::npos) << err;
      EXPECT_EQ(dir_.read("lock/" + lockfile().substr(lockdir().size() + 1)), c.later);
    }
    serial::ports_restore(false);
    std::filesystem::remove(lockfile());
  }
}

// Anything but a regular file at the lock path (the lock folder is writable by every user) is
// refused at once, named in the message, and left as it was; a FIFO must not hang the open.
TEST_F(SerialKit, ALockPathThatIsNoRegularFileIsRefusedAndLeftAlone) {
  const std::string target = dir_.file("elsewhere");
  dir_.write("elsewhere", serial::lock_text(getpid()));
  const struct {
    const char* kind;
    std::function<void(const std::string&)> make;
    std::filesystem::file_type type;
  } cases[] = {
      {"a FIFO", [](const std::string& p) { mkfifo(p.c_str(), 0666); },
       std::filesystem::file_type::fifo},
      {"a directory", [](const std::string& p) { mkdir(p.c_str(), 0777); },
       std::filesystem::file_type::directory},
      {"a symbolic link", [&](const std::string& p) { std::filesystem::create_symlink(target, p); },
       std::filesystem::file_type::symlink},
  };
  for (const auto& c : cases) {
    c.make(lockfile());
    const std::string line = "zavtime: " + slave_ + ": lock file " + lockfile() +
                             " is not a regular file \\(" + c.kind + "\\); the port is left alone";
    EXPECT_EXIT(
        {
          alarm(5);  // a FIFO opened for reading would wait here for a writer
          std::_Exit(open_com(0) == -1 ? 0 : 1);
        },
        testing::ExitedWithCode(0), line)
        << c.kind;
    EXPECT_EQ(std::filesystem::symlink_status(lockfile()).type(), c.type) << c.kind;
    std::filesystem::remove(lockfile());
  }
  EXPECT_EQ(dir_.read("elsewhere"), serial::lock_text(getpid()));
}

// Every path to one tty takes one lock: named by the real device, not by a link to it.
TEST_F(SerialKit, ALinkToTheDeviceAndItsRealPathShareOneLock) {
  const std::string link = dir_.file("modem");
  std::filesystem::create_symlink(slave_, link);
  setenv("ZAVTIME_COM1", link.c_str(), 1);
  ASSERT_EQ(open_com(0), 0);
  EXPECT_EQ(dir_.read("lock/" + lockfile().substr(lockdir().size() + 1)),
            serial::lock_text(getpid()));
  EXPECT_FALSE(std::filesystem::exists(lockdir() + "/LCK..modem"));
  setenv("ZAVTIME_COM1", slave_.c_str(), 1);
  second_opener_fails(
      ("Device or resource busy \\(in use by process " + std::to_string(getpid()) + ", lock file ")
          .c_str());
}

TEST_F(SerialKit, FailuresSayWhyInOneLineAndLeaveNothingBehind) {
  const struct {
    const char* device;
    int rc;
    const char* line;
  } cases[] = {
      {"/nonexistent/ttyS9", -1,
       "zavtime: /nonexistent/ttyS9: No such file or directory (set ZAVTIME_COM1..ZAVTIME_COM4 "
       "to the port's device)\n"},
      {"/dev/null", -3, "zavtime: /dev/null: Inappropriate ioctl for device (not a serial port)\n"},
  };
  for (const auto& c : cases) {
    setenv("ZAVTIME_COM1", c.device, 1);
    testing::internal::CaptureStderr();
    EXPECT_EQ(open_com(0), c.rc);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), c.line);
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(lockdir()),
                            std::filesystem::directory_iterator()),
              1);  // no lock file: only .keep
    testing::internal::CaptureStderr();
    EXPECT_EQ(open_com(0), c.rc);  // nothing was left open that would make it "in use"
    testing::internal::GetCapturedStderr();
  }
}

// The far end closes (a USB modem pulled out, the line simulator gone): what came before is
// still read, then the line is gone at once, said once on stderr; reads and writes after it
// return at once without touching the device.
TEST_F(SerialKit, AFarEndThatClosesIsALineGone) {
  ASSERT_EQ(open_com(0), 0);
  asiwatchcd(0, 1);  // a pseudo-terminal has no carrier: only the hang-up counts
  EXPECT_EQ(asiline(0), 0);
  far_write("AB");
  EXPECT_EQ(getc_within(0), 'A');
  close(master_);
  master_ = -1;
  testing::internal::CaptureStderr();
  EXPECT_EQ(asigetc(0), 'B');
  EXPECT_EQ(asigetc(0), asigone);
  EXPECT_EQ(asiline(0), 1);
  auto t0 = std::chrono::steady_clock::now();
  for (int i = 0; i < 1000; i++) {
    ASSERT_EQ(asigetc(0), asigone);
    asiputc(0, 'x');
  }
  EXPECT_LT(std::chrono::steady_clock::now() - t0, std::chrono::milliseconds(50));
  EXPECT_EQ(asiline(0), 1);
  const std::string err = testing::internal::GetCapturedStderr();
  EXPECT_EQ(err.rfind("zavtime: " + slave_ + ": the device went away (", 0), 0u) << err;
  EXPECT_EQ(std::count(err.begin(), err.end(), '\n'), 1) << err;
  EXPECT_EQ(asiline(1), -1);  // a port that is not open
}

// DTR on a pseudo-terminal: there is none to set, so asidtr succeeds without effect; a port
// that is not open refuses. Armed by asidtr, the exit (here SIGTERM) finds no DTR to hold low
// and is not held up by it, and the port is put back as found, a HUPCL found off kept off.
TEST_F(SerialKit, DtrOnAPtyIsNothingToSetAndTheExitStillRestoresAsFound) {
  EXPECT_EQ(asidtr(0, 0), -1);  // nothing open
  termios found = before_;
  found.c_cflag &= ~HUPCL;
  ASSERT_EQ(tcsetattr(keeper_, TCSANOW, &found), 0);
  int ready[2];
  ASSERT_EQ(pipe(ready), 0);
  const pid_t pid = fork();
  if (pid == 0) {
    guard_install();
    const bool ok = open_com(0) == 0 && asidtr(0, 0) == 0 && asidtr(0, 1) == 0 &&
                    asidtr(0, 0) == 0 && asidtr(1, 1) == -1;
    const char c = ok ? 'y' : 'n';
    if (write(ready[1], &c, 1) != 1) _exit(98);
    for (;;) pause();
  }
  close(ready[1]);
  char c = 0;
  ASSERT_EQ(read(ready[0], &c, 1), 1);
  close(ready[0]);
  EXPECT_EQ(c, 'y');
  EXPECT_NE(now().c_cflag & HUPCL, 0u);  // the kit's open sets it
  const auto t0 = std::chrono::steady_clock::now();
  ASSERT_EQ(kill(pid, SIGTERM), 0);
  int status = 0;
  ASSERT_EQ(waitpid(pid, &status, 0), pid);
  EXPECT_LT(std::chrono::steady_clock::now() - t0, std::chrono::milliseconds(400));
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 1);
  EXPECT_TRUE(same_termios(now(), found));
  EXPECT_EQ(now().c_cflag & HUPCL, 0u);
}

// A hang-up while nothing is read (the busy pause looks only at the line): asiline finds it
// at once, without a read, and says so once.
TEST_F(SerialKit, AHangUpIsFoundWithoutARead) {
  ASSERT_EQ(open_com(0), 0);
  EXPECT_EQ(asiline(0), 0);
  close(master_);
  master_ = -1;
  testing::internal::CaptureStderr();
  EXPECT_EQ(asiline(0), 1);
  EXPECT_EQ(asiline(0), 1);
  EXPECT_EQ(asigetc(0), asigone);
  EXPECT_EQ(testing::internal::GetCapturedStderr(),
            "zavtime: " + slave_ + ": the device went away (hung up)\n");
}

TEST_F(SerialKit, BadArgumentsAreRefused) {
  testing::internal::CaptureStderr();
  EXPECT_EQ(asiopen(4, 7, 50, 50, 300, 0, 1, 8, 1, 1), -4);
  EXPECT_EQ(asiopen(0, 7, 50, 50, 301, 0, 1, 8, 1, 1), -4);
  EXPECT_EQ(asiopen(0, 7, 50, 50, 300, 0, 1, 9, 1, 1), -4);
  std::string err = testing::internal::GetCapturedStderr();
  EXPECT_NE(err.find("zavtime: COM5: no such port"), std::string::npos);
  EXPECT_EQ(asiputc(0, 'x'), -1);  // nothing open
}

TEST(AsiSetv, RecordsOrRefusesAnIrqTheControllerLacks) {
  EXPECT_EQ(asisetv(2, 0x3E8, 12, 0x20, 4, 2, 0, 0, 0, 0, 0), 0);
  EXPECT_EQ(asisetv(1, 0x2F8, 15, 0x20, 7, 2, 0, 0, 0, 0, 0), 0);
  EXPECT_EQ(asisetv(0, 0x3F8, 17, 0x20, 9, 2, 0, 0, 0, 0, 0), 3);
  EXPECT_EQ(asisetv(0, 0x3F8, 7, 0x20, -1, 2, 0, 0, 0, 0, 0), 3);
  EXPECT_NE(asisetv(4, 0x3F8, 12, 0x20, 4, 2, 0, 0, 0, 0, 0), 0);
}

TEST(PortDevice, ComesFromTheEnvironmentOrTheDefault) {
  unsetenv("ZAVTIME_COM3");
  EXPECT_EQ(serial::port_device(2), "/dev/ttyS2");
  setenv("ZAVTIME_COM3", "/dev/ttyUSB0", 1);
  EXPECT_EQ(serial::port_device(2), "/dev/ttyUSB0");
  unsetenv("ZAVTIME_COM3");
  EXPECT_EQ(serial::lock_path("/var/lock", "/dev/ttyUSB0"), "/var/lock/LCK..ttyUSB0");
}

TEST(UucpLock, OwnerIsReadFromTheText) {
  const struct {
    std::string text;
    pid_t pid;
  } cases[] = {
      {"      1234\n", 1234},
      {"1234", 1234},
      {"  77  \n", 77},
      {"      1234 minicom root\n", 1234},  // PID, program and user, as some terminals write
      {"      1234\r\n", 1234},
      {"\t1234\tcu\n", 1234},
      {"2147483647\n", 2147483647},
      {"", 0},
      {"12ab\n", 0},
      {"-5\n", 0},
      {"0\n", 0},
      {"12ab", 0},
      {"prog 1234\n", 0},
      {std::string("1234\0\n", 6), 0},  // a NUL ends no PID
      {"12345678901\n", 0},             // more than ten digits
      {"4294967296\n", 0},              // beyond any PID
  };
  for (const auto& c : cases) EXPECT_EQ(serial::lock_owner(c.text), c.pid) << c.text;
  EXPECT_EQ(serial::lock_owner(binary_pid(4321)), 4321);
  EXPECT_EQ(serial::lock_owner(binary_pid(-1)), 0);
}

}  // namespace
