// The European time-code centre as its caller hears it: one 80-character line a second that the
// program's reader takes, its CR-LF change on its second less the advance W, whatever the rate
// and the delay; a leap second at the month's end, announced before it; garbled lines; the
// centre's own hang-up behind the modem; nothing the caller sends changes what it sends.
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "model_euro.h"
#include "model_line.h"
#include "timesource/euro/euroline.h"

namespace {

constexpr double epoch = 1798000000.25;  // 2026-12-23 04:26:40.25 UTC at model time 0

// One line as received, and the arrival of its CR-LF change (the LF's stop bit less one
// character) minus the second the line names, in seconds; garbled lines have `good` false.
struct heardline {
  std::string text;
  bool good;
  euro::line l;
  double error_s;
  double at_s;
};

struct heard {
  std::string all;
  std::vector<heardline> lines;
};

// What the PC receives until `until_s`; `send` goes to the line first, byte by byte, and
// `later` from 5 s on.
heard listen(const sim::line_config& c, double until_s, const std::string& send = "",
             const std::string& later = "") {
  std::mt19937_64 rng(7);
  sim::line_model m(c, rng);
  sim::serializer tx(c.baud);
  std::vector<sim::timed_byte> out;
  for (char ch : send) out.push_back({tx.send(0), static_cast<uint8_t>(ch)});
  for (char ch : later) out.push_back({tx.send(5000000), static_cast<uint8_t>(ch)});
  size_t next = 0;
  std::vector<sim::timed_byte> got;
  const sim::usec until = std::llround(until_s * 1e6);
  for (;;) {
    const sim::usec pc = next < out.size() ? out[next].at : sim::never;
    const sim::usec t = std::min(pc, m.next_time());
    if (t > until) break;
    m.advance(t, got);
    if (pc == t) m.from_pc(t, out[next++].c);
  }
  heard h;
  std::string line;
  const double chr = 10.0 / c.baud;
  for (const sim::timed_byte& b : got) {
    h.all.push_back(static_cast<char>(b.c));
    line.push_back(static_cast<char>(b.c));
    if (b.c != '\n') continue;
    heardline hl{line, false, {}, 0, static_cast<double>(b.at) * 1e-6};
    hl.good = euro::parse(line, &hl.l) == euro::refusal::none;
    if (hl.good) hl.error_s = epoch + hl.at_s - chr - static_cast<double>(hl.l.utc_epoch());
    h.lines.push_back(hl);
    line.clear();
  }
  return h;
}

sim::line_config euro_line(int baud, double delay_ms, sim::farend far = sim::farend::direct) {
  sim::line_config c;
  c.far = far;
  c.svc = sim::service::euro;
  c.baud = baud;
  c.line_delay_ms = delay_ms;
  c.epoch_at_zero = epoch;
  return c;
}

// The change arrives the line's delay less W after the second; W is in the line.
TEST(Euro, ChangeFromCrToLfFallsOnTheSecondLessW) {
  struct rowcase {
    int baud;
    double delay_ms, advance_ms;
  } rows[] = {{1200, 20, 0}, {1200, 20, 20}, {1200, 150, 37.5}, {2400, 0, 0}, {9600, 60, 45.2}};
  for (const rowcase& r : rows) {
    sim::line_config c = euro_line(r.baud, r.delay_ms);
    c.euro.advance_ms = r.advance_ms;
    const heard h = listen(c, 10.0);
    SCOPED_TRACE(std::to_string(r.baud) + " baud, " + std::to_string(r.delay_ms) + " ms, W " +
                 std::to_string(r.advance_ms));
    ASSERT_GE(h.lines.size(), 8u);
    for (size_t i = 0; i < h.lines.size(); ++i) {
      const heardline& l = h.lines[i];
      SCOPED_TRACE(l.text);
      ASSERT_TRUE(l.good);
      EXPECT_EQ(l.text.size(), 80u);
      EXPECT_EQ(l.l.delay_tenth_ms, static_cast<unsigned>(r.advance_ms * 10 + 0.5));
      EXPECT_EQ(l.l.mark, euro::marker::assumed);
      EXPECT_NEAR(l.error_s, (r.delay_ms - r.advance_ms) * 1e-3, 2e-6);
      if (i > 0) {
        EXPECT_TRUE(euro::follows(h.lines[i - 1].l, l.l));
      }
    }
  }
}

// A leap second at the end of the month of the start: announced on every line before it, an
// inserted one sent as 23:59:60 and a left-out 23:59:59 not sent; every line follows the one
// before it, and the centre's UTC is a second behind or ahead of its running count after it.
TEST(Euro, LeapSecondsAtTheMonthsEnd) {
  const double new_year = 1798761600.0;  // 2027-01-01 00:00:00 UTC
  for (int leap : {1, 2}) {
    sim::line_config c = euro_line(1200, 20);
    c.epoch_at_zero = new_year - 6.0;
    c.euro.leap = leap;
    const heard h = listen(c, 10.0);
    SCOPED_TRACE("leap " + std::to_string(leap));
    ASSERT_GE(h.lines.size(), 8u);
    std::string seconds;
    for (size_t i = 0; i < h.lines.size(); ++i) {
      const heardline& l = h.lines[i];
      ASSERT_TRUE(l.good) << l.text;
      if (i > 0) {
        EXPECT_TRUE(euro::follows(h.lines[i - 1].l, l.l)) << l.text;
      }
      const bool before = l.l.utc_days < 20819 || l.l.utc_sec == 86400;  // 2026-12-31 and :60
      EXPECT_EQ(l.l.leap, before && l.l.utc_sec < 86400 ? (leap == 1 ? '+' : '-') : 0) << l.text;
      if (l.l.leap != 0) {
        EXPECT_EQ(l.l.leap_month, 12u);
      }
      seconds += l.text.substr(17, 2) + " ";
    }
    EXPECT_NE(seconds.find(leap == 1 ? "58 59 60 00 01 " : "57 58 00 01 "), std::string::npos)
        << seconds;
    sim::euro_service svc(c.euro, c.epoch_at_zero);
    int64_t secs;
    double frac;
    svc.clock_at(8000000, &secs, &frac);
    EXPECT_EQ(secs, static_cast<int64_t>(new_year) + 2 + (leap == 1 ? -1 : 1));
  }
}

// Behind the modem: CONNECT at the line's rate, then lines; what the caller sends is not
// answered; the N-th line garbled (refused as not digits); the centre hangs up by itself.
TEST(Euro, BehindTheModemGarbledLineAndHangUp) {
  sim::line_config c = euro_line(1200, 20, sim::farend::modem);
  c.modem.result_after_s = 2.0;
  c.euro.hangup_after_s = 10.0;
  c.euro.garble_nth = 3;
  const heard h = listen(c, 14.0, "ATE0V1DT1\r", "*#$TLS\r");
  const std::string connect = "ATE0V1DT1\r\r\nCONNECT 1200\r\n";
  ASSERT_EQ(h.all.compare(0, connect.size(), connect), 0) << h.all;
  const size_t nc = h.all.find("\r\nNO CARRIER\r\n");
  ASSERT_NE(nc, std::string::npos) << h.all;
  EXPECT_EQ(nc + 14, h.all.size());
  // The connection came at about 2.1 s and lasted 10 s: some ten whole lines, one garbled; the
  // line in flight at the hang-up is cut.
  int whole = 0, garbled = 0;
  for (const heardline& hl : h.lines) {
    if (hl.text.size() != 80) continue;
    ++whole;
    euro::line l;
    const euro::refusal e = euro::parse(hl.text, &l);
    if (e != euro::refusal::none) {
      ++garbled;
      EXPECT_EQ(e, euro::refusal::not_digit) << hl.text;
      EXPECT_EQ(hl.text.substr(45, 4), "????");
    }
  }
  EXPECT_GE(whole, 9);
  EXPECT_LE(whole, 10);
  EXPECT_EQ(garbled, 1) << h.all;
}

// The zone: a summer line names MESZ with UTC+2, and the repeated autumn hour is sent twice,
// A then B, with the UTC fields going on.
TEST(Euro, RepeatedAutumnHour) {
  sim::line_config c = euro_line(1200, 0);
  c.epoch_at_zero = 1792890000.0 - 3.0;  // 2026-10-25 00:59:57 UTC, 02:59:57 MESZ
  const heard h = listen(c, 6.0);
  std::string locals;
  for (const heardline& l : h.lines) {
    ASSERT_TRUE(l.good) << l.text;
    locals += l.text.substr(11, 8) + " " + l.text.substr(20, 4) + "|";
  }
  EXPECT_NE(locals.find("02A59:59 MESZ|02B00:00 MEZ |02B00:01 MEZ |"), std::string::npos) << locals;
}

}  // namespace
