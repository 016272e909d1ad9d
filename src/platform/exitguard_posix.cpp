// The restore-on-every-exit guard: _asiexit, exit() and the terminating signals.
#include "platform/exitguard_posix.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>

#include "ground/serialkit.h"
#include "platform/serialports_posix.h"
#include "platform/terminal_posix.h"
#include "platform/transcript_posix.h"

namespace {

// The signals whose default ends the process, as a user, a timer or a limit sends them (and
// the real-time ones, SIGRTMIN..SIGRTMAX, added at run time). The crash signals (SIGSEGV,
// SIGBUS, SIGFPE, SIGILL, SIGABRT, SIGTRAP, SIGSYS) keep their default and its core dump.
const int kGuarded[] = {SIGINT,    SIGTERM, SIGHUP,  SIGQUIT, SIGUSR1, SIGUSR2,  SIGALRM,
                        SIGVTALRM, SIGPROF, SIGXCPU, SIGIO,   SIGPWR,  SIGSTKFLT};

void on_signal(int) {
  guard_restore(false);
  _exit(1);
}

// Ctrl-Z: the terminal as found while stopped, key mode again after the continue when in the
// foreground (continued in the background, the next key poll in the foreground takes it up).
void on_stop(int) {
  int saved = errno;
  terminal_suspend();
  signal(SIGTSTP, SIG_DFL);
  sigset_t tstp;
  sigemptyset(&tstp);
  sigaddset(&tstp, SIGTSTP);
  sigprocmask(SIG_UNBLOCK, &tstp, nullptr);
  raise(SIGTSTP);  // stops here until SIGCONT
  struct sigaction sa = {};
  sa.sa_handler = on_stop;
  sigaction(SIGTSTP, &sa, nullptr);
  terminal_resume();
  errno = saved;
}

void at_exit() { guard_restore(true); }

void guarded_set(sigset_t* set) {
  sigemptyset(set);
  for (int s : kGuarded) sigaddset(set, s);
  for (int s = SIGRTMIN; s <= SIGRTMAX; s++) sigaddset(set, s);
}

}  // namespace

void guard_restore(bool drain) {
  serial::ports_restore(drain);
  terminal_restore();
  transcript::atexit_flush(drain);
}

void guard_block(sigset_t* old) {
  sigset_t set;
  guarded_set(&set);
  sigprocmask(SIG_BLOCK, &set, old);
}

void guard_unblock(const sigset_t* old) { sigprocmask(SIG_SETMASK, old, nullptr); }

void guard_install() {
  static bool installed = false;
  if (installed) return;
  installed = true;
  std::atexit(at_exit);
  struct sigaction sa = {};
  sa.sa_handler = on_signal;
  guarded_set(&sa.sa_mask);
  for (int s = 1; s <= SIGRTMAX; s++) {
    if (sigismember(&sa.sa_mask, s) != 1) continue;
    struct sigaction old;
    sigaction(s, nullptr, &old);
    if (old.sa_handler == SIG_IGN && s != SIGTERM) continue;
    sigaction(s, &sa, nullptr);
  }
  signal(SIGPIPE, SIG_IGN);  // a closed pipe or socket is then an error of the write (EPIPE)
  signal(SIGXFSZ,
         SIG_IGN);  // and a file-size limit too (EFBIG): the call log warns, the call goes on
  struct sigaction stop = {}, old;
  stop.sa_handler = on_stop;
  sigaction(SIGTSTP, nullptr, &old);
  if (old.sa_handler != SIG_IGN) sigaction(SIGTSTP, &stop, nullptr);
}

// A closed standard descriptor would be taken by the next open, the port's: console text would
// go down the line, or keys be read from it. Each closed one is opened on /dev/null first; the
// program does not run without them.
void open_std_fds() {
  for (int fd = 0; fd <= 2; fd++) {
    if (fcntl(fd, F_GETFD) != -1 || errno != EBADF) continue;
    if (open("/dev/null", O_RDWR) != fd) _exit(1);  // the lowest free descriptor is fd
  }
}

void platform_start() {
  open_std_fds();
  std::setvbuf(stdout, nullptr, _IONBF, 0);
  guard_install();
  terminal_enter();
}

void _asiexit(int code) {
  sigset_t old;
  guard_block(&old);
  guard_restore(true);
  std::fflush(stdout);
  std::fflush(stderr);
  std::exit(code);
}
