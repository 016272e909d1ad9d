// The ACTS model as its caller sees it: the greeting, one time line a second, the marker's
// arrival against the second that the line names (the default 45 ms advance, then half the
// measured round trip once markers come back), the service's own hang-up and garbled lines.
#include <gtest/gtest.h>

#include <cmath>
#include <deque>
#include <random>
#include <string>
#include <vector>

#include "ground/serialkit.h"
#include "model_acts.h"
#include "model_line.h"
#include "support/probe.h"
#include "timesource/acts/actsline.h"

namespace {

constexpr double epoch = 1798000000.25;  // 2026-12-23 04:26:40.25 UTC at model time 0

// One time line as received: its text (without CR LF), its marker and the marker's arrival
// minus the second that the line names (seconds), and when that arrival was (model seconds).
struct timeline {
  std::string text;
  char mark;
  double error_s;
  double at_s;
};

// The second named by a received line's date and time, in true seconds since 1970.
double named_second(const std::string& l) {
  const int yy = std::stoi(l.substr(6, 2)), mo = std::stoi(l.substr(9, 2));
  const int dd = std::stoi(l.substr(12, 2)), h = std::stoi(l.substr(15, 2));
  const int mi = std::stoi(l.substr(18, 2)), s = std::stoi(l.substr(21, 2));
  const int64_t days = calendar::days_from_civil(2000 + yy, mo, dd);
  return static_cast<double>(days * 86400 + h * 3600 + mi * 60 + s);
}

// What a caller receives from an ACTS line until `until_s`: every byte, and the time lines. A
// caller with `echo` returns each marker the moment its stop bit ends at the PC.
struct heard {
  std::string all;
  std::vector<timeline> lines;
};

heard listen(const sim::line_config& c, bool echo, double until_s, const std::string& dial = "") {
  std::mt19937_64 rng(7);
  sim::line_model m(c, rng);
  sim::serializer tx(c.baud);
  std::deque<sim::timed_byte> to_send;
  for (char ch : dial) to_send.push_back({tx.send(0), static_cast<uint8_t>(ch)});
  std::vector<sim::timed_byte> got;
  const sim::usec until = std::llround(until_s * 1e6);
  for (;;) {
    const sim::usec pc = to_send.empty() ? sim::never : to_send.front().at;
    const sim::usec t = std::min(pc, m.next_time());
    if (t > until) break;
    const size_t before = got.size();
    m.advance(t, got);
    if (pc == t) {
      m.from_pc(t, to_send.front().c);
      to_send.pop_front();
    }
    for (size_t i = before; i < got.size(); ++i) {
      if (echo && (got[i].c == '*' || got[i].c == '#')) {
        to_send.push_back({tx.send(got[i].at), got[i].c});
      }
    }
  }
  heard h;
  std::string line;
  for (const sim::timed_byte& b : got) {
    h.all.push_back(static_cast<char>(b.c));
    if (b.c == '\r' || b.c == '\n') {
      line.clear();
      continue;
    }
    line.push_back(static_cast<char>(b.c));
    if (line.size() == 50 && line.compare(39, 9, "UTC(NIST)") == 0 && line[6] != '?') {
      const double at = static_cast<double>(b.at) * 1e-6;
      h.lines.push_back({line, line.back(), epoch + at - named_second(line), at});
    }
  }
  return h;
}

sim::line_config acts_line(int baud, double delay_ms, sim::farend far = sim::farend::direct) {
  sim::line_config c;
  c.far = far;
  c.svc = sim::service::acts;
  c.baud = baud;
  c.line_delay_ms = delay_ms;
  c.epoch_at_zero = epoch;
  return c;
}

TEST(Acts, TimeLineLayout) {
  sim::actsopts o;
  sim::acts_service plain(o, 0);
  EXPECT_EQ(plain.time_line(946684800, 45.0, '*'),
            "51544 00-01-01 00:00:00 00 0 +.0 045.0 UTC(NIST) *");
  o.tt = 50;
  o.leap = 1;
  o.dut1_tenths = -3;
  sim::acts_service noted(o, 1797984000);  // in the month the leap second ends
  EXPECT_EQ(noted.time_line(1797984000 + 86399, 24.2, '#'),
            "61397 26-12-23 23:59:59 50 1 -.3 024.2 UTC(NIST) #");
}

// The marker arrives msADV before its second plus the line's delay: 45 ms less the delay early
// at first. Returned markers (at once, here) calibrate the advance to the one-way delay: the "#"
// marker then arrives on its second, whatever the rate.
TEST(Acts, MarkerArrivalWithAndWithoutReturnedMarkers) {
  struct rowcase {
    int baud;
    double delay_ms;
    bool echo;
    bool ignore;
  } rows[] = {{1200, 20, true, false},  {1200, 20, false, false}, {1200, 20, true, true},
              {9600, 20, true, false},  {9600, 150, true, false}, {2400, 0, false, false},
              {1200, 150, false, false}};
  for (const rowcase& r : rows) {
    sim::line_config c = acts_line(r.baud, r.delay_ms);
    c.acts.ignore_echo = r.ignore;
    const heard h = listen(c, r.echo, 12.0);
    SCOPED_TRACE(std::to_string(r.baud) + " baud, " + std::to_string(r.delay_ms) + " ms" +
                 (r.echo ? ", returned" : "") + (r.ignore ? ", ignored" : ""));
    ASSERT_GE(h.lines.size(), 9u);
    for (size_t i = 0; i < h.lines.size(); ++i) {
      const timeline& l = h.lines[i];
      SCOPED_TRACE(l.text);
      if (i > 0 && l.mark == h.lines[i - 1].mark) {  // one a second
        EXPECT_NEAR(l.at_s - h.lines[i - 1].at_s, 1.0, 2e-3);
      }
      if (l.mark == '*') {
        EXPECT_EQ(l.text.substr(33, 5), "045.0");
        EXPECT_NEAR(l.error_s, -0.045 + r.delay_ms * 1e-3, 1e-6);
      } else {
        EXPECT_NEAR(l.error_s, 0.0, 0.06e-3);
        const double adv = std::stod(l.text.substr(33, 5)) * 1e-3;
        EXPECT_NEAR(adv, r.delay_ms * 1e-3, 0.06e-3);
      }
    }
    const bool calibrates = r.echo && !r.ignore;
    // Three returned markers in a row, then "#" from the fourth line on.
    for (size_t i = 0; i < h.lines.size(); ++i) {
      EXPECT_EQ(h.lines[i].mark, calibrates && i >= 3 ? '#' : '*') << i;
    }
  }
}

TEST(Acts, JitteredLineStillLandsNearTheSecond) {
  sim::line_config c = acts_line(1200, 20);
  c.line_jitter_ms = 2;
  const heard h = listen(c, true, 30.0);
  ASSERT_GE(h.lines.size(), 25u);
  for (size_t i = 3; i < h.lines.size(); ++i) {
    EXPECT_EQ(h.lines[i].mark, '#');
    EXPECT_NEAR(h.lines[i].error_s, 0.0, 3.5e-3) << h.lines[i].text;
  }
}

// A leap second at the end of the month: an added one is sent as 23:59:60, after which L is 0
// and the service's UTC is a second behind its running count; a deleted 23:59:59 is left out.
// Every line passes the program's reader and follows the one before it.
TEST(Acts, LeapSecondsAtTheMonthsEnd) {
  const double new_year = 1798761600.0;  // 2027-01-01 00:00:00 UTC
  for (int leap : {1, 2}) {
    sim::line_config c = acts_line(1200, 20);
    c.epoch_at_zero = new_year - 6.0;
    c.acts.leap = leap;
    const heard h = listen(c, true, 10.0);
    SCOPED_TRACE("L " + std::to_string(leap));
    ASSERT_GE(h.lines.size(), 7u);
    std::string seconds;
    for (size_t i = 0; i < h.lines.size(); ++i) {
      const std::string& t = h.lines[i].text;
      actsline l, before;
      ASSERT_EQ(readactsline(t.data(), t.size(), l), acts_good) << t;
      if (i > 0) {
        const std::string& p = h.lines[i - 1].text;
        readactsline(p.data(), p.size(), before);
        EXPECT_EQ(actsconsecutive(before, l), 1) << p << " -> " << t;
        EXPECT_NEAR(h.lines[i].at_s - h.lines[i - 1].at_s, 1.0, 26e-3);  // calibrating
      }
      EXPECT_EQ(l.u_leap, l.l_mjd == 61405 && l.u_sec < (leap == 1 ? 60 : 59) ? leap : 0) << t;
      seconds += t.substr(21, 2) + " ";
    }
    EXPECT_NE(seconds.find(leap == 1 ? "58 59 60 00 01 " : "57 58 00 01 "), std::string::npos)
        << seconds;
    // The service's UTC after the leap against its running count.
    sim::acts_service svc(c.acts, c.epoch_at_zero);
    int64_t secs;
    double frac;
    svc.clock_at(8000000, &secs, &frac);
    EXPECT_EQ(secs, static_cast<int64_t>(new_year) + 2 + (leap == 1 ? -1 : 1));
  }
}

// Behind the modem: CONNECT at the line's rate, the greeting after it, the lines; the service
// hangs up by itself and the modem says NO CARRIER; garbled lines keep their marker.
TEST(Acts, BehindTheModemGreetingHangUpAndGarbledLines) {
  sim::line_config c = acts_line(1200, 20, sim::farend::modem);
  c.modem.result_after_s = 2.0;
  c.acts.hangup_after_s = 10.0;
  c.acts.garble_nth = 2;
  c.unit.noise_cps = 0;
  const heard h = listen(c, true, 14.0, "ATE0V1DT1\r");
  const std::string connect = "ATE0V1DT1\r\r\nCONNECT 1200\r\n";  // the dial line echoed
  ASSERT_EQ(h.all.compare(0, connect.size(), connect), 0) << h.all;
  EXPECT_EQ(h.all.compare(connect.size(), sim::acts_service::greeting().size(),
                          sim::acts_service::greeting()),
            0)
      << h.all;
  EXPECT_NE(h.all.find("????????????????? 00 0 +.0 045.0 UTC(NIST) *\r\n"), std::string::npos);
  const size_t nc = h.all.find("\r\nNO CARRIER\r\n");
  ASSERT_NE(nc, std::string::npos) << h.all;
  EXPECT_EQ(nc + 14, h.all.size());
  // The connection came at about 2.1 s and lasted 10 s: about 8 good lines and a garbled one.
  EXPECT_GE(h.lines.size(), 7u);
  EXPECT_LE(h.lines.size(), 9u);
  EXPECT_LT(h.lines.back().at_s, 12.2);
}

// In the world the line runs at the rate the port was opened at, and a direct line's service
// starts when the port opens.
TEST(Acts, WorldLineFollowsThePortsRate) {
  sim::options o;
  o.far = sim::farend::direct;
  o.svc = sim::service::acts;
  std::vector<support::arrival> got;
  sim::record r = sim::runfn(o, [&] {
    ASSERT_EQ(asiopen(0, 7, 50, 50, 2400, 0, 1, 8, 1, 1), 0);
    got = support::collect(1.0);
  });
  EXPECT_EQ(r.baud, 2400);
  const std::string greeting = sim::acts_service::greeting();
  ASSERT_GE(got.size(), greeting.size());
  for (size_t k = 1; k < greeting.size(); ++k) {
    EXPECT_NEAR(got[k].at_s - got[k - 1].at_s, 10.0 / 2400, 5e-6) << k;
  }
  EXPECT_NEAR(got[0].at_s, 0.020 + 10.0 / 2400, 20e-6);
  o.baud_fixed = true;  // the line keeps 300 baud whatever the port asks
  r = sim::runfn(o, [&] {
    ASSERT_EQ(asiopen(0, 7, 50, 50, 2400, 0, 1, 8, 1, 1), 0);
    got = support::collect(1.0);
  });
  EXPECT_EQ(r.baud, 300);
  EXPECT_NEAR(got[1].at_s - got[0].at_s, 1 / 30.0, 5e-6);
  r = sim::runfn(o, [&] { EXPECT_LT(asiopen(0, 7, 50, 50, 1300, 0, 1, 8, 1, 1), 0); });
  EXPECT_NE(r.errors.find("1300 baud"), std::string::npos);
}

}  // namespace
