// Every end puts the port back as found: _asiexit (with queued output sent first), SIGTERM,
// SIGINT and SIGHUP in a child that holds the port; and the program refuses to start a call it
// could not use when it may not set the system clock.
#include <gtest/gtest.h>
#include <linux/capability.h>
#include <sched.h>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <sys/wait.h>

#include "ground/calllog.h"
#include "platform/capcheck_posix.h"
#include "platform/exitguard_posix.h"
#include "support/ptyfixture.h"
#include "support/spawn.h"

namespace {

using namespace support;

using ExitRestore = PtyPort;

TEST_F(ExitRestore, AsiexitSendsQueuedOutputThenRestoresThePort) {
  EXPECT_EXIT(
      {
        if (open_com(0) != 0) std::_Exit(99);
        for (char c : std::string("ATH0\r")) asiputc(0, c);
        _asiexit(7);
      },
      testing::ExitedWithCode(7), "");
  EXPECT_EQ(far_read(5), "ATH0\r");
  EXPECT_TRUE(same_termios(now(), before_));
  EXPECT_FALSE(std::filesystem::exists(lockfile()));
}

TEST_F(ExitRestore, AsiexitWithNothingOpenJustEnds) {
  EXPECT_EXIT(_asiexit(0), testing::ExitedWithCode(0), "");
  EXPECT_EXIT(_asiexit(254), testing::ExitedWithCode(254), "");
}

// A child that opens COM1, says so on a pipe, then waits for a signal.
pid_t holding_child() {
  int ready[2];
  if (pipe(ready) != 0) return -1;
  pid_t pid = fork();
  if (pid == 0) {
    guard_install();
    char ok = open_com(0) == 0 ? 'y' : 'n';
    if (write(ready[1], &ok, 1) != 1) _exit(98);
    for (;;) pause();
  }
  close(ready[1]);
  char ok = 0;
  if (read(ready[0], &ok, 1) != 1 || ok != 'y') {
    kill(pid, SIGKILL);
    waitpid(pid, nullptr, 0);
    pid = -1;
  }
  close(ready[0]);
  return pid;
}

// Every signal whose default ends the process, sent by a user, a timer or a limit; the crash
// signals (SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT, SIGTRAP, SIGSYS) keep their default.
TEST_F(ExitRestore, TerminatingSignalsRestoreThePortAndExitWith1) {
  for (int sig : {SIGTERM, SIGINT, SIGHUP, SIGQUIT, SIGUSR1, SIGUSR2, SIGALRM, SIGVTALRM, SIGPROF,
                  SIGXCPU, SIGIO, SIGPWR, SIGSTKFLT, SIGRTMIN, SIGRTMIN + 5, SIGRTMAX}) {
    pid_t child = holding_child();
    ASSERT_GT(child, 0) << strsignal(sig);
    termios during = now();
    EXPECT_EQ(cfgetospeed(&during), B300);  // the child did change the port
    EXPECT_TRUE(std::filesystem::exists(lockfile()));
    ASSERT_EQ(kill(child, sig), 0);
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status)) << strsignal(sig);
    EXPECT_EQ(WEXITSTATUS(status), 1) << strsignal(sig);
    EXPECT_TRUE(same_termios(now(), before_)) << strsignal(sig);
    EXPECT_FALSE(std::filesystem::exists(lockfile())) << strsignal(sig);
  }
}

// SIGPIPE is ignored: a write to a closed pipe (the console piped to a reader that went away)
// fails with EPIPE and the program goes on, holding the port until it ends its own way.
TEST_F(ExitRestore, SigpipeIsIgnoredAndAClosedPipeIsAWriteError) {
  EXPECT_EXIT(
      {
        guard_install();
        if (open_com(0) != 0) std::_Exit(99);
        int p[2];
        if (pipe(p) != 0) std::_Exit(98);
        close(p[0]);
        raise(SIGPIPE);
        const bool epipe = write(p[1], "x", 1) == -1 && errno == EPIPE;
        _asiexit(epipe && std::filesystem::exists(lockfile()) ? 0 : 97);
      },
      testing::ExitedWithCode(0), "");
  EXPECT_TRUE(same_termios(now(), before_));
}

// Runs body in a child with the platform's guard and files limited to `bytes`; its exit code
// and stderr (through a pipe, which has no such limit). -1: it did not exit.
std::pair<int, std::string> withfilelimit(rlim_t bytes, int (*body)()) {
  const support::childrun r = support::inchild([&] {
    guard_install();
    const rlimit lim{bytes, bytes};
    if (setrlimit(RLIMIT_FSIZE, &lim) != 0) _exit(98);
    _asiexit(body());
  });
  return {r.code, r.err};
}

// A file-size limit (ulimit -f) is an error of the write, not a signal that ends the call: the
// call log's line that does not fit gives one warning and the program goes on; a lock file that
// cannot be written refuses the port with the reason before it is opened.
TEST_F(ExitRestore, AFileSizeLimitIsAWriteErrorNotASignal) {
  const std::string log = dir_.file("calls.log");
  dir_.write("calls.log", "header\n");
  setenv("ZAVTIME_LOG", log.c_str(), 1);
  const auto logged = withfilelimit(1, [] {
    logappend("header\n", "a call's line\n");
    return 0;
  });
  unsetenv("ZAVTIME_LOG");
  EXPECT_EQ(logged.first, 0);
  EXPECT_EQ(logged.second,
            "zavtime: warning: call log " + log + ": File too large (this call is not logged)\n");
  EXPECT_EQ(dir_.read("calls.log"), "header\n");

  const auto opened = withfilelimit(0, [] { return open_com(0) < 0 ? 0 : 97; });
  EXPECT_EQ(opened.first, 0);
  EXPECT_NE(opened.second.find(": cannot write the lock file " + lockfile() +
                               ": File too large; the port is left alone\n"),
            std::string::npos)
      << opened.second;
  EXPECT_TRUE(same_termios(now(), before_));
  for (const auto& e : std::filesystem::directory_iterator(lockdir())) {  // nor a temporary one
    EXPECT_EQ(e.path().filename().string().rfind("LCK..", 0), std::string::npos) << e.path();
  }
}

TEST(CapSysTime, FoundInTheEffectiveSet) {
  const struct {
    uint32_t eff[2];
    bool has;
  } cases[] = {
      {{0, 0}, false},
      {{1u << 25, 0}, true},
      {{0xFFFFFFFFu & ~(1u << 25), 0xFFFFFFFFu}, false},
      {{0xFFFFFFFFu, 0x1FF}, true},
  };
  for (const auto& c : cases) EXPECT_EQ(pcclock::cap_sys_time_in(c.eff), c.has);
}

// Drops CAP_SYS_TIME from this process's effective set.
bool drop_cap_sys_time() {
  __user_cap_header_struct head{_LINUX_CAPABILITY_VERSION_3, 0};
  __user_cap_data_struct data[_LINUX_CAPABILITY_U32S_3] = {};
  if (syscall(SYS_capget, &head, data) != 0) return false;
  data[0].effective &= ~(1u << pcclock::kCapSysTime);
  return syscall(SYS_capset, &head, data) == 0 && !pcclock::has_cap_sys_time();
}

// Opens COM1, named as a missing device, with the system clock chosen: a refusal for the clock's
// rights comes before the port is tried. Exits 97 when it returns.
[[noreturn]] void open_missing_port_with_system_clock() {
  setenv("ZAVTIME_CLOCK", "system", 1);
  setenv("ZAVTIME_COM1", "/nonexistent/ttyS0", 1);
  pcclock::reload_clock();
  open_com(0);
  std::_Exit(97);
}

TEST(CapSysTime, WithoutItTheSystemClockIsRefusedBeforeThePortIsOpened) {
  // COM1 names no device: had the port been tried first, the message would be about it.
  EXPECT_EXIT(
      {
        if (!drop_cap_sys_time()) std::_Exit(98);
        open_missing_port_with_system_clock();
      },
      testing::ExitedWithCode(1),
      "^zavtime: setting the system clock needs the CAP_SYS_TIME capability \\(run as root, "
      "or use ZAVTIME_CLOCK=file:PATH\\)\n$");
}

// True when a child of this process can make itself a user namespace.
bool user_namespaces_work() {
  const pid_t pid = fork();
  if (pid == 0) _exit(unshare(CLONE_NEWUSER) == 0 ? 0 : 1);
  int status = 0;
  return waitpid(pid, &status, 0) == pid && WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

// Inside a user namespace (a container) capget shows CAP_SYS_TIME, but the kernel checks the
// right to set the clock against the host's namespace: the trial write finds that out, and the
// call is refused before the port is opened. Nothing is changed: the trial is refused.
TEST(CapSysTime, HeldOnlyInAUserNamespaceIsRefusedBeforeThePortIsOpened) {
  if (!user_namespaces_work()) GTEST_SKIP() << "no user namespaces here";
  EXPECT_EXIT(
      {
        if (unshare(CLONE_NEWUSER) != 0 || !pcclock::has_cap_sys_time()) std::_Exit(98);
        if (pcclock::try_clock_right() != EPERM) std::_Exit(96);
        open_missing_port_with_system_clock();
      },
      testing::ExitedWithCode(1),
      "^zavtime: the system clock cannot be set from here: CAP_SYS_TIME is held only inside a "
      "user namespace \\(a container\\); run on the host, or use ZAVTIME_CLOCK=file:PATH\n$");
}

}  // namespace
