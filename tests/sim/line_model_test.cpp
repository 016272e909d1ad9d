// The composed line model driven directly, as the real-time line simulator drives it: what
// reaches the PC, and when, does not depend on how often the driver looks.
#include <gtest/gtest.h>

#include <random>
#include <vector>

#include "model_line.h"

namespace {

// Feeds `bytes` (queued at the PC at their times, sent back to back) and advances the model in
// steps of `step` microseconds up to `until`; returns everything that reached the PC.
std::vector<sim::timed_byte> drive(const sim::line_config& c, sim::usec step,
                                   const std::vector<sim::timed_byte>& bytes, sim::usec until) {
  std::mt19937_64 rng(5);
  sim::line_model m(c, rng);
  sim::serializer tx(c.baud);
  std::vector<sim::timed_byte> sent;
  for (const sim::timed_byte& b : bytes) sent.push_back({tx.send(b.at), b.c});
  std::vector<sim::timed_byte> out;
  size_t next = 0;
  for (sim::usec t = 0; t <= until; t += step) {
    while (next < sent.size() && sent[next].at <= t) {
      m.advance(sent[next].at, out);
      m.from_pc(sent[next].at, sent[next].c);
      ++next;
    }
    m.advance(t, out);
  }
  return out;
}

std::vector<sim::timed_byte> text_at(sim::usec at, const std::string& s) {
  std::vector<sim::timed_byte> v;
  for (char ch : s) v.push_back({at, static_cast<uint8_t>(ch)});
  return v;
}

TEST(LineModel, OutputDoesNotDependOnTheDriversStep) {
  sim::line_config c;
  c.line_delay_ms = 35;
  c.line_jitter_ms = 3;
  c.unit.noise_cps = 2;
  c.epoch_at_zero = 946684800.25;
  auto bytes = text_at(0, "ATV1E0DT1\r");
  for (const auto& part :
       {text_at(9000000, "S\r"), text_at(10000000, "L\r"), text_at(10300000, "$"),
        text_at(11000000, "T\r"), text_at(14000000, "HU\r")}) {
    bytes.insert(bytes.end(), part.begin(), part.end());
  }
  const auto fine = drive(c, 1, bytes, 16000000);
  std::string fine_text;
  for (const auto& b : fine) fine_text.push_back(static_cast<char>(b.c));
  EXPECT_NE(fine_text.find("CON"), std::string::npos) << fine_text;  // noise may cut in
  EXPECT_NE(fine_text.find("00001"), std::string::npos) << fine_text;
  EXPECT_NE(fine_text.find("\r\nNO CARRIER\r\n"), std::string::npos) << fine_text;
  for (sim::usec step : {997, 50000, 1000000}) {
    const auto coarse = drive(c, step, bytes, 16000000);
    ASSERT_EQ(coarse.size(), fine.size()) << "step " << step;
    for (size_t i = 0; i < fine.size(); ++i) {
      EXPECT_EQ(coarse[i].at, fine[i].at) << "step " << step << " byte " << i;
      EXPECT_EQ(coarse[i].c, fine[i].c) << "step " << step << " byte " << i;
    }
  }
}

// The same with ACTS behind the modem at 1200 baud: its lines come by themselves, a returned
// marker changes its advance, and the driver's step changes nothing.
TEST(LineModel, ActsOutputDoesNotDependOnTheDriversStep) {
  sim::line_config c;
  c.svc = sim::service::acts;
  c.baud = 1200;
  c.line_jitter_ms = 2;
  c.modem.result_after_s = 1.0;
  c.acts.hangup_after_s = 8.0;
  c.epoch_at_zero = 946684800.25;
  auto bytes = text_at(0, "ATE0V1DT1\r");
  for (sim::usec at : {4500000, 5500000, 6500000}) {
    const auto part = text_at(at, "*");
    bytes.insert(bytes.end(), part.begin(), part.end());
  }
  const auto fine = drive(c, 1, bytes, 11000000);
  std::string fine_text;
  for (const auto& b : fine) fine_text.push_back(static_cast<char>(b.c));
  EXPECT_NE(fine_text.find("UTC(NIST) *"), std::string::npos) << fine_text;
  EXPECT_NE(fine_text.find("UTC(NIST) #"), std::string::npos) << fine_text;
  EXPECT_NE(fine_text.find("\r\nNO CARRIER\r\n"), std::string::npos) << fine_text;
  for (sim::usec step : {997, 50000, 1000000}) {
    const auto coarse = drive(c, step, bytes, 11000000);
    ASSERT_EQ(coarse.size(), fine.size()) << "step " << step;
    for (size_t i = 0; i < fine.size(); ++i) {
      EXPECT_EQ(coarse[i].at, fine[i].at) << "step " << step << " byte " << i;
      EXPECT_EQ(coarse[i].c, fine[i].c) << "step " << step << " byte " << i;
    }
  }
}

}  // namespace

// The far end's clock against true time, as zavline reports the PC's true error: its offset,
// shifted by a second once a leap second at the month's end has passed (a second added: the
// far end's UTC a second behind; one left out: a second ahead).
TEST(LineModel, FarOffsetFollowsALeapSecond) {
  const double month_end = 1798761600.0;  // 2027-01-01 00:00:00 UTC
  const struct {
    sim::service svc;
    int leap;
    double after_s;  // the offset after the leap
  } rows[] = {{sim::service::acts, 1, -0.75}, {sim::service::acts, 2, 1.25},
              {sim::service::euro, 1, -0.75}, {sim::service::euro, 2, 1.25},
              {sim::service::acts, 0, 0.25},  {sim::service::unit, 0, 0.25}};
  for (const auto& r : rows) {
    sim::line_config c;
    c.far = sim::farend::direct;
    c.svc = r.svc;
    c.acts.leap = c.euro.leap = r.leap;
    c.unit.clock_offset_s = c.acts.clock_offset_s = c.euro.clock_offset_s = 0.25;
    c.epoch_at_zero = month_end - 5.5;
    std::mt19937_64 rng(1);
    const sim::line_model m(c, rng);
    SCOPED_TRACE(std::to_string(static_cast<int>(r.svc)) + " leap " + std::to_string(r.leap));
    EXPECT_NEAR(m.far_offset_at(0), 0.25, 1e-6);
    EXPECT_NEAR(m.far_offset_at(3000000), 0.25, 1e-6);  // 23:59:57.75: before it
    EXPECT_NEAR(m.far_offset_at(8000000), r.after_s, 1e-6);
  }
}
