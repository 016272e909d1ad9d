// Starting a program under test as a child process and collecting its exit code; running a body
// of code in a child and collecting what it wrote on stderr.
#pragma once
#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <functional>
#include <string>
#include <vector>

namespace support {

struct child {
  pid_t pid = -1;
  int out = -1;  // its stdout and stderr (pipes), or -1 when not captured
  int err = -1;
};

// Starts argv (argv[0] is the program's path). In the child `setup` runs first (environment,
// process group, terminal, stdin); with `capture`, stdout and stderr then go to pipes.
inline child spawn(const std::vector<std::string>& argv, const std::function<void()>& setup,
                   bool capture = true) {
  int out[2], err[2];
  if (capture && (pipe2(out, O_CLOEXEC) != 0 || pipe2(err, O_CLOEXEC) != 0)) return {};
  child c;
  c.pid = fork();
  if (c.pid == 0) {
    if (setup) setup();
    if (capture) {
      dup2(out[1], 1);
      dup2(err[1], 2);
    }
    std::vector<char*> a;
    for (const std::string& s : argv) a.push_back(const_cast<char*>(s.c_str()));
    a.push_back(nullptr);
    execv(a[0], a.data());
    _exit(127);
  }
  if (capture) {
    close(out[1]);
    close(err[1]);
    c.out = out[0];
    c.err = err[0];
  }
  return c;
}

// Waits for the child: its exit code, or -1 when it did not exit normally.
inline int exit_code(pid_t pid) {
  int status = 0;
  if (waitpid(pid, &status, 0) != pid || !WIFEXITED(status)) return -1;
  return WEXITSTATUS(status);
}

// How a child ended: its exit code (-1: it did not exit; -2: no pipe could be made), the signal
// that ended it (0: none) and what it wrote on stderr.
struct childrun {
  int code = -1;
  int signal = 0;
  std::string err;
};

// Runs body in a forked child whose stderr goes to a pipe (which no file-size limit reaches);
// the child exits 0 after body unless body ends it otherwise.
inline childrun inchild(const std::function<void()>& body) {
  int out[2];
  if (pipe(out) != 0) return {-2, 0, "no pipe"};
  const pid_t pid = fork();
  if (pid == 0) {
    dup2(out[1], 2);
    body();
    _exit(0);
  }
  close(out[1]);
  childrun r;
  char buf[256];
  for (ssize_t n; (n = read(out[0], buf, sizeof buf)) > 0;) r.err.append(buf, n);
  close(out[0]);
  int status = 0;
  waitpid(pid, &status, 0);
  if (WIFEXITED(status)) r.code = WEXITSTATUS(status);
  if (WIFSIGNALED(status)) r.signal = WTERMSIG(status);
  return r;
}

}  // namespace support
