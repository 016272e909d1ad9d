// The real program reading its configuration: calls through zavline whose number, accuracy and
// call log come from the file given by --config (a ZAVTIME_LOG of the caller kept before the
// file's log), a failed verbose call's reason on stderr without the banner, and --check on
// devices of each kind, which opens and dials nothing.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/linerun.h"

namespace {

support::runsetup configcall(const std::string& conf, std::vector<std::string> line) {
  support::runsetup s;
  s.line = std::move(line);
  s.line.insert(s.line.end(), {"--dial-time", "1"});
  s.args = {"--config", conf};
  s.limit_s = 120;
  return s;
}

TEST(E2EConfig, TheFileGivesTheCallAndTheEnvironmentKeepsItsLog) {
  support::TempDir dir;
  dir.write("zavtime.conf",
            "number = 01632960000\naccuracy = 30\nlog = " + dir.file("file.log") + "\n");
  dir.write("failing.conf", "number = 01632960001\nlog = " + dir.file("failed.log") + "\n");
  support::runsetup from_env =
      configcall(dir.file("zavtime.conf"), {"--seed", "11", "--pc-error", "20"});
  from_env.env = {{"ZAVTIME_LOG", dir.file("env.log")}};
  support::linechild a = support::start_line(
      configcall(dir.file("zavtime.conf"), {"--seed", "10", "--pc-error", "-20"}));
  support::linechild b = support::start_line(from_env);
  support::linechild c =
      support::start_line(configcall(dir.file("failing.conf"), {"--dial", "no-carrier"}));
  const support::linerun ra = support::finish_line(a);
  const support::linerun rb = support::finish_line(b);
  const support::linerun rc = support::finish_line(c);
  SCOPED_TRACE("a:\n" + ra.out + ra.err + "\nb:\n" + rb.out + rb.err + "\nc:\n" + rc.out + rc.err);
  EXPECT_EQ(ra.code, 0);
  EXPECT_EQ(rb.code, 0);
  EXPECT_NE(ra.pc_sent.find("DT01632960000\r"), std::string::npos);
  EXPECT_NE(ra.out.find(" Time precision (   0.030) reached"), std::string::npos);
  // one line each: the file's log for the first, the caller's for the second
  EXPECT_EQ(support::count(dir.read("file.log"), "\n"), 2u) << dir.read("file.log");
  EXPECT_EQ(support::count(dir.read("env.log"), "\n"), 2u) << dir.read("env.log");
  // verbose, into a pipe: no banner, and the failure's reason on stderr
  EXPECT_EQ(rc.code, 1);
  EXPECT_EQ(rc.out.find("ZAVtime V1.1"), std::string::npos);
  EXPECT_NE(rc.out.find(" NO CARRIER - TERMINATING \n"), std::string::npos);
  EXPECT_NE(rc.err.find("zavtime: the call failed: "), std::string::npos);
  EXPECT_EQ(support::count(dir.read("failed.log"), " nocarrier "), 1u) << dir.read("failed.log");
}

// --check: 0 for a character device, 1 for anything else, with the reason; nothing is locked.
TEST(E2EConfig, CheckLooksAtTheDeviceWithoutOpeningIt) {
  support::TempDir dir;
  dir.write("plain", "");
  dir.write("empty.conf", "");
  struct checkcase {
    std::string device;
    int code;
    std::string said;  // on stdout (code 0) or stderr
  };
  const checkcase cases[] = {
      {"/dev/null", 0, " Settings are good: the unit service at 300 baud on COM1 (/dev/null)"},
      {dir.file("plain"), 1, dir.file("plain") + ": not a character device, so no serial port"},
      {dir.file("none"), 1, dir.file("none") + ": cannot use the device (No such file"},
  };
  for (const checkcase& c : cases) {
    support::child ch = support::spawn(
        {ZAVTIME_BIN, "--check", "--device", c.device, "--config", dir.file("empty.conf"), "0123"},
        [&] {
          setenv("ZAVTIME_CLOCK", ("file:" + dir.file("clock")).c_str(), 1);
          setenv("ZAVTIME_LOCKDIR", dir.path().c_str(), 1);
        },
        true);
    std::string out;
    char buf[4096];
    for (int fd : {ch.out, ch.err}) {
      for (ssize_t n; (n = read(fd, buf, sizeof buf)) > 0;) out.append(buf, static_cast<size_t>(n));
      close(fd);
    }
    SCOPED_TRACE(c.device + ": " + out);
    EXPECT_EQ(support::exit_code(ch.pid), c.code);
    EXPECT_NE(out.find(c.said), std::string::npos);
    EXPECT_FALSE(dir.exists("clock"));  // the clock is never touched
  }
}

}  // namespace
