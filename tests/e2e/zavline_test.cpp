// zavline on its own: its usage errors; serving the line without a command, where a test plays
// the PC on the terminal it names and finds the modem's reply paced at 300 baud and the dial
// outcomes, the missing modem, the unit's silences and the wired unit that the options ask
// for; and the true error it reports after a command given a time-zone advance, and after a
// leap second.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <cstdlib>
#include <ctime>
#include <string>
#include <vector>

#include "ground/calendar.h"
#include "support/linerun.h"
#include "support/spawn.h"

namespace {

using proc = support::child;
using support::exit_code;

proc start_zavline(const std::vector<std::string>& args) {
  std::vector<std::string> argv{ZAVLINE_BIN};
  argv.insert(argv.end(), args.begin(), args.end());
  return support::spawn(argv, nullptr);
}

// Reads `fd` until `want` appears or `ms` pass (all of `ms` when `want` is empty).
std::string read_until(int fd, const std::string& want, int ms) {
  std::string got;
  const double until = support::mono_s() + ms / 1000.0;
  while ((want.empty() || got.find(want) == std::string::npos) && support::mono_s() < until) {
    pollfd p{fd, POLLIN, 0};
    if (poll(&p, 1, 50) <= 0) continue;
    char buf[256];
    const ssize_t n = read(fd, buf, sizeof buf);
    if (n <= 0) break;
    got.append(buf, static_cast<size_t>(n));
  }
  return got;
}

TEST(E2EZavline, BadUsageSaysWhyAndExits2) {
  const struct {
    std::vector<std::string> args;
    const char* says;
  } cases[] = {
      {{"--bogus"}, "unknown option --bogus"},
      {{"--dial", "engaged"}, "bad value 'engaged' for --dial"},
      {{"--delay"}, "option --delay needs a value"},
      {{"--delay=-5"}, "bad value '-5' for --delay"},
      {{"--port", "5"}, "bad value '5' for --port: 1 to 4"},
      {{"--fault", "letter:0"}, "bad value 'letter:0' for --fault"},
      {{"--marker", "middle"}, "bad value 'middle' for --marker: start or stop"},
      {{"zavtime"}, "put the command after --"},
      {{"--"}, "no command after --"},
      {{"--direct", "--no-modem"}, "cannot be combined"},
      {{"--rx-fifo", "3"}, "bad value '3' for --rx-fifo: 1, 4, 8 or 14"},
      {{"--usb-timer", "0"}, "bad value '0' for --usb-timer: milliseconds, 1 to 255"},
      {{"--delay-step", "40"}, "bad value '40' for --delay-step: MS@S"},
      {{"--delay-up", "-1"}, "bad value '-1' for --delay-up"},
      {{"--rx-tunable"}, "--rx-tunable needs --rx-fifo or --usb-timer"},
  };
  for (const auto& c : cases) {
    proc p = start_zavline(c.args);
    const std::string err = read_until(p.err, "for the options.\n", 5000);
    close(p.out);
    close(p.err);
    EXPECT_EQ(exit_code(p.pid), 2) << c.args[0];
    EXPECT_NE(err.find(c.says), std::string::npos) << err;
    EXPECT_NE(err.find("zavline --help"), std::string::npos) << err;
  }
  proc h = start_zavline({"--help"});
  // read to its last line: the text is more than a pipe holds, and closing early would break it
  const std::string help = read_until(h.out, "when the line cannot be set up.\n", 5000);
  close(h.out);
  close(h.err);
  EXPECT_EQ(exit_code(h.pid), 0);
  EXPECT_NE(help.find("zavline [options] -- command [args...]"), std::string::npos);
}

// zavline serving without a command, with the test as the PC on the terminal it names.
class Served {
 public:
  explicit Served(const std::vector<std::string>& opts) : p_(start_zavline(opts)) {
    const std::string path = read_until(p_.out, "\n", 5000);
    if (path.empty()) return;
    fd_ = open(path.substr(0, path.find('\n')).c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK);
    termios t;
    if (fd_ >= 0 && tcgetattr(fd_, &t) == 0) {
      cfmakeraw(&t);
      tcsetattr(fd_, TCSANOW, &t);
    }
  }
  ~Served() {
    if (fd_ >= 0) close(fd_);
    if (p_.pid > 0) stop();
  }
  Served(const Served&) = delete;
  Served& operator=(const Served&) = delete;
  bool open_ok() const { return fd_ >= 0; }
  // Sends `text`, then reads what comes back until `want` is in it or `ms` pass (empty: all of
  // `ms`).
  std::string send(const std::string& text, const std::string& want, int ms) {
    if (write(fd_, text.data(), text.size()) != static_cast<ssize_t>(text.size())) return "";
    return read_until(fd_, want, ms);
  }
  // Ends the serving with SIGTERM: its closing lines, and its exit code in *code.
  std::string stop(int* code = nullptr) {
    kill(p_.pid, SIGTERM);
    const std::string err = read_until(p_.err, "at the start", 5000);
    close(p_.out);
    close(p_.err);
    const int c = exit_code(p_.pid);
    p_.pid = -1;
    if (code) *code = c;
    return err;
  }

 private:
  proc p_;
  int fd_ = -1;
};

// Without a command: the path comes on stdout; "AT" CR typed there gets its echo and "OK" at
// 300 baud; SIGTERM ends the serving with the closing lines.
TEST(E2EZavline, ServesTheModemOnItsTerminalAtLineSpeed) {
  Served z({"--seed", "1", "--pc-error", "4.25"});
  ASSERT_TRUE(z.open_ok());
  const double sent = support::mono_s();
  const std::string reply = z.send("AT\r", "OK\r\n", 5000);
  const double took = support::mono_s() - sent;
  EXPECT_EQ(reply, "AT\r\r\nOK\r\n");
  // 3 characters out, then the 6 of the reply after the modem's echo of the CR: at least
  // 8 character times of 1/30 s; a generous upper bound for a loaded machine.
  EXPECT_GE(took, 8.0 / 30.0);
  EXPECT_LT(took, 3.0);

  int code = -1;
  const std::string err = z.stop(&code);
  EXPECT_EQ(code, 0);
  EXPECT_NE(err.find("call: no connection was made"), std::string::npos) << err;
  EXPECT_NE(err.find("PC's true error at the end: +4.250 s (fast)"), std::string::npos) << err;
}

// What the PC meets on the line for each way of setting up the modem and the unit, and the
// call's closing line. A step whose reply is "" gets nothing back within a second.
struct step {
  const char* send;
  const char* reply;  // in what comes back
};

struct servecase {
  const char* name;
  std::vector<std::string> opts;
  std::vector<step> steps;
  const char* closing;  // in the closing lines
};

const char* const kDial = "ATV1E0Q0DT0123\r";

const servecase kServe[] = {
    {"DialOutcomesInTurn",
     {"--dial", "busy,connect", "--dial-time", "0.5"},
     {{kDial, "\r\nBUSY\r\n"}, {kDial, "\r\nCONNECT\r\n"}, {"HU\r", "\r\nNO CARRIER\r\n"}},
     " s (CONNECT to line drop)"},
    {"NoModem", {"--no-modem"}, {{"AT\r", ""}}, "call: no connection was made"},
    {"StatusSilences",
     {"--dial-time", "0.3", "--status-silences", "1"},
     {{kDial, "\r\nCONNECT\r\n"}, {"S\r", ""}, {"S\r", "G\r"}},
     "; the line was never dropped)"},
    {"Direct",
     {"--direct"},
     {{"S\r", "G\r"}},
     " s (direct: from the PC's first byte to the command's end)"},
    {"FifoHandsTheReplyOverAfterItsTimeOut",
     {"--direct", "--rx-fifo", "8"},
     {{"S\r", "G\r"}},
     " s (direct: from the PC's first byte to the command's end)"},
};

void PrintTo(const servecase& c, std::ostream* os) { *os << c.name; }

class E2EZavlineServes : public ::testing::TestWithParam<servecase> {};

TEST_P(E2EZavlineServes, WhatItsOptionsSay) {
  const servecase& c = GetParam();
  std::vector<std::string> opts = c.opts;
  opts.insert(opts.end(), {"--seed", "1"});
  Served z(opts);
  ASSERT_TRUE(z.open_ok());
  for (const step& s : c.steps) {
    const std::string want = s.reply;
    const std::string got = z.send(s.send, want, want.empty() ? 1000 : 5000);
    if (want.empty()) {
      EXPECT_EQ(got, "") << s.send;
    } else {
      EXPECT_NE(got.find(want), std::string::npos) << s.send << " got [" << got << "]";
    }
  }
  int code = -1;
  const std::string err = z.stop(&code);
  EXPECT_EQ(code, 0);
  EXPECT_NE(err.find(c.closing), std::string::npos) << err;
}

INSTANTIATE_TEST_SUITE_P(E2E, E2EZavlineServes, ::testing::ValuesIn(kServe),
                         [](const auto& info) { return std::string(info.param.name); });

// The true error of a command's call is less the time-zone advance given to it: a command with
// /+1 that leaves the clock of a PC 3590 s fast alone ends 10 s behind local time.
TEST(E2EZavline, TheTrueErrorAllowsForTheCommandsZoneAdvance) {
  proc p = start_zavline({"--seed", "1", "--pc-error", "3590", "--", "true", "/+1"});
  const std::string err = read_until(p.err, "% of a core)\n", 5000);
  close(p.out);
  close(p.err);
  EXPECT_EQ(exit_code(p.pid), 0);
  EXPECT_NE(err.find("PC's true error at the end: -10.000 s (slow), after the time-zone advance "
                     "of 3600 s"),
            std::string::npos)
      << err;
}

// A PC a second behind the far end before an added leap second and on it after: set right, as
// a call that handled the leap sets it. The far end's clock is put 3 s before its month's end
// and a command waits past the leap: the true error is against the far end's UTC after it.
// The far end's clock minus true time that puts it `before_s` before its month's end now.
double far_before_month_end(double before_s) {
  const time_t now = std::time(nullptr);
  tm utc;
  gmtime_r(&now, &utc);
  const int64_t next_month = calendar::days_from_civil(
      utc.tm_year + 1900 + (utc.tm_mon == 11), static_cast<unsigned>((utc.tm_mon + 1) % 12 + 1), 1);
  return static_cast<double>(next_month * 86400 - now) - before_s;
}

TEST(E2EZavline, TheTrueErrorAfterALeapSecond) {
  for (const char* svc : {"acts", "euro"}) {
    const double far = far_before_month_end(3.0);
    proc p = start_zavline({"--seed", "1", "--direct", "--service", svc, "--leap", "1",
                            "--unit-offset", std::to_string(far), "--pc-error",
                            std::to_string(far - 1), "--", "sleep", "5"});
    const std::string err = read_until(p.err, "% of a core)\n", 10000);
    close(p.out);
    close(p.err);
    EXPECT_EQ(exit_code(p.pid), 0) << svc;
    const std::string tag = "PC's true error at the end: ";
    const size_t at = err.find(tag);
    ASSERT_NE(at, std::string::npos) << err;
    EXPECT_NEAR(std::atof(err.c_str() + at + tag.size()), 0.0, 0.0015) << svc << "\n" << err;
    EXPECT_NE(err.find("; at the start -1.000 s (slow)"), std::string::npos) << err;
  }
}

}  // namespace
