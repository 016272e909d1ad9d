// The real program on the real platform: started on a pseudo-terminal as its controlling
// terminal, with COM1 on another, in direct mode with a file-backed clock. Whatever ends it,
// the terminal and the port are as they were; failures to open say why on stderr.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/wait.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <utility>
#include <vector>

#include "support/ptyfixture.h"
#include "support/spawn.h"

namespace {

using namespace support;

using Child = child;

// Starts the program with `env` added. With `tty` >= 0 it is the program's controlling
// terminal and its stdin, stdout and stderr; otherwise stdin is /dev/null and the outputs pipes.
Child start(const std::vector<std::string>& args,
            const std::vector<std::pair<std::string, std::string>>& env, int tty) {
  std::vector<std::string> argv{ZAVTIME_BIN};
  argv.insert(argv.end(), args.begin(), args.end());
  return spawn(
      argv,
      [&] {
        for (const auto& [k, v] : env) setenv(k.c_str(), v.c_str(), 1);
        if (tty >= 0) {
          setsid();
          ioctl(tty, TIOCSCTTY, 0);
          for (int fd : {0, 1, 2}) dup2(tty, fd);
        } else {
          int null = open("/dev/null", O_RDONLY);
          dup2(null, 0);
        }
      },
      tty < 0);
}

std::string drain_fd(int fd) {
  std::string text;
  char buf[512];
  ssize_t n;
  while ((n = read(fd, buf, sizeof buf)) > 0) text.append(buf, n);
  close(fd);
  return text;
}

// Kills and reaps a child that a failed check left running (and `also`, its own child).
struct KillOnExit {
  explicit KillOnExit(pid_t p, pid_t a = -1) : pid(p), also(a) {}
  ~KillOnExit() {
    if (pid > 0 && waitpid(pid, nullptr, WNOHANG) == 0) {
      if (also > 0) kill(also, SIGKILL);
      kill(pid, SIGKILL);
      waitpid(pid, nullptr, 0);
    }
  }
  pid_t pid, also;
};

class Program : public PtyPort {
 protected:
  void SetUp() override {
    PtyPort::SetUp();
    env_ = {{"ZAVTIME_COM1", slave_},
            {"ZAVTIME_LOCKDIR", lockdir()},
            {"ZAVTIME_CLOCK", "file:" + dir_.file("pc.offset")},
            {"ZAVTIME_STATEDIR", dir_.file("state")}};
  }
  // Waits until the far end has received `text` (what the program sends), up to 3 s.
  bool far_sees(const std::string& text) {
    std::string got;
    for (int i = 0; i < 30 && got.find(text) == std::string::npos; i++) got += far_read(1, 100);
    return got.find(text) != std::string::npos;
  }
  std::vector<std::pair<std::string, std::string>> env_;
};

// A terminal for the program: the test keeps the master and a descriptor on the slave.
struct Terminal {
  Terminal() {
    master = posix_openpt(O_RDWR | O_NOCTTY);
    grantpt(master);
    unlockpt(master);
    slave = open(ptsname(master), O_RDWR | O_NOCTTY);
    tcgetattr(slave, &before);
  }
  ~Terminal() {
    close(slave);
    close(master);
  }
  termios now() const {
    termios t;
    tcgetattr(slave, &t);
    return t;
  }
  int master = -1, slave = -1;
  termios before{};
};

TEST_F(Program, EveryInterruptionRestoresTerminalAndPort) {
  const struct {
    const char* name;
    int signal;  // 0: Ctrl-C typed on the terminal
  } ends[] = {{"SIGTERM", SIGTERM}, {"SIGHUP", SIGHUP}, {"Ctrl-C", 0}};
  for (const auto& e : ends) {
    Terminal term;
    Child c = start({"/D"}, env_, term.slave);
    ASSERT_GT(c.pid, 0);
    KillOnExit guard(c.pid);
    ASSERT_TRUE(far_sees("S\r")) << e.name;  // direct mode: the status request to the unit
    termios during = now();
    EXPECT_EQ(cfgetospeed(&during), B300) << e.name;
    EXPECT_EQ(term.now().c_lflag & (ICANON | ECHO), 0u) << e.name;  // key mode while it runs
    if (e.signal) {
      kill(c.pid, e.signal);
    } else {
      ASSERT_EQ(write(term.master, "\x03", 1), 1);
    }
    EXPECT_EQ(exit_code(c.pid), 1) << e.name;
    EXPECT_TRUE(same_termios(now(), before_)) << e.name;
    EXPECT_TRUE(same_termios(term.now(), term.before)) << e.name;
    EXPECT_FALSE(std::filesystem::exists(lockfile())) << e.name;
  }
}

// Runs the program as a shell runs a job: a session leader owns the terminal and starts the
// program in its own process group (a session leader's own group is orphaned, and the kernel
// would not stop it), in the foreground or, with `background`, in the background. The leader
// then acts as an interactive shell: fg() gives the running job the terminal (and, as such a
// shell does, sends no signal), bg() takes the terminal back and continues the stopped job in
// the background. wait() gives the job's exit code.
struct Job {
  pid_t leader = -1, pid = -1;
  int ctl = -1;  // commands to the leader: 'f' fg, 'b' bg
  void fg() const { (void)!write(ctl, "f", 1); }
  void bg() const { (void)!write(ctl, "b", 1); }
  int wait() {
    close(ctl);
    ctl = -1;
    return exit_code(leader);
  }
};

Job start_job(const std::vector<std::pair<std::string, std::string>>& env, int tty,
              const std::vector<std::string>& args = {"/D"}, bool background = false) {
  Job j;
  int pids[2], ctl[2];
  if (pipe(pids) != 0 || pipe(ctl) != 0) return j;
  std::vector<std::string> argv{ZAVTIME_BIN};
  argv.insert(argv.end(), args.begin(), args.end());
  j.leader = fork();
  if (j.leader == 0) {
    close(ctl[1]);
    setsid();
    ioctl(tty, TIOCSCTTY, 0);
    signal(SIGTTOU, SIG_IGN);
    int go[2];
    if (pipe(go) != 0) _exit(126);
    pid_t job = fork();
    if (job == 0) {
      setpgid(0, 0);
      char b;
      if (read(go[0], &b, 1) != 1) _exit(126);
      signal(SIGTTOU, SIG_DFL);
      for (const auto& [k, v] : env) setenv(k.c_str(), v.c_str(), 1);
      for (int fd : {0, 1, 2}) dup2(tty, fd);
      std::vector<char*> a;
      for (const std::string& s : argv) a.push_back(const_cast<char*>(s.c_str()));
      a.push_back(nullptr);
      execv(a[0], a.data());
      _exit(127);
    }
    setpgid(job, job);
    if (!background) tcsetpgrp(tty, job);
    if (write(go[1], "g", 1) != 1 || write(pids[1], &job, sizeof job) != sizeof job) _exit(126);
    char c;
    while (read(ctl[0], &c, 1) == 1) {
      tcsetpgrp(tty, c == 'f' ? job : getpgrp());
      if (c == 'b') kill(-job, SIGCONT);
    }
    int status = 0;
    while (waitpid(job, &status, 0) == job && !WIFEXITED(status) && !WIFSIGNALED(status)) {
    }
    _exit(WIFEXITED(status) ? WEXITSTATUS(status) : 125);
  }
  close(ctl[0]);
  j.ctl = ctl[1];
  if (read(pids[0], &j.pid, sizeof j.pid) != sizeof j.pid) j.pid = -1;
  close(pids[0]);
  close(pids[1]);
  return j;
}

double mono_now() {
  timespec ts;
  clock_gettime(CLOCK_MONOTONIC, &ts);
  return static_cast<double>(ts.tv_sec) + static_cast<double>(ts.tv_nsec) * 1e-9;
}

char proc_state(pid_t pid) {
  std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
  std::string text((std::istreambuf_iterator<char>(stat)), std::istreambuf_iterator<char>());
  size_t paren = text.rfind(')');
  return paren == std::string::npos || paren + 2 >= text.size() ? '?' : text[paren + 2];
}

TEST_F(Program, StoppedWithCtrlZTheTerminalIsAsFoundUntilItContinues) {
  Terminal term;
  Job j = start_job(env_, term.slave);
  const pid_t job = j.pid;
  KillOnExit guard(j.leader, job);
  ASSERT_GT(job, 0);
  ASSERT_TRUE(far_sees("S\r"));
  ASSERT_EQ(term.now().c_lflag & ICANON, 0u);
  ASSERT_EQ(write(term.master, "\x1a", 1), 1);  // Ctrl-Z
  bool stopped = false;
  for (int i = 0; i < 200 && !stopped; i++, usleep(2000)) stopped = proc_state(job) == 'T';
  ASSERT_TRUE(stopped);
  EXPECT_TRUE(same_termios(term.now(), term.before));
  kill(job, SIGCONT);  // as fg does, with the job still in the foreground
  bool keymode = false;
  for (int i = 0; i < 200 && !keymode; i++, usleep(2000)) {
    keymode = (term.now().c_lflag & ICANON) == 0;
  }
  EXPECT_TRUE(keymode);
  kill(job, SIGTERM);
  EXPECT_EQ(j.wait(), 1);
  EXPECT_TRUE(same_termios(term.now(), term.before));
  EXPECT_TRUE(same_termios(now(), before_));
}

bool stopped_within(pid_t pid, int ms) {
  for (int i = 0; i < ms / 2; i++, usleep(2000)) {
    if (proc_state(pid) == 'T') return true;
  }
  return false;
}

bool keymode_within(const Terminal& term, int ms) {
  for (int i = 0; i < ms / 2; i++, usleep(2000)) {
    if ((term.now().c_lflag & ICANON) == 0) return true;
  }
  return false;
}

// What the terminal has shown, read until `ms` pass without more.
std::string screen(const Terminal& term, int ms = 200) {
  std::string text;
  pollfd p{term.master, POLLIN, 0};
  char buf[512];
  ssize_t n;
  while (poll(&p, 1, ms) > 0 && (n = read(term.master, buf, sizeof buf)) > 0) text.append(buf, n);
  return text;
}

// Brought to the foreground by fg, the program takes up key mode and reads Esc: here in the
// wait for the modem's "OK", which Esc ends at once (" \nUser Exit ", code 1) instead of
// after the wait's 10 s.
TEST_F(Program, BroughtToTheForegroundItReadsKeys) {
  const struct {
    const char* name;
    bool background;  // started with &
    bool stop;        // stopped with Ctrl-Z, then continued in the background with bg
  } cases[] = {{"started in the background", true, false},
               {"stopped, continued in the background", false, true}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Terminal term;
    Job j = start_job(env_, term.slave, {"0123"}, c.background);
    KillOnExit guard(j.leader, j.pid);
    ASSERT_GT(j.pid, 0);
    ASSERT_TRUE(far_sees("AT\r"));
    if (c.stop) {
      ASSERT_TRUE(keymode_within(term, 400));
      ASSERT_EQ(write(term.master, "\x1a", 1), 1);  // Ctrl-Z
      ASSERT_TRUE(stopped_within(j.pid, 400));
      j.bg();
      usleep(100 * 1000);
      EXPECT_NE(proc_state(j.pid), 'T');
    }
    EXPECT_TRUE(same_termios(term.now(), term.before));  // in the background: as found
    j.fg();
    EXPECT_TRUE(keymode_within(term, 1000));
    ASSERT_EQ(write(term.master, "\x1b", 1), 1);  // Esc
    const double t0 = mono_now();
    EXPECT_EQ(j.wait(), 1);
    EXPECT_LT(mono_now() - t0, 3.0);
    const std::string shown = screen(term);
    EXPECT_NE(shown.find("User Exit"), std::string::npos) << shown;
    EXPECT_TRUE(same_termios(term.now(), term.before));
    EXPECT_TRUE(same_termios(now(), before_));
  }
}

std::string fd_target(pid_t pid, int fd) {
  std::error_code ec;
  return std::filesystem::read_symlink("/proc/" + std::to_string(pid) + "/fd/" + std::to_string(fd),
                                       ec)
      .string();
}

// Started with a standard descriptor closed (zavtime 0123 >&-), the program opens it on
// /dev/null: the port never takes its place, so no console text goes down the line and no key
// is read from it.
TEST_F(Program, AClosedStandardDescriptorIsNeverThePort) {
  for (int closed : {0, 1, 2}) {
    SCOPED_TRACE("descriptor " + std::to_string(closed) + " closed");
    std::vector<std::string> argv{ZAVTIME_BIN, "/D"};
    Child c = spawn(
        argv,
        [&] {
          for (const auto& [k, v] : env_) setenv(k.c_str(), v.c_str(), 1);
          const int null = open("/dev/null", O_RDWR);
          for (int fd : {0, 1, 2}) dup2(null, fd);
          close(null);
          close(closed);
        },
        false);
    ASSERT_GT(c.pid, 0);
    KillOnExit guard(c.pid);
    std::string got;
    for (int i = 0; i < 30 && got.find("S\r") == std::string::npos; i++) got += far_read(1, 100);
    EXPECT_EQ(got, "S\r");  // the status request, and no console text before it
    for (int fd : {0, 1, 2}) EXPECT_EQ(fd_target(c.pid, fd), "/dev/null") << fd;
    kill(c.pid, SIGTERM);
    EXPECT_EQ(exit_code(c.pid), 1);
  }
}

TEST_F(Program, PortInUseOrMissingEndsWithTheKitsCodeAndAReason) {
  ASSERT_EQ(open_com(0), 0);  // this test process holds COM1
  Child c = start({"/D"}, env_, -1);
  std::string out = drain_fd(c.out), err = drain_fd(c.err);
  EXPECT_EQ(exit_code(c.pid), 254);
  EXPECT_EQ(err, "zavtime: " + slave_ + ": Device or resource busy (in use by process " +
                     std::to_string(getpid()) + ", lock file " + lockfile() + ")\n");
  EXPECT_NE(out.find(" ! Cannot Open port 1 !"), std::string::npos) << out;

  // The same tty by a link to it: the same lock keeps the program out.
  const std::string link = dir_.file("modem");
  std::filesystem::create_symlink(slave_, link);
  env_[0].second = link;
  c = start({"/D"}, env_, -1);
  out = drain_fd(c.out);
  err = drain_fd(c.err);
  EXPECT_EQ(exit_code(c.pid), 254);
  EXPECT_EQ(err, "zavtime: " + link + ": Device or resource busy (in use by process " +
                     std::to_string(getpid()) + ", lock file " + lockfile() + ")\n");
  EXPECT_EQ(far_read(1, 100), "");  // nothing reached the line
  serial::ports_restore(false);

  env_[0].second = dir_.file("no-such-tty");
  c = start({"/D"}, env_, -1);
  out = drain_fd(c.out);
  err = drain_fd(c.err);
  EXPECT_EQ(exit_code(c.pid), 255);
  EXPECT_EQ(err, "zavtime: " + dir_.file("no-such-tty") +
                     ": No such file or directory (set ZAVTIME_COM1..ZAVTIME_COM4 to the port's "
                     "device)\n");
}

TEST_F(Program, UnknownClockEndsWithCode1) {
  env_[2].second = "sundial";
  Child c = start({"/D"}, env_, -1);
  drain_fd(c.out);
  std::string err = drain_fd(c.err);
  EXPECT_EQ(exit_code(c.pid), 1);
  EXPECT_EQ(err, "zavtime: ZAVTIME_CLOCK=sundial: unknown clock; use system or file:PATH\n");
  EXPECT_TRUE(same_termios(now(), before_));  // the port was never touched
}

}  // namespace
