// The configuration file: every key, the file and the command line together (the command line
// wins), and bad files and lines refused by name and line number before the port is opened;
// --check, which checks the settings and the device and dials nothing.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "driver/settingsnap.h"
#include "support/tempdir.h"
#include "world.h"

namespace {

using support::snapshot;

struct filecase {
  std::string text;               // the configuration file
  std::vector<std::string> args;  // the command line after the program's name and --config
  void (*expect)(snapshot&);      // changes from the defaults (number "0123")
};

const filecase filecases[] = {
    // every key, one at a time
    {"number = 0123\n", {}, [](snapshot&) {}},
    {"prefix = ATDT\n", {"0123"}, [](snapshot& s) { s.prefix = "ATDT"; }},
    {"prefix =\n", {"0123"}, [](snapshot& s) { s.prefix = ""; }},
    {"device = /dev/zavmodem\n", {"0123"}, [](snapshot& s) { s.device = "/dev/zavmodem"; }},
    {"irq = 5\n", {"0123"}, [](snapshot& s) { s.hwirq = 5, s.specialirq = 1; }},
    {"short = yes\n", {"0123"}, [](snapshot& s) { s.verbose = 0; }},
    {"short = no\n", {"0123"}, [](snapshot&) {}},
    {"bios = true\n", {"0123"}, [](snapshot& s) { s.biostime = 1; }},
    {"direct = on\n", {}, [](snapshot& s) { s.direct = 1, s.number = ""; }},
    {"abort_before_midnight = 1\n", {"0123"}, [](snapshot& s) { s.dontwait = 1; }},
    {"before_midnight = 40\n", {"0123"}, [](snapshot& s) { s.beforemidnight = 40; }},
    {"timeout = 300\n", {"0123"}, [](snapshot& s) { s.timeout = 300; }},
    {"accuracy = 30\n", {"0123"}, [](snapshot& s) { s.tolerance = 0.03; }},
    {"marker_advance = 33\n", {"0123"}, [](snapshot& s) { s.markeradvance = 0.033; }},
    {"zone = +1:30\n", {"0123"}, [](snapshot& s) { s.advancesecs = 5400; }},
    {"zone = -2\n", {"0123"}, [](snapshot& s) { s.advancesecs = -7200; }},
    {"measure = yes\n", {"0123"}, [](snapshot& s) { s.measureonly = 1; }},
    {"feed = 0\n",
     {"0123"},
     [](snapshot& s) { s.measureonly = 1, s.ntpfeed = 1, s.ntptarget = "0"; }},
    {"service = acts\n", {"0123"}, [](snapshot& s) { s.service = "acts", s.baud = 1200; }},
    {"speed = 2400\n", {"0123"}, [](snapshot& s) { s.baud = 2400; }},
    {"fallback = 555\nfallback = 666\n",
     {"0123"},
     [](snapshot& s) {
       s.fallbacks = {"555", "666"};
     }},
    {"redial_gap = 60\nredial_max_failures = 2\nredial_hold = 600\nredial_max_calls = 5\n"
     "redial_window = 900\n",
     {"0123"},
     [](snapshot& s) {
       s.redialgap = 60, s.redialmaxfail = 2, s.redialhold = 600, s.redialmaxcalls = 5;
       s.redialwindow = 900;
     }},
    // comments, blank lines, blanks around keys and values, CR-LF line ends, a "#" in a value,
    // no newline at the end
    {"# the daily call\n\n   \t\n  # indented comment\n  timeout\t=  25  \r\nprefix = ATDT#31#\n"
     "number=0123",
     {},
     [](snapshot& s) { s.timeout = 25, s.prefix = "ATDT#31#"; }},
    // the command line over the file
    {"timeout = 20\nnumber = 555\n", {"/T30", "0123"}, [](snapshot& s) { s.timeout = 30; }},
    {"accuracy = 30\n", {"--accuracy=40", "0123"}, [](snapshot& s) { s.tolerance = 0.04; }},
    {"device = /dev/zavmodem\n", {"/C2", "0123"}, [](snapshot& s) { s.port = 1; }},
    {"device = /dev/zavmodem\n",
     {"--device", "/dev/ttyACM0", "0123"},
     [](snapshot& s) { s.device = "/dev/ttyACM0"; }},
    {"service = acts\n", {"/Uunit", "0123"}, [](snapshot&) {}},
    {"speed = 9600\nservice = acts\n",
     {"0123"},
     [](snapshot& s) { s.service = "acts", s.baud = 9600; }},
    {"fallback = 555\nfallback = 666\n",
     {"/F777", "0123"},
     [](snapshot& s) { s.fallbacks = {"777"}; }},
    {"fallback = 555\n",
     {"--fallback", "777", "/F888", "0123"},
     [](snapshot& s) {
       s.fallbacks = {"777", "888"};
     }},
    {"short = yes\nnumber = 555\nzone = +2\n",
     {"0123", "/-1"},
     [](snapshot& s) { s.verbose = 0, s.advancesecs = -3600; }},
    {"direct = yes\n", {"/S"}, [](snapshot& s) { s.direct = 1, s.verbose = 0, s.number = ""; }},
};

TEST(Config, KeysAndTheCommandLineOverThem) {
  support::TempDir dir;
  for (const filecase& c : filecases) {
    dir.write("zavtime.conf", c.text);
    std::vector<std::string> args{"--config", dir.file("zavtime.conf")};
    args.insert(args.end(), c.args.begin(), c.args.end());
    sim::options o;
    sim::record r;
    const snapshot got = support::settingsof(o, args, r);
    SCOPED_TRACE("file [" + c.text + "] command line " + support::shownargs(c.args));
    snapshot want;
    c.expect(want);
    EXPECT_EQ(r.exitcode, -1) << r.errors;
    EXPECT_EQ(got, want);
  }
}

// The default file is read without --config; missing, it is no error.
TEST(Config, TheDefaultFileIsReadWhenThere) {
  support::TempDir dir;
  sim::options o;
  o.config_path = dir.file("zavtime.conf");
  sim::record r;
  EXPECT_EQ(support::settingsof(o, {"0123"}, r), snapshot{});
  EXPECT_EQ(r.exitcode, -1) << r.errors;
  dir.write("zavtime.conf", "timeout = 9\n");
  snapshot want;
  want.timeout = 9;
  EXPECT_EQ(support::settingsof(o, {"0123"}, r), want);
  // --config names another file instead
  dir.write("other.conf", "accuracy = 7\n");
  want = snapshot{};
  want.tolerance = 0.007;
  EXPECT_EQ(support::settingsof(o, {"--config=" + dir.file("other.conf"), "0123"}, r), want);
}

// The paths of the call log and of the state folder go to the platform.
TEST(Config, LogAndStatePathsReachThePlatform) {
  support::TempDir dir;
  dir.write("zavtime.conf", "log = /var/log/zavtime/calls.log\nstate = /var/lib/zavtime\n");
  sim::options o;
  sim::record r;
  support::settingsof(o, {"--config", dir.file("zavtime.conf"), "0123"}, r);
  const std::vector<std::pair<std::string, std::string>> want = {
      {"ZAVTIME_LOG", "/var/log/zavtime/calls.log"}, {"ZAVTIME_STATEDIR", "/var/lib/zavtime"}};
  EXPECT_EQ(r.paths, want);
}

struct badcase {
  std::string text;     // the file; "" with `missing`: no file at all
  std::string message;  // the line on stderr after "zavtime: PATH", without its newline
};

const badcase badcases[] = {
    {"timeout = 20\nservce = acts\n", ":2: unknown key \"servce\" (zavtime.conf(5) lists them)"},
    {"/S\n", ":1: not a \"key = value\" line: /S"},
    {"# comment\ntimeout 20\n", ":2: not a \"key = value\" line: timeout 20"},
    {"timeout = abc\n", ":1: timeout: must be a whole number of seconds, 0 or more"},
    {"timeout = 25s\n", ":1: timeout: must be a whole number of seconds, 0 or more"},
    {"timeout =\n", ":1: timeout: must be a whole number of seconds, 0 or more"},
    {"accuracy = -5\n", ":1: accuracy: must be a whole number of milliseconds, 0 or more"},
    {"short = maybe\n", ":1: short: must be yes or no"},
    {"zone = 2\n", ":1: zone: must begin with + or - (e.g. +2 or -1:30)"},
    {"zone = +1:75\n", ":1: zone: minutes must be below 60"},
    {"speed = 600\n", ":1: speed: must be 300, 1200, 2400, 4800 or 9600 baud"},
    {"service = atomic\n", ":1: service: must be a known time service: unit, acts, euro"},
    {"device = ttyS0\n", ":1: device: must be a device's path, e.g. /dev/ttyS0"},
    {"number = -0123\n", ":1: number: a telephone number never begins with \"-\""},
    {"prefix = AT\tDT\n", ":1: prefix: holds a control character (code 9)"},
    {"feed = 5\n", ":1: feed: must be a shared-memory unit 0 to 3"},
    {"log =\n", ":1: log: must be a path, not empty"},
    {"redial_max_failures = 0\n", ":1: redial_max_failures: must be a whole number, 1 or more"},
    {"redial_window = 0\n", ":1: redial_window: must be a whole number of seconds, 1 or more"},
    {"redial_gap = -1\n", ":1: redial_gap: must be a whole number of seconds, 0 or more"},
    {"timeout = 20\n\ntimeout = 30\n", ":3: timeout: given twice (first on line 1)"},
    {"fallback = 1\nfallback = 2\nfallback = 3\nfallback = 4\nfallback = 5\nfallback = 6\n"
     "fallback = 7\nfallback = 8\nfallback = 9\n",
     ":9: fallback: too many fallback numbers (at most 8)"},
    {"timeout = " + std::string(1030, '1') + "\n", ":1: line too long (at most 1024 characters)"},
    {std::string(50, 'x') + "\n",
     ":1: not a \"key = value\" line: " + std::string(40, 'x') + "..."},
    {"time\x1bout = 5\n", ":1: unknown key \"time\\x1Bout\" (zavtime.conf(5) lists them)"},
    {std::string("timeout = 2\0"
                 "5\n",
                 14),
     ":1: timeout: holds a NUL character"},
};

// A bad line refuses the whole file, by its path and line number, with code 1 before anything
// is opened, also when the command line would give the same setting.
TEST(Config, BadLinesAreRefusedByLineNumberBeforeThePort) {
  support::TempDir dir;
  const std::string path = dir.file("zavtime.conf");
  for (const badcase& c : badcases) {
    dir.write("zavtime.conf", c.text);
    for (const std::vector<std::string>& a : std::vector<std::vector<std::string>>{
             {"--config", path, "0123"}, {"/T40", "--config=" + path, "0123"}}) {
      std::vector<std::string> args{"zavtime"};
      args.insert(args.end(), a.begin(), a.end());
      sim::options o;
      const sim::record r = sim::run(o, args);
      SCOPED_TRACE("file [" + c.text + "] " + support::shownargs(a));
      EXPECT_EQ(r.exitcode, 1);
      EXPECT_EQ(r.errors, "zavtime: " + path + c.message + "\n");
      EXPECT_EQ(r.console, "");
      EXPECT_TRUE(r.asiopen.empty());
      EXPECT_EQ(r.sent, "");
    }
  }
}

// A file that --config names must be there and readable; the default one may be missing, but
// one that is there must be readable, and a regular file (a FIFO would block the read). A usage
// error of the command line comes first.
TEST(Config, FilesThatCannotBeRead) {
  support::TempDir dir;
  sim::options o;
  sim::record r = sim::run(o, {"zavtime", "--config", dir.file("none.conf"), "0123"});
  EXPECT_EQ(r.exitcode, 1);
  EXPECT_EQ(r.errors, "zavtime: " + dir.file("none.conf") +
                          ": cannot read the configuration (No such file or directory)\n");
  r = sim::run(o, {"zavtime", "--config", dir.path(), "0123"});
  EXPECT_EQ(r.exitcode, 1);
  EXPECT_EQ(r.errors,
            "zavtime: " + dir.path() + ": cannot read the configuration (not a regular file)\n");
  o.config_path = dir.path();
  r = sim::run(o, {"zavtime", "0123"});
  EXPECT_EQ(r.exitcode, 1);
  EXPECT_EQ(r.errors,
            "zavtime: " + dir.path() + ": cannot read the configuration (not a regular file)\n");
  r = sim::run(o, {"zavtime", "/X5", "0123"});
  EXPECT_EQ(r.errors, "zavtime: /X5: unknown option (zavtime --help lists them)\n");
  // a path that holds control characters is shown escaped, still one line
  r = sim::run(sim::options{}, {"zavtime", "--config", dir.file("a\nb\x1e"), "0123"});
  EXPECT_EQ(r.exitcode, 1);
  EXPECT_EQ(r.errors, "zavtime: " + dir.file("a\\x0Ab\\x1E") +
                          ": cannot read the configuration (No such file or directory)\n");
  // help and the version need no readable file
  EXPECT_EQ(sim::run(o, {"zavtime", "--version"}).exitcode, 0);
  EXPECT_EQ(sim::run(o, {"zavtime", "--help"}).exitcode, 0);
}

// --check: settings and device checked, nothing opened or sent, code 0 or 1.
TEST(Config, CheckDialsNothing) {
  support::TempDir dir;
  dir.write("zavtime.conf", "device = /dev/zavmodem\nnumber = 0123\nfallback = 555\n");
  const std::string conf = "--config=" + dir.file("zavtime.conf");
  struct checkcase {
    std::vector<std::string> args;
    bool device_missing;
    int exitcode;
    std::string console;
    std::string errors;
  };
  const checkcase cases[] = {
      {{conf, "--check"},
       false,
       0,
       " Settings are good: the unit service at 300 baud on COM1 (/dev/zavmodem), number 0123, "
       "then 555; the call would set the clock. Nothing was dialled. \n",
       ""},
      {{"--check", "/D", "/Uacts", "/C2", "/Q"},
       false,
       0,
       " Settings are good: the acts service at 1200 baud on COM2 (COM2), wired direct; the call "
       "would measure the clock, set nothing. Nothing was dialled. \n",
       ""},
      {{conf, "--check"},
       true,
       1,
       "",
       "zavtime: /dev/zavmodem: cannot use the device (No such file or directory)\n"},
      {{"--check", "/P" + std::string(31, 'A'), std::string(17, '9')},
       false,
       1,
       "",
       "zavtime: " + std::string(31, 'A') + std::string(17, '9') +
           ": dial string too long (48 characters, at most 47)\n"},
      {{"--check", "/T1x", "0123"},
       false,
       1,
       "",
       "zavtime: /T1x: must be a whole number of seconds, 0 or more\n"},
  };
  for (const checkcase& c : cases) {
    std::vector<std::string> args{"zavtime"};
    args.insert(args.end(), c.args.begin(), c.args.end());
    sim::options o;
    o.device_missing = c.device_missing;
    const sim::record r = sim::run(o, args);
    SCOPED_TRACE(support::shownargs(c.args));
    EXPECT_EQ(r.exitcode, c.exitcode);
    EXPECT_EQ(r.console, c.console);
    EXPECT_EQ(r.errors, c.errors);
    EXPECT_TRUE(r.asisetv.empty());
    EXPECT_TRUE(r.asiopen.empty());
    EXPECT_EQ(r.sent, "");
  }
}

}  // namespace
