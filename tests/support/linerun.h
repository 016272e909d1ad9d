// Runs the real zavline binary, and through it the real zavtime, as a user would: real time,
// a pseudo-terminal for the line, a file-backed PC clock. stdin is /dev/null (or a silent pipe
// or terminal), stdout and stderr are captured; a run that outlives its time limit is killed
// with its process group.
#pragma once
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/ioctl.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "platform/monoclock_posix.h"
#include "support/spawn.h"
#include "support/tempdir.h"
#include "support/testutil.h"

namespace support {

struct linerun {
  int code = -1;            // zavline's exit code (the command's); -1: killed at the time limit
  std::string out;          // stdout: what zavtime printed
  std::string err;          // stderr: zavline's lines (and any of zavtime's)
  std::string pc_sent;      // every byte the PC sent on the line, from the trace
  bool has_error = false;   // zavline printed the true error
  double true_error = 0.0;  // seconds, PC minus true time at the end; positive: fast
  double wall_s = 0.0;      // how long the run took
  bool lock_left = false;   // a UUCP lock file was still there after the run
  double closed_at = -1;    // --vanish: when zavline closed the line (its seconds); -1: never
  double cpu_s = -1;        // the command's processor time, seconds (-1: not reported)
  double cmd_wall_s = -1;   // how long the command ran, by zavline's clock

  // From the far end's line drop to the command's end, by zavline's clock; -1: no drop.
  double after_drop_s = -1;
  // When each piece of stdout was read: its end in `out` and the seconds since the start.
  std::vector<std::pair<size_t, double>> out_at;
};

// When `text` had been printed whole on stdout, seconds since the start; -1 when it was not.
inline double shown_at(const linerun& r, const std::string& text) {
  const size_t at = r.out.find(text);
  if (at == std::string::npos) return -1;
  for (const auto& [end, s] : r.out_at) {
    if (end >= at + text.size()) return s;
  }
  return -1;
}

// What standard input the run gets: nothing, a pipe that stays open and silent, or a terminal
// (a pseudo-terminal that the run has as its controlling terminal) on which no key is typed.
enum class input { null, pipe, terminal };

struct runsetup {
  std::vector<std::string> line;  // zavline's options
  std::vector<std::string> args;  // zavtime's
  double limit_s = 150.0;
  std::vector<std::string> around;  // a command (its path first) that runs zavline: unshare ...
  std::vector<std::string> before;  // put before zavtime in the command zavline runs (env ...)
  std::vector<std::pair<std::string, std::string>> env;  // for zavline and the command
  input in = input::null;
};

inline double mono_s() { return mono::now_s(); }

// The PC's bytes from a trace written by zavline --trace ("seconds pc byte" lines).
inline std::string pc_bytes(const std::string& trace) {
  std::string sent;
  size_t from = 0;
  while (from < trace.size()) {
    size_t end = trace.find('\n', from);
    if (end == std::string::npos) end = trace.size();
    const std::string line = trace.substr(from, end - from);
    from = end + 1;
    const size_t sp = line.find(" pc ");
    if (sp == std::string::npos) continue;
    const std::string b = line.substr(sp + 4);
    if (b == "\\r") {
      sent += '\r';
    } else if (b == "\\n") {
      sent += '\n';
    } else if (b.size() == 4 && b[0] == '\\' && b[1] == 'x') {
      sent += static_cast<char>(std::strtol(b.c_str() + 2, nullptr, 16));
    } else {
      sent += b;
    }
  }
  return sent;
}

// A run under way: start_line() starts it, finish_line() collects it.
struct linechild {
  std::unique_ptr<TempDir> dir = std::make_unique<TempDir>();
  child c;
  double start = 0.0;
  double limit_s = 0.0;
  int keep = -1;  // the write end of the stdin pipe, or the terminal's master: held to the end
};

// The number that follows `tag` in `text`, into *v; *v is left when the tag is not there.
inline void number_after(const std::string& text, const std::string& tag, double* v) {
  const size_t at = text.find(tag);
  if (at != std::string::npos) *v = std::strtod(text.c_str() + at + tag.size(), nullptr);
}

inline linechild start_line(const runsetup& s) {
  linechild lc;
  lc.dir->write("lock/.keep", "");
  const std::string trace = lc.dir->file("trace");
  std::vector<std::string> argv = s.around;
  argv.push_back(ZAVLINE_BIN);
  argv.insert(argv.end(), {"--trace", trace});
  argv.insert(argv.end(), s.line.begin(), s.line.end());
  argv.push_back("--");
  argv.insert(argv.end(), s.before.begin(), s.before.end());
  argv.push_back(ZAVTIME_BIN);
  argv.insert(argv.end(), s.args.begin(), s.args.end());

  int pipefd[2] = {-1, -1};
  std::string tty;
  if (s.in == input::pipe && pipe(pipefd) != 0) return lc;
  if (s.in == input::terminal) {
    lc.keep = posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
    if (lc.keep < 0 || grantpt(lc.keep) != 0 || unlockpt(lc.keep) != 0) return lc;
    tty = ptsname(lc.keep);
  }
  lc.start = mono_s();
  lc.limit_s = s.limit_s;
  const std::string lockdir = lc.dir->file("lock");
  const std::string statedir = lc.dir->file("state");
  lc.c = spawn(argv, [&] {
    setsid();  // its own session and process group, so that a time-out can kill them all
    setenv("ZAVTIME_LOCKDIR", lockdir.c_str(), 1);
    setenv("ZAVTIME_STATEDIR", statedir.c_str(), 1);  // never the host's /var/lib/zavtime
    for (const auto& [k, v] : s.env) setenv(k.c_str(), v.c_str(), 1);
    int in = -1;
    if (s.in == input::pipe) {
      in = pipefd[0];
    } else if (s.in == input::terminal) {
      in = open(tty.c_str(), O_RDWR);  // the first terminal a session leader opens is its own
      ioctl(in, TIOCSCTTY, 0);
    } else {
      in = open("/dev/null", O_RDONLY);
    }
    dup2(in, 0);
  });
  if (pipefd[0] >= 0) {
    close(pipefd[0]);
    lc.keep = pipefd[1];
  }
  return lc;
}

inline linerun finish_line(linechild& lc) {
  linerun r;
  if (lc.c.pid < 0) return r;
  const pid_t pid = lc.c.pid;
  pollfd p[2] = {{lc.c.out, POLLIN, 0}, {lc.c.err, POLLIN, 0}};
  int open_fds = 2;
  while (open_fds > 0) {
    const double left = lc.limit_s - (mono_s() - lc.start);
    if (left <= 0) {
      kill(-pid, SIGKILL);
      break;
    }
    if (poll(p, 2, static_cast<int>(left * 1000) + 1) <= 0) continue;
    for (int i = 0; i < 2; ++i) {
      if (p[i].fd < 0 || !(p[i].revents & (POLLIN | POLLHUP))) continue;
      char buf[1024];
      const ssize_t n = read(p[i].fd, buf, sizeof buf);
      if (n > 0) {
        (i == 0 ? r.out : r.err).append(buf, static_cast<size_t>(n));
        if (i == 0) r.out_at.emplace_back(r.out.size(), mono_s() - lc.start);
      } else {
        close(p[i].fd);
        p[i].fd = -1;
        --open_fds;
      }
    }
  }
  for (const pollfd& q : p) {
    if (q.fd >= 0) close(q.fd);
  }
  r.code = exit_code(pid);
  r.wall_s = mono_s() - lc.start;
  if (lc.keep >= 0) close(lc.keep);
  const std::string tag = "PC's true error at the end: ";
  const size_t at = r.err.find(tag);
  if (at != std::string::npos) {
    r.has_error = std::sscanf(r.err.c_str() + at + tag.size(), "%lf", &r.true_error) == 1;
  }
  number_after(r.err, "the command used ", &r.cpu_s);
  number_after(r.err, " s of processor time in ", &r.cmd_wall_s);
  number_after(r.err, "the command ended ", &r.after_drop_s);
  const std::string trace = lc.dir->read("trace");
  const size_t closed = trace.find(" closed\n");
  if (closed != std::string::npos) {
    r.closed_at = std::strtod(trace.c_str() + trace.rfind('\n', closed) + 1, nullptr);
  }
  r.pc_sent = pc_bytes(trace);
  for (const auto& e : std::filesystem::directory_iterator(lc.dir->file("lock"))) {
    r.lock_left = r.lock_left || e.path().filename().string().rfind("LCK..", 0) == 0;
  }
  return r;
}

inline linerun run_line(const runsetup& s) {
  linechild lc = start_line(s);
  return finish_line(lc);
}

// zavline `opts` -- zavtime `args`, killed after `limit_s` seconds.
inline linerun run_line(const std::vector<std::string>& opts, const std::vector<std::string>& args,
                        double limit_s = 150.0) {
  runsetup s;
  s.line = opts;
  s.args = args;
  s.limit_s = limit_s;
  return run_line(s);
}

}  // namespace support
