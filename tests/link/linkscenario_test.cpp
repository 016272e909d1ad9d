// Whole runs of the program in the simulated world, from the banner to the connection (or to the
// end of a failed link set-up), in both output modes: console text, exit code, bytes sent and
// the virtual time of the end.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "support/simtest.h"
#include "world.h"

namespace {

using support::unknown;

using sim::dial;

const std::string banner_end = " 48p/min. at all other times \n";
const std::string dialstr = "ATV1E0Q0DT0123";
const std::string opened = " Trying to open port  Successfully opened port 1           \n";
const std::string modem = " Connecting to modem ... > Modem is There [" + dialstr + "]\n";
const std::string press_esc = " Press Esc to terminate \n";
const std::string connected = " CONNECTED                        \n\n";

// The console after the banner (verbose; with /S there is none), with each run of the
// once-a-second ">" marks made one.
std::string linktext(const std::string& console, bool verbose) {
  size_t u_end = console.find(banner_end);
  if (verbose && u_end == std::string::npos) return "<no banner>" + console;
  if (!verbose && u_end != std::string::npos) return "<a banner with /S>" + console;
  std::string out;
  for (char c : console.substr(verbose ? u_end + banner_end.size() : 0)) {
    if (c == '>' && !out.empty() && out.back() == '>') continue;
    out += c;
  }
  return out;
}

constexpr int anycode = -999;  // exit code decided by the phases after the connection

struct linkcase {
  const char* name;
  std::vector<std::string> args;  // after the program's name; /S is added for the short form
  std::function<void(sim::options&)> world;
  int exitcode;                 // anycode for connected runs
  std::string verbose;          // linktext() of the verbose run
  std::string shortform;        // linktext() of the /S run
  bool connected;               // texts above are only the beginning; the run hangs up
  std::string sent;             // every byte sent (connected: the bytes up to the call)
  double min_end_s, max_end_s;  // when the run ends (ignored for connected runs)
};

void outcomes(sim::options& o, std::vector<dial> d) { o.modem.outcomes = std::move(d); }

const std::string at_dial = "AT\r" + dialstr + "\r";
// After the dial's time-out the modem may be online: DTR low for 0.6 s hangs it up (&D2), then
// "ATH" is answered OK (no escape), then DTR low for 0.6 s again.
const std::string at_hangup = at_dial + "ATH\r";

// Dialling begins about 0.45 s into the run (the OK to "AT" is read as it arrives, then the
// line falls quiet); the modem reports 8 s after the dial string, read as it arrives.
// clang-format off
const std::vector<linkcase> linkcases = {
    {"connect", {"0123"}, [](sim::options&) {}, anycode,
     opened + modem + " >" + connected, "", true, at_dial, 0, 0},
    {"no carrier", {"0123"}, [](sim::options& o) { outcomes(o, {dial::no_carrier}); }, 1,
     opened + modem + " > NO CARRIER - TERMINATING \n", "", false, at_dial, 8.45, 14.5},
    {"no dial tone", {"0123"}, [](sim::options& o) { outcomes(o, {dial::no_dialtone}); }, 1,
     opened + modem + " > NO DIAL TONE - TERMINATING \n", "", false, at_dial, 8.45, 14.5},
    {"no answer", {"0123"}, [](sim::options& o) { outcomes(o, {dial::no_answer}); }, 1,
     opened + modem + " > NO ANSWER - TERMINATING \n", "", false, at_dial, 8.45, 14.5},
    {"silence: dialling times out", {"0123"}, [](sim::options& o) { outcomes(o, {dial::silence}); }, 1,
     opened + modem + " > Connection Timed Out - Terminating\n", "", false, at_hangup, 61.5, 64.5},
    {"CONNECT 1200 connects and says its rate", {"0123"},
     [](sim::options& o) { outcomes(o, {dial::connect1200}); }, anycode,
     opened + modem + " > CONNECTED at 1200 baud                \n\n", "", true, at_dial, 0, 0},
    {"an unknown connect string is shown, then the time-out", {"0123"},
     [](sim::options& o) { o.modem.connect_reply = "CONNECT FAST"; }, 1,
     opened + modem + " >" + unknown("CONNECT FAST") + "> Connection Timed Out - Terminating\n",
     unknown("CONNECT FAST"), false, at_hangup, 61.5, 64.5},
    {"busy three times", {"0123"}, [](sim::options& o) { outcomes(o, {dial::busy}); }, 1,
     opened + modem + " >" + press_esc + ">" + press_esc + "> BUSY : TERMINATING AFTER 3 TRIES \n",
     "", false, "AT\r" + dialstr + "\r" + dialstr + "\r" + dialstr + "\r", 0.45 + 60 + 3 * 8.0, 2 + 60 + 3 * 11.5},
    {"busy twice, then connect", {"0123"},
     [](sim::options& o) { outcomes(o, {dial::busy, dial::busy, dial::connect}); }, anycode,
     opened + modem + " >" + press_esc + ">" + press_esc + ">" + connected, "", true,
     "AT\r" + dialstr + "\r" + dialstr + "\r" + dialstr + "\r", 0, 0},
    {"Esc during a busy pause", {"0123"},
     [](sim::options& o) { outcomes(o, {dial::busy}); o.keys = {{20.5, 27}}; }, 1,
     opened + modem + " >" + press_esc + " User Exit: Terminating \n", " User Exit: Terminating \n",
     false, at_dial, 20.5, 22.2},
    {"Esc during the dialling wait", {"0123"},
     [](sim::options& o) { outcomes(o, {dial::silence}); o.keys = {{20.5, 27}}; }, 1,
     opened + modem + " > \nUser Exit ", "", false, at_dial, 20.5, 22.2},
    {"modem does not answer AT", {"0123"}, [](sim::options& o) { o.modem.present = false; }, 1,
     opened + " Connecting to modem ... > Modem not Responding: Exiting Program\n", "", false,
     "AT\r", 11, 11.1},
    {"numeric codes: 1 connects", {"/PATV0E0Q0DT", "0123"}, [](sim::options&) {}, anycode,
     opened + " Connecting to modem ... > Modem is There [ATV0E0Q0DT0123]\n >" + connected, "",
     true, "AT\rATV0E0Q0DT0123\r", 0, 0},
    {"numeric codes: 3 is no carrier", {"/PATV0E0Q0DT", "0123"},
     [](sim::options& o) { outcomes(o, {dial::no_carrier}); }, 1,
     opened + " Connecting to modem ... > Modem is There [ATV0E0Q0DT0123]\n > NO CARRIER - TERMINATING \n",
     "", false, "AT\rATV0E0Q0DT0123\r", 8.45, 14.5},
    {"numeric codes: 7 is busy", {"/PATV0E0Q0DT", "0123"},
     [](sim::options& o) { outcomes(o, {dial::busy, dial::no_answer}); }, 1,
     opened + " Connecting to modem ... > Modem is There [ATV0E0Q0DT0123]\n >" + press_esc +
         "> NO ANSWER - TERMINATING \n",
     "", false, "AT\rATV0E0Q0DT0123\rATV0E0Q0DT0123\r", 0.45 + 30 + 2 * 8.0, 2 + 30 + 2 * 11.5},
    {"numeric codes: 6 is no dial tone", {"/PATV0E0Q0DT", "0123"},
     [](sim::options& o) { outcomes(o, {dial::no_dialtone}); }, 1,
     opened + " Connecting to modem ... > Modem is There [ATV0E0Q0DT0123]\n > NO DIAL TONE - TERMINATING \n",
     "", false, "AT\rATV0E0Q0DT0123\r", 8.45, 14.5},
    {"echoing modem, verbal codes", {"/PATV1E1Q0DT", "0123"}, [](sim::options&) {}, anycode,
     opened + " Connecting to modem ... > Modem is There [ATV1E1Q0DT0123]\n >" + connected, "",
     true, "AT\rATV1E1Q0DT0123\r", 0, 0},
    {"echoing modem, numeric codes", {"/PATV0E1Q0DT", "0123"},
     [](sim::options& o) { outcomes(o, {dial::no_answer}); }, 1,
     opened + " Connecting to modem ... > Modem is There [ATV0E1Q0DT0123]\n > NO ANSWER - TERMINATING \n",
     "", false, "AT\rATV0E1Q0DT0123\r", 8.45, 14.5},
    {"a prefix with the modem's settings", {"/PAT&D2\\N0%C0V1E0Q0DT", "0123"}, [](sim::options&) {},
     anycode, opened + " Connecting to modem ... > Modem is There [AT&D2\\N0%C0V1E0Q0DT0123]\n >" +
         connected, "", true, "AT\rAT&D2\\N0%C0V1E0Q0DT0123\r", 0, 0},
    {"port cannot be opened", {"0123"}, [](sim::options& o) { o.asiopen_result = -3; }, -3,
     " Trying to open port  ! Cannot Open port 1 !\n", "", false, "", 0, 0.1},
};
// clang-format on

void checkrun(const linkcase& c, bool verbose) {
  sim::options o;
  c.world(o);
  std::vector<std::string> args{"zavtime"};
  args.insert(args.end(), c.args.begin(), c.args.end());
  if (!verbose) args.push_back("/S");
  sim::record r = sim::run(o, args);
  SCOPED_TRACE(std::string(c.name) + (verbose ? " verbose" : " /S") + " seed " +
               std::to_string(o.seed));
  std::string want = verbose ? c.verbose : c.shortform;
  std::string got = linktext(r.console, verbose);
  if (c.connected) {
    EXPECT_EQ(got.substr(0, want.size()), want) << r.console;
    EXPECT_EQ(r.sent.substr(0, c.sent.size()), c.sent);
    ASSERT_GE(r.sent.size(), 3u);
    EXPECT_EQ(r.sent.substr(r.sent.size() - 3), "HU\r");
    EXPECT_NE(got.find("\n Terminating -  Call duration was approximately "), std::string::npos)
        << r.console;
    EXPECT_GE(r.connect_s, 0.0);
  } else {
    EXPECT_EQ(got, want) << r.console;
    EXPECT_EQ(r.sent, c.sent);
    EXPECT_EQ(r.exitcode, c.exitcode);
    EXPECT_TRUE(r.writes.empty());  // no call, so the PC clock is left alone
    EXPECT_GE(r.end_s, c.min_end_s);
    EXPECT_LE(r.end_s, c.max_end_s);
  }
  // Every end after a dial leaves the modem on hook with DTR dropped; before one, DTR stays.
  EXPECT_FALSE(r.offhook);
  if (r.sent.find("DT") != std::string::npos) {
    ASSERT_FALSE(r.dtr.empty());
    EXPECT_FALSE(r.dtr.back().on);
  } else {
    EXPECT_TRUE(r.dtr.empty());
  }
}

TEST(LinkScenario, DialResultsInBothOutputModes) {
  for (const linkcase& c : linkcases) {
    checkrun(c, true);
    checkrun(c, false);
  }
}

TEST(LinkScenario, DirectModeHasNoModemDialogue) {
  for (bool verbose : {true, false}) {
    sim::options o;
    o.far = sim::farend::direct;
    std::vector<std::string> args{"zavtime", "/D"};
    if (!verbose) args.push_back("/S");
    sim::record r = sim::run(o, args);
    SCOPED_TRACE(std::string(verbose ? "verbose" : "/S") + " seed " + std::to_string(o.seed));
    std::string want =
        verbose ? opened + " After Modem \n  after dialling " : " After Modem \n after dialling ";
    std::string got = linktext(r.console, verbose);
    EXPECT_EQ(got.substr(0, want.size()), want) << r.console;
    EXPECT_EQ(r.sent.find("AT"), std::string::npos) << r.sent;
    EXPECT_EQ(r.sent.find("HU"), std::string::npos) << r.sent;
    EXPECT_NE(got.find("\n Terminating -  Call duration was approximately "), std::string::npos)
        << r.console;
  }
}

struct portcase {
  std::vector<std::string> args;
  std::vector<sim::asisetvcall> calls;  // port, base, vector, picbase, irq
  int port;                             // the number in the "opened" message
};

const std::vector<portcase> portcases = {
    {{"/C1"}, {}, 1},
    {{"/C2"}, {}, 2},
    {{"/C3"}, {{2, 0x3E8, 12, 0x20, 4}}, 3},
    {{"/C4"}, {{3, 0x2E8, 11, 0x20, 3}}, 4},
    {{"/I5", "/C2"}, {{1, 0x2F8, 13, 0x20, 5}}, 2},
    {{"/I0", "/C1"}, {{0, 0x3F8, 12, 0x20, 4}}, 1},
    {{"/I-1", "/C4"}, {{3, 0x2E8, 11, 0x20, 3}}, 4},  // 0 or less: the usual line
    {{"/I7", "/C3"}, {{2, 0x3E8, 15, 0x20, 7}}, 3},
};

TEST(LinkScenario, PortTableAndInterruptLine) {
  for (const portcase& c : portcases) {
    sim::options o;
    o.modem.outcomes = {dial::no_carrier};
    std::vector<std::string> args{"zavtime", "0123"};
    args.insert(args.end(), c.args.begin(), c.args.end());
    sim::record r = sim::run(o, args);
    std::string line;
    for (const std::string& a : c.args) line += a + " ";
    SCOPED_TRACE(line + "seed " + std::to_string(o.seed));
    ASSERT_EQ(r.asisetv.size(), c.calls.size());
    for (size_t i = 0; i < c.calls.size(); i++) {
      EXPECT_EQ(r.asisetv[i].port, c.calls[i].port);
      EXPECT_EQ(r.asisetv[i].base, c.calls[i].base);
      EXPECT_EQ(r.asisetv[i].vector, c.calls[i].vector);
      EXPECT_EQ(r.asisetv[i].picbase, c.calls[i].picbase);
      EXPECT_EQ(r.asisetv[i].irq, c.calls[i].irq);
    }
    std::string msg = " Successfully opened port " + std::to_string(c.port) + "           \n";
    EXPECT_NE(r.console.find(msg), std::string::npos) << r.console;
    EXPECT_EQ(r.exitcode, 1);
  }
}

// An interrupt line the controller lacks, however large (the vector is the line plus 8 and
// must not overflow), is refused by the kit with its code 3.
TEST(LinkScenario, AnInterruptLineTheControllerLacksIsRefused) {
  for (const char* irq : {"/I9", "/I2147483640", "/I2147483647", "/I99999999999"}) {
    for (bool verbose : {true, false}) {
      sim::options o;
      std::vector<std::string> args{"zavtime", irq, "0123"};
      if (!verbose) args.push_back("/S");
      sim::record r = sim::run(o, args);
      SCOPED_TRACE(std::string(irq) + (verbose ? " verbose" : " /S") + " seed " +
                   std::to_string(o.seed));
      ASSERT_EQ(r.asisetv.size(), 1u);
      EXPECT_GT(r.asisetv[0].irq, 7);
      EXPECT_EQ(int64_t{r.asisetv[0].vector}, int64_t{r.asisetv[0].irq} + 8);
      if (std::string(irq) == "/I9") {
        EXPECT_EQ(r.asisetv[0].irq, 9);
      }
      EXPECT_EQ(linktext(r.console, verbose), std::string(verbose ? " Trying to open port " : "") +
                                                  " CANNOT SET PORT PARAMETERS \n");
      EXPECT_EQ(r.exitcode, 3);  // the kit's own code, not the program's
      EXPECT_EQ(r.sent, "");
    }
  }
}

}  // namespace
