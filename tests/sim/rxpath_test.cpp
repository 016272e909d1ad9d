// The PC's receive path of real hardware, in model time: a 16550 FIFO with its trigger and its
// 4-character receive time-out, a USB adapter with its latency timer and 62-byte packet, the
// kernel knob that the program's tuning sets or that refuses; and the line's delay that steps
// at a moment or differs each way.
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "model_line.h"
#include "model_rxpath.h"
#include "world.h"

namespace {

using sim::usec;

// Feeds bytes that arrive at the pin at `at` through the path, looking at it only at arrivals
// and at its own next moments, as both drivers do.
std::vector<sim::handed_byte> through(sim::rx_path p, const std::vector<usec>& at) {
  std::vector<sim::handed_byte> out;
  for (usec t : at) {
    p.advance(t, out);
    p.arrive(t, 'x');
  }
  p.advance(sim::never - 1, out);
  return out;
}

// n bytes back to back at `baud` from `from` (their stop bits' ends), then more runs.
void run_of(std::vector<usec>* at, usec from, int n, int baud) {
  for (int k = 1; k <= n; ++k) at->push_back(from + sim::chars_us(k, baud));
}

sim::rx_path fifo(int trigger, int baud) {
  sim::rxpathopts o;
  o.kind = sim::rxkind::fifo;
  o.fifo_trigger = trigger;
  return sim::rx_path(o, baud);
}

sim::rx_path usb(double ms) {
  sim::rxpathopts o;
  o.kind = sim::rxkind::usb;
  o.usb_timer_ms = ms;
  return sim::rx_path(o, 1200);
}

// Whatever the path and the pattern: every byte, in order, never before it arrived, and the
// bytes of one hand-over in one moment that is the arrival of one of them or a timer's.
TEST(RxPath, NoByteIsHandedOverBeforeItArrivedAndBurstsShareOneMoment) {
  std::mt19937_64 rng(11);
  std::vector<usec> at;
  usec t = 0;
  for (int run = 0; run < 200; ++run) {
    t += static_cast<usec>(rng() % 200000);
    const int n = 1 + static_cast<int>(rng() % 30);
    run_of(&at, t, n, 1200);
    t = at.back();
  }
  for (const sim::rx_path& p :
       {sim::rx_path(), fifo(1, 1200), fifo(8, 1200), fifo(14, 1200), usb(16), usb(1)}) {
    const auto out = through(p, at);
    ASSERT_EQ(out.size(), at.size());
    for (size_t k = 0; k < out.size(); ++k) {
      ASSERT_EQ(out[k].arrived, at[k]) << k;
      ASSERT_GE(out[k].at, out[k].arrived) << k;
      if (k == 0) continue;
      ASSERT_GE(out[k].at, out[k - 1].at) << k;
      // a later hand-over holds only bytes that came after the one before it
      if (out[k].at != out[k - 1].at) {
        ASSERT_GT(out[k].arrived, out[k - 1].at) << k;
      }
    }
  }
}

// Where the hand-overs fall: the trigger's byte, the time-out 4 character times after the last
// byte, the latency timer's ticks, a full packet.
TEST(RxPath, TheTriggerTheTimeOutTheTimerAndThePacketInTheirPlaces) {
  const usec c4_1200 = sim::chars_us(4, 1200);  // the receive time-out
  std::vector<usec> msg22, lone, packet;
  run_of(&msg22, 0, 22, 1200);  // a 22-character message at 1200 baud
  lone.push_back(500000);       // one byte alone
  run_of(&packet, 0, 70, 9600);
  const struct {
    const char* name;
    sim::rx_path p;
    std::vector<usec> at;
    std::vector<std::pair<size_t, usec>> bursts;  // (bytes, moment), in order
  } cases[] = {
      {"trigger 8",
       fifo(8, 1200),
       msg22,
       {{8, msg22[7]}, {8, msg22[15]}, {6, msg22[21] + c4_1200}}},
      {"trigger 14", fifo(14, 1200), msg22, {{14, msg22[13]}, {8, msg22[21] + c4_1200}}},
      {"trigger 1: each byte at once", fifo(1, 1200), lone, {{1, 500000}}},
      {"a lone byte waits for the time-out",
       fifo(8, 300),
       lone,
       {{1, 500000 + sim::chars_us(4, 300)}}},
      {"timer 16 ms", usb(16), {5000, 10000, 20000}, {{2, 16000}, {1, 32000}}},
      {"timer 1 ms", usb(1), {5000, 5300}, {{2, 6000}}},
      {"a full packet goes at once", usb(100), packet, {{62, packet[61]}, {8, 100000}}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const auto out = through(c.p, c.at);
    std::vector<std::pair<size_t, usec>> got;
    for (const auto& b : out) {
      if (got.empty() || got.back().second != b.at) got.push_back({0, b.at});
      got.back().first++;
    }
    EXPECT_EQ(got, c.bursts);
  }
}

TEST(RxPath, TheTuningSetsTheLowestWhereTheKnobAllows) {
  for (bool tunable : {true, false}) {
    for (sim::rxkind kind : {sim::rxkind::fifo, sim::rxkind::usb}) {
      sim::rxpathopts o;
      o.kind = kind;
      o.tunable = tunable;
      sim::rx_path p(o, 1200);
      EXPECT_EQ(p.tune(), tunable);
      EXPECT_EQ(p.opts().fifo_trigger, tunable ? 1 : 8);
      EXPECT_EQ(p.opts().usb_timer_ms, tunable ? 1.0 : 16.0);
    }
  }
  sim::rxpathopts plain;
  plain.tunable = true;
  EXPECT_FALSE(sim::rx_path(plain).tune());  // a pseudo-terminal has nothing to tune
}

// The unit wired to the port: when its echo of "$" sent at `at_s` reaches the PC, and when the
// marker of its reply to "T" sent at `t_s` does.
struct timings {
  usec echo, marker;
};
timings line_timings(const sim::line_config& base, double at_s, double t_s) {
  sim::line_config c = base;
  c.far = sim::farend::direct;
  c.epoch_at_zero = 946684800.0;
  std::mt19937_64 rng(3);
  sim::line_model m(c, rng);
  std::vector<sim::timed_byte> out;
  sim::serializer tx(c.baud);
  timings r{-1, -1};
  auto send = [&](double s, const std::string& text) {
    for (char ch : text) {
      const usec t = tx.send(sim::secs_us(s));
      m.advance(t, out);
      m.from_pc(t, static_cast<uint8_t>(ch));
    }
  };
  send(at_s, "L\r$");  // loop mode, then a character to echo
  m.advance(sim::secs_us(t_s), out);
  for (const auto& b : out) {
    if (b.c == '$' && r.echo < 0) r.echo = b.at;
  }
  out.clear();
  send(t_s, "T\r");
  m.advance(sim::secs_us(t_s + 3), out);
  if (out.size() >= 22) r.marker = out[21].at;  // the message's last character
  return r;
}

TEST(LineDelay, EachWayHasItsOwnDelayAndTheEchoSeesTheirSum) {
  sim::line_config plain;
  const timings base = line_timings(plain, 1.0, 2.0);
  ASSERT_GT(base.echo, 0);
  ASSERT_GT(base.marker, 0);
  const struct { double up, down; } rows[] = {{10, 30}, {5, 50}, {40, 20}, {0, 0}};
  for (const auto& r : rows) {
    sim::line_config c;
    c.delay_up_ms = r.up;
    c.delay_down_ms = r.down;
    const timings t = line_timings(c, 1.0, 2.0);
    SCOPED_TRACE(std::to_string(r.up) + " up, " + std::to_string(r.down) + " down");
    EXPECT_EQ(t.echo - base.echo, std::llround((r.up + r.down - 40) * 1000));
    EXPECT_EQ(t.marker - base.marker, std::llround((r.down - 20) * 1000));  // one way only
  }
}

TEST(LineDelay, AStepChangesTheDelayAtItsMoment) {
  sim::line_config plain;
  sim::line_config step;
  step.delay_step_ms = 40;
  step.delay_step_at_s = 5.0;
  for (double at : {1.0, 7.0}) {
    const timings a = line_timings(plain, at, at + 1), b = line_timings(step, at, at + 1);
    SCOPED_TRACE(at);
    EXPECT_EQ(b.echo - a.echo, at < 5 ? 0 : 80000);      // both ways
    EXPECT_EQ(b.marker - a.marker, at < 5 ? 0 : 40000);  // the way back
  }
}

// In the world: asiopen tunes the path where the knob may be set (the verbose output says so),
// and where it refuses says once what it costs; the stamps are the hand-overs.
TEST(RxPathWorld, AsiopenTunesOrSaysWhatTheKnobCosts) {
  const struct {
    const char* name;
    sim::rxkind kind;
    bool tunable;
    std::string notes, errors;
  } cases[] = {
      {"fifo", sim::rxkind::fifo, true,
       " Port COM1: UART 16550A (simulated)\n receive FIFO trigger 8 -> 1\n", ""},
      {"fifo fixed", sim::rxkind::fifo, false,
       " Port COM1: UART 16550A (simulated)\n receive FIFO trigger 8 cannot be changed: a byte "
       "can reach the program up to 83 ms late at 1200 baud\n",
       "zavtime: COM1: receive FIFO trigger 8 cannot be changed: a byte can reach the program up "
       "to 83 ms late at 1200 baud\n"},
      {"usb", sim::rxkind::usb, true,
       " Port COM1: USB-serial adapter (simulated)\n USB latency timer 16 -> 1 ms\n", ""},
      {"usb fixed", sim::rxkind::usb, false,
       " Port COM1: USB-serial adapter (simulated)\n USB latency timer 16 ms cannot be changed: "
       "a byte can reach the program up to 16 ms late\n",
       "zavtime: COM1: USB latency timer 16 ms cannot be changed: a byte can reach the program up "
       "to 16 ms late\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    sim::options o;
    o.svc = sim::service::acts;
    o.baud = 1200;
    o.rx.kind = c.kind;
    o.rx.tunable = c.tunable;
    o.modem.result_after_s = 1.0;
    o.acts.hangup_after_s = 10.0;
    const sim::record r = sim::run(o, {"zavtime", "/Uacts", "/R1200", "/T20", "0123"});
    EXPECT_NE(r.console.find(" Successfully opened port 1           \n" + c.notes),
              std::string::npos)
        << r.console;
    EXPECT_EQ(r.errors.find(c.errors), 0u) << r.errors;
    EXPECT_EQ(r.rx_tuned, c.tunable);
    bool burst = false;
    for (size_t k = 0; k < r.received.size(); ++k) {
      ASSERT_GE(r.received[k].handed_s, r.received[k].at_s) << k;
      if (k > 0 && r.received[k].handed_s == r.received[k - 1].handed_s) burst = true;
    }
    EXPECT_EQ(burst, !c.tunable);  // tuned, each byte comes alone (8.3 ms apart at 1200)
  }
}

}  // namespace
