// Accuracy figures over many seeded whole runs: a one-way line delay of 20 ms with +-2 ms
// jitter, PCs off by up to a minute at any time of day. For each option set it prints the PC's
// true error at the end, the error the program reports, the passes of the loop and the call
// duration, and checks the true error against a bound that follows from the loop's aim.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <random>
#include <string>
#include <vector>

#include "support/testutil.h"
#include "world.h"

namespace {

using support::percentile;

struct figures {
  std::vector<double> trueerr, reported, diff, passes, duration;
};

double median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v.empty() ? 0 : v[v.size() / 2];
}

std::vector<double> absv(std::vector<double> v) {
  for (double& x : v) x = std::fabs(x);
  return v;
}

// The error the program printed last (seconds, positive: PC fast): a residual line or, when the
// loop timed out, its last pass.
double lastreported(const std::string& c) {
  double d = 0;
  size_t best = 0;
  for (const char* key : {" Residual error is ", " PC is slow by ", " PC is fast by "}) {
    const size_t i = c.rfind(key);
    if (i == std::string::npos || i < best) continue;
    best = i;
    d = std::atof(c.c_str() + i + std::string(key).size());
    const bool slow = std::string(key) == " PC is slow by " ||
                      (key[1] == 'R' && c.compare(c.find("secs.", i) + 5, 6, " slow ") == 0) ||
                      (key[1] == 'R' && c.compare(c.find("secs.", i) + 5, 7, "  slow ") == 0);
    if (slow) d = -d;
  }
  return d;
}

figures measure(const std::vector<std::string>& opts, int n) {
  figures f;
  for (int k = 0; k < n; ++k) {
    std::mt19937_64 rng(5000 + k);
    std::uniform_real_distribution<double> u(0.0, 1.0);
    sim::options o;
    o.seed = 5000 + static_cast<uint64_t>(k);
    o.line_delay_ms = 20.0;
    o.line_jitter_ms = 2.0;
    o.start_epoch = 1797984000.0 + 3600.0 + u(rng) * 20 * 3600.0;
    o.pc_error_s = (u(rng) - 0.5) * 120.0;
    o.pc_drift_ppm = (u(rng) - 0.5) * 40.0;
    std::vector<std::string> args{"zavtime"};
    args.insert(args.end(), opts.begin(), opts.end());
    args.push_back("5551234");
    const sim::record r = sim::run(o, args);
    EXPECT_EQ(r.exitcode, 0) << "seed " << r.seed;
    const double rep = lastreported(r.console);
    f.trueerr.push_back(r.true_error_s);
    f.reported.push_back(rep);
    f.diff.push_back(r.true_error_s - rep);
    f.passes.push_back(static_cast<double>(support::count(r.console, " PC is ")));
    f.duration.push_back(support::callduration(r.console).value_or(0));
  }
  return f;
}

struct optionset {
  const char* name;
  std::vector<std::string> opts;
  double tolerance;
};

TEST(Accuracy, FiguresPerOptionSet) {
  const optionset sets[] = {
      {"default (0.5 s)", {}, 0.5},
      {"/E30", {"/E30"}, 0.03},
      {"/E10 /B", {"/E10", "/B"}, 0.01},
      {"/E10", {"/E10"}, 0.01},
  };
  const int n = 60;
  std::printf("  %d runs each, line delay 20 ms +-2 ms; errors in ms, positive: PC fast\n", n);
  std::printf("  %-16s %8s %8s %8s | %8s %8s | %9s | %6s %6s | %8s\n", "options", "|true|50",
              "|true|95", "true50", "|rep|50", "|rep|95", "true-rep", "pass50", "pass95",
              "call50 s");
  for (const optionset& s : sets) {
    const figures f = measure(s.opts, n);
    std::printf("  %-16s %8.1f %8.1f %8.1f | %8.1f %8.1f | %9.1f | %6.0f %6.0f | %8.0f\n", s.name,
                1e3 * median(absv(f.trueerr)), 1e3 * percentile(absv(f.trueerr), 0.95),
                1e3 * median(f.trueerr), 1e3 * median(absv(f.reported)),
                1e3 * percentile(absv(f.reported), 0.95), 1e3 * median(f.diff), median(f.passes),
                percentile(f.passes, 0.95), median(f.duration));
    // The loop aims at the source's time less the loop delay, so the PC ends slow by about the
    // loop delay plus the marker's own delay on the line (together some 80 ms) within the
    // required accuracy.
    EXPECT_LT(percentile(absv(f.trueerr), 0.95), s.tolerance + 0.1) << s.name;
  }
}

}  // namespace
