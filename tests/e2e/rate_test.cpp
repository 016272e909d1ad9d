// The real zavtime against zavline in real time, with a history of one call a day ago in its
// state folder and the PC 4.32 s fast: the call learns 50 ppm, applies it to the clock file
// beside the offset, and keeps it in the history and the drift file; --status then reads the
// predicted error from them without a call.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <string>

#include "support/linerun.h"
#include "support/spawn.h"
#include "support/tempdir.h"

namespace {

// What the child printed on stdout and stderr, and its exit code.
std::string collect(support::child ch, int& code) {
  std::string out;
  char buf[4096];
  for (int fd : {ch.out, ch.err}) {
    for (ssize_t n; (n = read(fd, buf, sizeof buf)) > 0;) out.append(buf, static_cast<size_t>(n));
    close(fd);
  }
  code = support::exit_code(ch.pid);
  return out;
}

// The number after key in text, or NAN.
double after(const std::string& text, const char* key) {
  const size_t i = text.find(key);
  return i == std::string::npos ? NAN : std::atof(text.c_str() + i + std::string(key).size());
}

TEST(E2ERate, ACallLearnsTheRateAndStatusShowsTheErrorAfter) {
  support::TempDir state;
  // the last good call a day ago (by the host's clock, only read), which left the clock exact
  const int64_t day_ago = static_cast<int64_t>(std::time(nullptr)) - 86400;
  state.write("rate.history",
              "zavtime rate history 1\n" + std::to_string(day_ago) + " 0.3 0 0 1\n");
  state.write("empty.conf", "");
  support::runsetup s;
  s.line = {"--seed", "3", "--pc-error", "4.32"};
  s.args = {"/E20", "5551234"};
  s.env = {{"ZAVTIME_STATEDIR", state.path()}};
  const support::linerun r = support::run_line(s);
  SCOPED_TRACE("stdout:\n" + r.out + "\nstderr:\n" + r.err);
  ASSERT_EQ(r.code, 0);
  // 4.32 s over the day and the seconds the call took to its first reading
  EXPECT_NEAR(after(r.out, " Clock rate: "), 50.0, 0.1);
  EXPECT_NEAR(after(r.out, "correction applied "), 50.0, 0.1);
  EXPECT_NE(r.out.find(" Predicted error: within "), std::string::npos);
  EXPECT_NEAR(after(r.err, "the PC clock's rate is corrected by "), 50.0, 0.1);  // zavline's
  EXPECT_NEAR(std::atof(state.read("drift").c_str()), 50.0, 0.1) << state.read("drift");
  // the history holds both calls, the new one with the correction applied from it on
  const std::string history = state.read("rate.history");
  EXPECT_EQ(std::count(history.begin(), history.end(), '\n'), 3) << history;
  double before = 0, left = 0, applied = 0;
  long long at = 0;
  int restart = -1;
  const size_t last = history.rfind('\n', history.size() - 2) + 1;
  ASSERT_EQ(std::sscanf(history.c_str() + last, "%lld %lf %lf %lf %d", &at, &before, &left,
                        &applied, &restart),
            5)
      << history;
  EXPECT_NEAR(before, 4.32, 0.01);
  EXPECT_NEAR(applied, 50.0, 0.1);
  EXPECT_EQ(restart, 0);

  int code = -1;
  const std::string out =
      collect(support::spawn({ZAVTIME_BIN, "--status", "--config", state.file("empty.conf")},
                             [&] {
                               setenv("ZAVTIME_CLOCK", ("file:" + state.file("clock")).c_str(), 1);
                               setenv("ZAVTIME_STATEDIR", state.path().c_str(), 1);
                             }),
              code);
  SCOPED_TRACE("status:\n" + out);
  EXPECT_EQ(code, 0);
  EXPECT_NE(out.find(" Predicted error now: within "), std::string::npos);
  EXPECT_FALSE(state.exists("clock"));  // nothing was set
}

}  // namespace
