// Whole calls of the real zavtime to the ACTS model served by zavline in real time, wired at
// 1200 baud on a 20 +- 2 ms line: with the markers returned and used, and with a service that
// ignores them (its 45 ms advance leaves the PC 25 ms fast unless /M25 says so); and the
// processor time of a call that feeds an NTP daemon.
#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "support/linerun.h"
#include "support/tempdir.h"
#include "support/testutil.h"

namespace {

const std::vector<std::string> kLine = {"--direct", "--service", "acts",     "--baud", "1200",
                                        "--delay",  "20",        "--jitter", "2"};

struct actscase {
  const char* name;
  std::vector<std::string> line;  // zavline's options beyond kLine
  std::vector<std::string> args;  // zavtime's
  std::vector<std::string> shown;
  double error_s;  // the PC's true error at the end, within 3 ms
};

const actscase kCases[] = {
    {"MarkersReturned",
     {},
     {"/D", "/Uacts", "/E5", "/B"},
     {"# Calibrated: advance  ", " Time precision (   0.005) reached : "},
     0.0},
    {"MarkersIgnoredWithoutM",
     {"--acts-ignore-echo"},
     {"/D", "/Uacts", "/E5", "/B"},
     {" No calibrated marker (#) within 10 s", " Time precision (   0.005) reached : "},
     0.025},
    {"MarkersIgnoredWithM25",
     {"--acts-ignore-echo"},
     {"/D", "/Uacts", "/E5", "/B", "/M25"},
     {" No calibrated marker (#) within 10 s", " Time precision (   0.005) reached : "},
     0.0},
};

void PrintTo(const actscase& c, std::ostream* os) { *os << c.name; }

class E2EActs : public ::testing::TestWithParam<actscase> {};

TEST_P(E2EActs, EndsWhereTheAdvanceLeavesIt) {
  const actscase& c = GetParam();
  std::vector<std::string> line = kLine;
  line.insert(line.end(), c.line.begin(), c.line.end());
  line.insert(line.end(), {"--seed", "21"});
  const support::linerun r = support::run_line(line, c.args, 60.0);
  SCOPED_TRACE("stdout:\n" + r.out + "\nstderr:\n" + r.err);
  EXPECT_EQ(r.code, 0);
  EXPECT_TRUE(support::inorder(r.out, c.shown));
  ASSERT_TRUE(r.has_error);
  EXPECT_NEAR(r.true_error, c.error_s, 0.003);
  std::printf("  %s: true error %+.3f s, %.2f s of processor in %.1f s\n", c.name, r.true_error,
              r.cpu_s, r.cmd_wall_s);
}

INSTANTIATE_TEST_SUITE_P(Acts, E2EActs, ::testing::ValuesIn(kCases),
                         [](const auto& i) { return std::string(i.param.name); });

// A measurement that feeds an NTP daemon's shared-memory segment (in a namespace of its own) a
// sample a second until a 15 s time-out, writing nothing: the lines are read byte by byte,
// sleeping between bytes, at a small part of a core. (The README's minute is /T50.)
// A socket that stands for chronyd's SOCK refclock: bound, never read (the samples queue).
int daemonsocket(const std::string& path) {
  sockaddr_un addr{};
  addr.sun_family = AF_UNIX;
  std::snprintf(addr.sun_path, sizeof addr.sun_path, "%s", path.c_str());
  const int fd = socket(AF_UNIX, SOCK_DGRAM | SOCK_CLOEXEC, 0);
  if (fd >= 0 && bind(fd, reinterpret_cast<const sockaddr*>(&addr), sizeof addr) == 0) return fd;
  if (fd >= 0) close(fd);
  return -1;
}

TEST(E2EActsCpu, AFeedingCall) {
  support::TempDir dir;
  const std::string sock = dir.file("zav.sock");
  const int fd = daemonsocket(sock);
  ASSERT_GE(fd, 0);
  support::runsetup s;
  s.line = kLine;
  s.line.insert(s.line.end(), {"--seed", "22", "--pc-error", "0.2"});
  s.args = {"/D", "/Uacts", "/N" + sock, "/T15"};
  s.limit_s = 60.0;
  const support::linerun r = support::run_line(s);
  close(fd);
  SCOPED_TRACE("stdout:\n" + r.out + "\nstderr:\n" + r.err);
  EXPECT_EQ(r.code, 0);
  EXPECT_GE(support::count(r.out, " PC is "), 14u);
  ASSERT_GT(r.cpu_s, 0.0);
  EXPECT_GT(r.cmd_wall_s, 20.0);
  EXPECT_LT(r.cpu_s / r.cmd_wall_s, 0.02);
  std::printf("  the ACTS call of %.1f s used %.2f s of processor (%.1f%% of a core)\n",
              r.cmd_wall_s, r.cpu_s, 100.0 * r.cpu_s / r.cmd_wall_s);
}

}  // namespace
