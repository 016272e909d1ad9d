// Runs the real zavline binary, and through it the real zavtime, as a user would: real time,
// a pseudo-terminal for the line, a file-backed PC clock. stdin is /dev/null, stdout and stderr
// are captured; a run that outlives its time limit is killed with its process group.
#pragma once
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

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
};

inline double mono_s() {
  timespec ts;
  clock_gettime(CLOCK_MONOTONIC, &ts);
  return static_cast<double>(ts.tv_sec) + static_cast<double>(ts.tv_nsec) * 1e-9;
}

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

// zavline `opts` -- zavtime `args`, killed after `limit_s` seconds.
inline linerun run_line(const std::vector<std::string>& opts, const std::vector<std::string>& args,
                        double limit_s = 150.0) {
  TempDir dir;
  dir.write("lock/.keep", "");
  const std::string trace = dir.file("trace");
  std::vector<std::string> argv{ZAVLINE_BIN, "--trace", trace};
  argv.insert(argv.end(), opts.begin(), opts.end());
  argv.push_back("--");
  argv.push_back(ZAVTIME_BIN);
  argv.insert(argv.end(), args.begin(), args.end());

  linerun r;
  const double start = mono_s();
  const std::string lockdir = dir.file("lock");
  const child c = spawn(argv, [&] {
    setpgid(0, 0);
    setenv("ZAVTIME_LOCKDIR", lockdir.c_str(), 1);
    const int null = open("/dev/null", O_RDONLY);
    dup2(null, 0);
  });
  if (c.pid < 0) return r;
  const pid_t pid = c.pid;
  pollfd p[2] = {{c.out, POLLIN, 0}, {c.err, POLLIN, 0}};
  int open_fds = 2;
  while (open_fds > 0) {
    const double left = limit_s - (mono_s() - start);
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
  r.wall_s = mono_s() - start;
  const std::string tag = "PC's true error at the end: ";
  const size_t at = r.err.find(tag);
  if (at != std::string::npos) {
    r.has_error = std::sscanf(r.err.c_str() + at + tag.size(), "%lf", &r.true_error) == 1;
  }
  r.pc_sent = pc_bytes(dir.read("trace"));
  for (const auto& e : std::filesystem::directory_iterator(dir.file("lock"))) {
    r.lock_left = r.lock_left || e.path().filename().string().rfind("LCK..", 0) == 0;
  }
  return r;
}

}  // namespace support
