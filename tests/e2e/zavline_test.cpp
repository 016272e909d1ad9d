// zavline on its own: its usage errors, and serving the line without a command, where a test
// plays the PC on the terminal it names and finds the modem's reply paced at 300 baud.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <string>
#include <vector>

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

// Reads `fd` until `want` appears or `ms` pass.
std::string read_until(int fd, const std::string& want, int ms) {
  std::string got;
  const double until = support::mono_s() + ms / 1000.0;
  while (got.find(want) == std::string::npos && support::mono_s() < until) {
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
      {{"--dial", "ringing"}, "bad value 'ringing' for --dial"},
      {{"--delay"}, "option --delay needs a value"},
      {{"--delay=-5"}, "bad value '-5' for --delay"},
      {{"--port", "5"}, "bad value '5' for --port: 1 to 4"},
      {{"--fault", "letter:0"}, "bad value 'letter:0' for --fault"},
      {{"--marker", "middle"}, "bad value 'middle' for --marker: start or stop"},
      {{"zavtime"}, "put the command after --"},
      {{"--"}, "no command after --"},
      {{"--direct", "--no-modem"}, "cannot be combined"},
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

// Without a command: the path comes on stdout; "AT" CR typed there gets its echo and "OK" at
// 300 baud; SIGTERM ends the serving with the closing lines.
TEST(E2EZavline, ServesTheModemOnItsTerminalAtLineSpeed) {
  proc p = start_zavline({"--seed", "1", "--pc-error", "4.25"});
  const std::string path = read_until(p.out, "\n", 5000);
  ASSERT_FALSE(path.empty());
  const int fd = open(path.substr(0, path.find('\n')).c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK);
  ASSERT_GE(fd, 0) << path;
  termios t;
  ASSERT_EQ(tcgetattr(fd, &t), 0);
  cfmakeraw(&t);
  ASSERT_EQ(tcsetattr(fd, TCSANOW, &t), 0);

  const double sent = support::mono_s();
  ASSERT_EQ(write(fd, "AT\r", 3), 3);
  const std::string reply = read_until(fd, "OK\r\n", 5000);
  const double took = support::mono_s() - sent;
  EXPECT_EQ(reply, "AT\r\r\nOK\r\n");
  // 3 characters out, then the 6 of the reply after the modem's echo of the CR: at least
  // 8 character times of 1/30 s; a generous upper bound for a loaded machine.
  EXPECT_GE(took, 8.0 / 30.0);
  EXPECT_LT(took, 3.0);
  close(fd);

  kill(p.pid, SIGTERM);
  const std::string err = read_until(p.err, "at the start", 5000);
  close(p.out);
  close(p.err);
  EXPECT_EQ(exit_code(p.pid), 0);
  EXPECT_NE(err.find("call: no connection was made"), std::string::npos) << err;
  EXPECT_NE(err.find("PC's true error at the end: +4.250 s (fast)"), std::string::npos) << err;
}

}  // namespace
