// The cells of a table of whole calls in the simulated world (the accuracy tables), run side by
// side in child processes, one on each processor the tests may use; each cell's runs hand their
// figures back through a pipe as plain bytes.
#pragma once
#include <gtest/gtest.h>
#include <sched.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <string>
#include <thread>
#include <type_traits>
#include <vector>

namespace support {

// The processors this process may run on.
inline size_t processors() {
  cpu_set_t set;
  if (sched_getaffinity(0, sizeof set, &set) != 0) return std::thread::hardware_concurrency();
  return static_cast<size_t>(CPU_COUNT(&set));
}

// Writes all of n bytes at p to fd; false when it could not.
inline bool writeall(int fd, const char* p, size_t n) {
  while (n > 0) {
    const ssize_t w = write(fd, p, n);
    if (w <= 0) return false;
    p += w;
    n -= static_cast<size_t>(w);
  }
  return true;
}

// Runs every cell (runcell(cell) gives its `runs` figures), in child processes side by side;
// the figures in the cells' order. Cells that no child handed back run here.
template <typename Figures, typename Cell, typename RunCell>
std::vector<std::vector<Figures>> runcells(const std::vector<Cell>& cells, size_t runs,
                                           RunCell runcell) {
  static_assert(std::is_trivially_copyable_v<Figures>, "figures go through a pipe as bytes");
  const size_t workers = std::max<size_t>(1, std::min<size_t>(processors(), cells.size()));
  std::vector<pid_t> pids;
  std::vector<int> pipes;
  for (size_t w = 0; w < workers; ++w) {
    int fd[2];
    if (pipe(fd) != 0) break;
    const pid_t pid = fork();
    if (pid == 0) {
      close(fd[0]);
      std::vector<Figures> mine;
      for (size_t i = w; i < cells.size(); i += workers) {
        const std::vector<Figures> v = runcell(cells[i]);
        mine.insert(mine.end(), v.begin(), v.end());
      }
      const bool ok = writeall(fd[1], reinterpret_cast<const char*>(mine.data()),
                               mine.size() * sizeof(Figures));
      _exit(ok ? 0 : 1);
    }
    close(fd[1]);
    if (pid < 0) {
      close(fd[0]);
      break;
    }
    pids.push_back(pid);
    pipes.push_back(fd[0]);
  }
  std::vector<std::vector<Figures>> out(cells.size());
  for (size_t w = 0; w < pids.size(); ++w) {
    std::string bytes;
    char buf[65536];
    ssize_t n;
    while ((n = read(pipes[w], buf, sizeof buf)) > 0) bytes.append(buf, static_cast<size_t>(n));
    close(pipes[w]);
    int status = 0;
    waitpid(pids[w], &status, 0);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "worker " << w;
    const Figures* f = reinterpret_cast<const Figures*>(bytes.data());
    const size_t got = bytes.size() / sizeof(Figures);
    size_t j = 0;
    for (size_t i = w; i < cells.size() && j + runs <= got; i += pids.size()) {
      out[i].assign(f + j, f + j + runs);
      j += runs;
    }
  }
  for (size_t i = 0; i < cells.size(); ++i) {
    if (out[i].empty()) out[i] = runcell(cells[i]);
  }
  return out;
}

// One figure of every run, as a column to take percentiles of.
template <typename Figures, typename F>
std::vector<double> column(const std::vector<Figures>& v, F f) {
  std::vector<double> c;
  for (const Figures& r : v) c.push_back(f(r));
  return c;
}

}  // namespace support
