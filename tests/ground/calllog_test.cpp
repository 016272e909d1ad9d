// The call log in the simulated world: a header and one line per call that reached the time
// unit, whose columns agree with what the console showed; "-" for what the call never learnt.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "world.h"

namespace {

const std::string header =
    "Date       Time     Number               Delay(s)   Corr(s) Passes  Error(s) End       "
    "Dur(s) Exit Service Port Delays(s)\n";

// The columns of the log's line after the header.
std::vector<std::string> columns(const std::string& log) {
  std::vector<std::string> cols;
  if (log.compare(0, header.size(), header) != 0) return cols;
  std::istringstream in(log.substr(header.size()));
  for (std::string c; in >> c;) cols.push_back(c);
  return cols;
}

std::string three(double v, bool sign) {
  char c[32];
  std::snprintf(c, sizeof c, sign ? "%+.3f" : "%.3f", v);
  return c;
}

// What the console showed, as the log writes it; "-" when it showed none.
std::string delayshown(const std::string& con) {
  const size_t at = con.find(" Loopdelay is ");
  return at == std::string::npos ? "-" : three(std::atof(con.c_str() + at + 14), false);
}
std::string correctionshown(const std::string& con) {  // " Initial correction +hh:mm:ss.sss"
  const size_t at = con.find(" Initial correction ");
  if (at == std::string::npos) return "-";
  const char* p = con.c_str() + at + 20;
  const double secs = std::atoi(p + 1) * 3600.0 + std::atoi(p + 4) * 60.0 + std::atof(p + 7);
  return three(*p == '+' ? secs : -secs, true);
}
std::string residualshown(const std::string& con) {  // " Residual error is %9.3f secs. slow"
  const size_t at = con.rfind(" Residual error is ");
  if (at == std::string::npos) return "-";
  const double v = std::atof(con.c_str() + at + 19);
  return three(con.find(" slow", at) < con.find(" fast", at) ? -v : v, true);
}
std::string durationshown(const std::string& con) {
  const size_t at = con.rfind(" approximately ");
  return at == std::string::npos ? "?" : std::to_string(std::atoi(con.c_str() + at + 15));
}

struct logcase {
  const char* name;
  std::vector<std::string> args;
  std::function<void(sim::options&)> world;
  int exitcode;
  const char *number, *passes, *end;
  bool delay, correction, error;  // shown on the console (else "-")
};

const logcase cases[] = {
    {"a call that converges",
     {"01632 960000"},
     [](sim::options& o) { o.pc_error_s = -42.5; },
     0,
     "01632_960000",
     "1",  // the first setting lands within the accuracy: one pass confirms it
     "accuracy",
     true,
     true,
     true},
    {"a wired unit",
     {"/D"},
     [](sim::options& o) {
       o.far = sim::farend::direct;
       o.pc_error_s = 3;
     },
     0,
     "direct",
     "1",
     "accuracy",
     true,
     true,
     true},
    {"within the accuracy at the first reading",
     {"5551234"},
     [](sim::options& o) { o.pc_error_s = 0.2; },
     0,
     "5551234",
     "0",
     "accuracy",
     true,
     false,
     true},
    {"no status",
     {"5551234"},
     [](sim::options& o) { o.unit.status = "X\r"; },
     1,
     "5551234",
     "0",
     "nostatus",
     false,
     false,
     false},
};

TEST(CallLog, OneLineWhoseColumnsAgreeWithTheConsole) {
  for (const logcase& c : cases) {
    sim::options o;
    o.seed = 3;
    c.world(o);
    std::vector<std::string> args{"zavtime"};
    args.insert(args.end(), c.args.begin(), c.args.end());
    const sim::record r = sim::run(o, args);
    const std::string& con = r.console;
    SCOPED_TRACE(std::string(c.name) + " seed " + std::to_string(r.seed) + "\n" + con + r.log);
    EXPECT_EQ(r.exitcode, c.exitcode);
    const std::vector<std::string> got = columns(r.log);
    ASSERT_EQ(got.size(), 13u);
    EXPECT_EQ(r.log.find('\n', header.size()), r.log.size() - 1);  // one line
    // the world's true time when the line was written (before the final 2 s), read as UTC
    const long long end = static_cast<long long>(o.start_epoch + r.end_s - 2.0);
    char hhmm[16];
    std::snprintf(hhmm, sizeof hhmm, "%02lld:%02lld:", end % 86400 / 3600, end % 3600 / 60);
    EXPECT_EQ(got[0], "2026-12-23");
    EXPECT_EQ(got[1].substr(0, 6), hhmm);
    EXPECT_EQ(got[2], c.number);
    EXPECT_EQ(got[3], c.delay ? delayshown(con) : "-");
    EXPECT_EQ(got[4], c.correction ? correctionshown(con) : "-");
    EXPECT_EQ(got[5], c.passes);
    EXPECT_EQ(got[6], c.error ? residualshown(con) : "-");
    EXPECT_EQ(got[7], c.end);
    EXPECT_EQ(got[8], durationshown(con));
    EXPECT_EQ(got[9], std::to_string(c.exitcode));
    EXPECT_EQ(got[10], "unit");
    EXPECT_EQ(got[11], "COM1");
    // the delay's first figure as shown, then its last and spread (or "-" without a delay)
    EXPECT_EQ(got[12].substr(0, got[12].find('/')), c.delay ? delayshown(con) : "-");
  }
}

// The twelfth column is the port's device as the platform names it: COM1..COM4, or the path that
// /C or --device gives, blanks made "_" so that it stays one column.
TEST(CallLog, TheTwelfthColumnIsThePortsPath) {
  const struct {
    std::vector<std::string> args;
    const char* port;
  } cases[] = {
      {{"/C2"}, "COM2"},
      {{"--device", "/dev/ttyACM0"}, "/dev/ttyACM0"},
      {{"/C/dev/serial/by-id/usb-Modem 56k-if00"}, "/dev/serial/by-id/usb-Modem_56k-if00"},
  };
  for (const auto& c : cases) {
    std::vector<std::string> args{"zavtime"};
    args.insert(args.end(), c.args.begin(), c.args.end());
    args.push_back("5551234");
    sim::options o;
    o.pc_error_s = 3;
    const sim::record r = sim::run(o, args);
    SCOPED_TRACE(c.port + std::string("\n") + r.console + r.log);
    EXPECT_EQ(r.exitcode, 0);
    const std::vector<std::string> got = columns(r.log);
    ASSERT_EQ(got.size(), 13u);
    EXPECT_EQ(got[11], c.port);
  }
}

}  // namespace
