// Property: zavline's command line, whatever it holds, is either refused with a reason or
// gives options within their documented ranges; the time-zone advance read from the command
// is within 20 hours either way; and the line model built from accepted options (faults of the
// time message included) serves a whole dialled call without a crash or undefined behaviour.
#include <cmath>
#include <random>
#include <string>
#include <vector>

#include "fuzzcheck.h"
#include "linesim_options.h"
#include "model_line.h"

namespace {

using fuzz::require;

void check_ranges(const linesim::options& o) {
  const sim::line_config& l = o.line;
  require(l.modem.result_after_s >= 0 && l.modem.result_after_s <= 600, "--dial-time 0..600");
  require(!l.modem.outcomes.empty(), "at least one dial outcome");
  require(l.line_delay_ms >= 0 && l.line_delay_ms <= 10000, "--delay 0..10000");
  require(l.line_jitter_ms >= 0 && l.line_jitter_ms <= 10000, "--jitter 0..10000");
  require(std::fabs(l.unit.clock_offset_s) <= 1e8, "--unit-offset within 1e8");
  require(std::fabs(o.pc_error_s) <= 1e8, "--pc-error within 1e8");
  require(std::fabs(l.unit.marker_advance_s) <= 0.9, "--marker-advance within 0.9");
  require(l.unit.status_silences >= 0 && l.unit.status_silences <= 1000, "--status-silences");
  require(l.unit.status_delay_s >= 0 && l.unit.status_delay_s <= 600, "--status-delay 0..600");
  require(l.unit.noise_cps >= 0 && l.unit.noise_cps <= 30, "--noise 0..30");
  require(o.port >= 1 && o.port <= 4, "--port 1..4");
}

// Feeds the model a call as the program makes it and runs it for two simulated minutes.
void serve_a_call(const linesim::options& o) {
  sim::line_config c = o.line;
  c.epoch_at_zero = 1.8e9;
  std::mt19937_64 rng(o.seed);
  sim::line_model model(c, rng);
  const std::string pc = "AT\rATV1E0Q0DT0123\rS\rL\r$D\rT\rT\rHU\r";
  std::vector<sim::timed_byte> out;
  sim::usec t = 0;
  for (char ch : pc) {
    t += 3 * 1000000;
    model.advance(t, out);
    model.from_pc(t, static_cast<uint8_t>(ch));
  }
  model.advance(t + 120 * 1000000LL, out);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::vector<std::string> args = fuzz::split_args(data, size, 24);
  args.insert(args.begin(), "zavline");
  std::vector<char*> argv;
  for (std::string& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);
  linesim::options o;
  std::string err;
  if (!linesim::parse_options(static_cast<int>(args.size()), argv.data(), &o, &err)) {
    require(!err.empty(), "a refusal says why");
    return 0;
  }
  check_ranges(o);
  const long advance = linesim::zone_advance_s(o.command);
  require(std::labs(advance) <= (19 * 60 + 59) * 60, "advance below 20 hours");
  serve_a_call(o);
  return 0;
}
