// How long a call stays connected (the modem's CONNECT to the line's drop) for the work it does,
// in virtual time on a 20 +- 2 ms line: no second of the line is spent waiting for nothing.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <regex>
#include <string>
#include <vector>

#include "ground/transcript.h"
#include "world.h"

namespace {

sim::options lineworld(sim::service svc, uint64_t seed) {
  sim::options o;
  o.seed = seed;
  o.svc = svc;
  o.line_jitter_ms = 2.0;
  o.pc_error_s = 2.5;
  return o;
}

// A coarse accuracy is met after the first setting and one pass: the connected time is the
// handshake, the delay, one reading, one pass and the hang-up by DTR. The unit's loop delay
// takes the few runs that a coarse figure needs, before and after the loop; ACTS's part is
// mostly its greeting and the three markers before its calibrated '#', whose line makes the
// first setting.
TEST(ConnectedTime, ACallAtE50EndsSoonAfterItsFirstReading) {
  const struct {
    const char* name;
    sim::service svc;
    std::vector<std::string> args;
    double max_s;
  } cases[] = {
      {"the unit", sim::service::unit, {"/E50", "/B"}, 5.0},
      {"ACTS", sim::service::acts, {"/Uacts", "/E50", "/B"}, 8.0},
      {"the European code", sim::service::euro, {"/Ueuro", "/M30", "/E50", "/B"}, 5.0},
  };
  for (const auto& c : cases) {
    double d_worst = 0;
    for (uint64_t seed = 1; seed <= 20; ++seed) {
      std::vector<std::string> args{"zavtime"};
      args.insert(args.end(), c.args.begin(), c.args.end());
      args.push_back("5551234");
      const sim::record r = sim::run(lineworld(c.svc, seed), args);
      SCOPED_TRACE(std::string(c.name) + " seed " + std::to_string(seed) + "\n" + r.console);
      ASSERT_EQ(r.exitcode, 0);
      ASSERT_GE(r.connect_s, 0.0);
      const double d_connected = r.drop_s - r.connect_s;
      EXPECT_LE(d_connected, c.max_s);
      d_worst = std::max(d_worst, d_connected);
    }
    std::printf("  %s at /E50 /B: connected at most %.2f s over 20 seeds\n", c.name, d_worst);
  }
}

// The time messages that arrived, as the second each names (its second group), in order.
std::vector<int> secondsnamed(const sim::record& r) {
  std::vector<int> v;
  const std::regex msg(R"(\[\d{6}\\x0D(\d\d)(\d\d)(\d\d)\\x0D\d{6}\\x0D\\x0A\])");
  for (const sim::transcriptentry& e : r.transcript) {
    std::smatch m;
    if (e.kind != tkind::received || !std::regex_search(e.text, m, msg)) continue;
    v.push_back(std::stoi(m[1]) * 3600 + std::stoi(m[2]) * 60 + std::stoi(m[3]));
  }
  return v;
}

// The unit's loop asks for the next time message as soon as a pass ends, so that it comes on the
// next second: no pass waits a second for nothing.
TEST(ConnectedTime, TheUnitsLoopTakesAMessageEverySecond) {
  for (uint64_t seed = 1; seed <= 5; ++seed) {
    sim::options o = lineworld(sim::service::unit, seed);
    o.unattended = true;
    const sim::record r = sim::run(o, {"zavtime", "/E0", "/T8", "/B", "5551234"});
    SCOPED_TRACE("seed " + std::to_string(seed) + "\n" + r.console);
    const std::vector<int> v = secondsnamed(r);
    ASSERT_GE(v.size(), 8u);
    for (size_t i = 2; i < v.size(); ++i) EXPECT_EQ(v[i] - v[i - 1], 1) << "message " << i;
  }
}

// The modem's CONNECT is taken as it arrives: the status request follows the report's last
// character (CR LF CONNECT CR LF, 11 at 300 baud) within the discard of its line's rest.
TEST(ConnectedTime, TheConnectIsTakenAsItArrives) {
  for (uint64_t seed = 1; seed <= 5; ++seed) {
    const sim::record r = sim::run(lineworld(sim::service::unit, seed), {"zavtime", "5551234"});
    double d_status = -1;
    for (const sim::transcriptentry& e : r.transcript) {
      if (e.kind == tkind::sent && e.text == "[S\\x0D]" && d_status < 0) d_status = e.at_s;
    }
    SCOPED_TRACE("seed " + std::to_string(seed));
    ASSERT_GE(r.connect_s, 0.0);
    ASSERT_GT(d_status, r.connect_s);
    EXPECT_LT(d_status - r.connect_s, 11 * 10.0 / 300 + 3 * 10.0 / 300 + 0.020 + 0.01);
  }
}

}  // namespace
