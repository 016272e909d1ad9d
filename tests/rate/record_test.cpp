// The rate between calls in whole runs: damaged files set aside, a clock stepped or its
// correction changed by someone else restarting the fit, the measuring runs leaving it alone,
// --status and --when-due without a call.
#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <string>
#include <vector>

#include "driftclock.h"
#include "rate/history.h"
#include "world.h"

namespace {

constexpr double day_s = 86400.0;
constexpr double epoch = 1798000000.0;

// The history of a clock 50 ppm fast called daily, two calls back, 50 ppm applied since.
std::string learnthistory(double hours_ago) {
  const int64_t last = static_cast<int64_t>(epoch - hours_ago * 3600);
  std::vector<ratecall> calls{{last - 86400, 0.2, 0.0, 0.0, 1}, {last, 4.32, 0.0, 50.0, 0}};
  return formathistory(calls);
}

sim::options at(double error_s, std::map<std::string, std::string> state) {
  sim::options o;
  o.start_epoch = epoch;
  o.pc_error_s = error_s;
  o.pc_drift_ppm = 50.0;
  o.state = std::move(state);
  return o;
}

const std::vector<std::string> call{"zavtime", "/E5", "/B", "5551234"};

// The history's lines after its header.
size_t historycalls(const sim::record& r) {
  const auto it = r.state.find("rate.history");
  if (it == r.state.end()) return 0;
  size_t n = 0;
  for (char c : it->second) n += c == '\n';
  return n - 1;
}

// A damaged history or drift file is set aside with a warning and the call goes on afresh.
TEST(RateRecord, DamagedFilesAreSetAsideAndTheCallGoesOn) {
  const struct {
    const char* file;
    const char* what;
  } cases[] = {{"rate.history", "rate history"}, {"drift", "drift file"}};
  for (const auto& c : cases) {
    sim::options o = at(0.8, {{c.file, "garbage\n"}});
    o.pc_correction_ppm = 50.0;
    const sim::record r = sim::run(o, call);
    EXPECT_EQ(r.exitcode, 0) << c.file;
    EXPECT_NE(r.errors.find(std::string("warning: ") + c.what + " state/" + c.file),
              std::string::npos)
        << r.errors;
    EXPECT_NE(r.errors.find("set aside as state/" + std::string(c.file) + ".bad"),
              std::string::npos)
        << r.errors;
    EXPECT_EQ(r.state.at(std::string(c.file) + ".bad"), "garbage\n") << c.file;
    EXPECT_EQ(historycalls(r), 1u) << c.file;
    EXPECT_EQ(r.rate_sets, 0) << c.file;  // nothing learnt yet: the correction is left as it was
    EXPECT_DOUBLE_EQ(r.rate_ppm, 50.0) << c.file;
  }
}

// With the rate learnt, a call applies it and says what to expect; a correction changed since
// the last call (a reboot sets the kernel's back to 0) restarts the fit and applies nothing.
TEST(RateRecord, CorrectionChangedBySomeoneElseRestartsTheFit) {
  const struct {
    double correction_in_force;
    bool restarted;
  } cases[] = {{50.0, false}, {0.0, true}};
  for (const auto& c : cases) {
    sim::options o = at(c.restarted ? 4.32 : 0.002, {{"rate.history", learnthistory(24)}});
    o.pc_correction_ppm = c.correction_in_force;
    o.pc_drift_ppm = 50.0;
    const sim::record r = sim::run(o, call);
    EXPECT_EQ(r.exitcode, 0);
    const bool said = r.console.find("changed from 50.000 to 0.000 ppm") != std::string::npos;
    EXPECT_EQ(said, c.restarted) << r.console;
    EXPECT_EQ(r.rate_sets, c.restarted ? 0 : 1);
    EXPECT_EQ(r.console.find(" Predicted error: within ") != std::string::npos, !c.restarted)
        << r.console;
    if (!c.restarted) {
      EXPECT_NEAR(r.rate_ppm, 50.0, 0.5);
    }
  }
}

// While an NTP daemon runs it owns the frequency: the rate is learnt and said, nothing is set.
TEST(RateRecord, DaemonOwningTheFrequencyIsLeftAlone) {
  sim::options o = at(0.002, {{"rate.history", learnthistory(24)}});
  o.rate_owner = "chronyd";
  o.pc_correction_ppm = 50.0;
  o.system_clock = true;
  const sim::record r = sim::run(o, call);
  EXPECT_EQ(r.exitcode, 0);
  EXPECT_EQ(r.rate_sets, 0);
  EXPECT_DOUBLE_EQ(r.rate_ppm, 50.0);
  EXPECT_NE(r.console.find(" Clock rate not applied: chronyd runs and owns the clock's frequency"),
            std::string::npos)
      << r.console;
  EXPECT_NE(r.console.find(" Clock rate: +"), std::string::npos) << r.console;
}

// Someone else steps the clock by 3 s between two daily calls: the call after sees a jump and
// starts the fit afresh, the correction in force is kept, and the clock is back within its
// bound at the call after that.
TEST(RateRecord, ClockSteppedBetweenCallsIsAJumpAndTheBoundHoldsAfter) {
  const sim::driftclock clock(50.0, 1.0, 77, 8);
  sim::daysplan plan;
  for (int d = 0; d < 8; ++d) plan.starts.push_back(3 * 3600.0 + d * day_s);
  plan.args = {"/E5", "/B", "5551234"};
  plan.base.pc_error_s = 0.3;
  plan.steps = {{4 * day_s, 3.0}};
  const std::vector<sim::dayrun> runs = sim::rundays(clock, plan);
  for (size_t i = 0; i < runs.size(); ++i) {
    EXPECT_EQ(runs[i].exitcode, 0) << i;
    const bool jumped = runs[i].console.find(" Clock rate jumped from ") != std::string::npos;
    EXPECT_EQ(jumped, i == 4) << i << runs[i].console;
    if (i >= 2 && i != 4) {
      EXPECT_LE(std::fabs(runs[i].before_s), 0.150) << i;
    }
  }
  EXPECT_NEAR(runs[4].rate_ppm, runs[3].rate_ppm, 1e-9);
}

// The measuring runs (/Q, /N) write nothing, so they neither learn nor apply the rate.
TEST(RateRecord, MeasuringRunsLeaveTheRateAlone) {
  for (const char* opt : {"/Q", "/N0"}) {
    sim::options o = at(0.5, {{"rate.history", learnthistory(24)}});
    o.pc_correction_ppm = 50.0;
    const sim::record r = sim::run(o, {"zavtime", opt, "5551234"});
    EXPECT_EQ(r.state.at("rate.history"), learnthistory(24)) << opt;
    EXPECT_EQ(r.rate_sets, 0) << opt;
    EXPECT_EQ(r.console.find("Clock rate"), std::string::npos) << opt;
  }
}

// --status prints the predicted error now from the history and opens nothing; without a
// history it says the error is not known.
TEST(RateRecord, StatusPrintsThePredictedErrorWithoutACall) {
  sim::options o = at(0.0, {{"rate.history", learnthistory(12)}, {"drift", "50.0000 1.2000\n"}});
  sim::record r = sim::run(o, {"zavtime", "--status"});
  EXPECT_EQ(r.exitcode, 0);
  EXPECT_TRUE(r.asiopen.empty());
  EXPECT_NE(r.console.find(" Last good call 12.0 hours ago \n"), std::string::npos) << r.console;
  EXPECT_NE(r.console.find(" Clock rate: +50.000 ppm"), std::string::npos) << r.console;
  EXPECT_NE(r.console.find(" Predicted error now: within "), std::string::npos) << r.console;
  EXPECT_NE(r.console.find(" Drift file: +50.000 ppm (+-1.200) \n"), std::string::npos);
  r = sim::run(at(0.0, {}), {"zavtime", "--status"});
  EXPECT_EQ(r.exitcode, 0);
  EXPECT_TRUE(r.asiopen.empty());
  EXPECT_NE(r.console.find(" No call in the history yet"), std::string::npos) << r.console;
}

// --when-due: a clock known to stay within the target until the next check is not called (the
// port is not opened, exit 0); one that would pass it, or whose error is not known, is.
TEST(RateRecord, WhenDueCallsOnlyWhenTheTargetWouldBePassed) {
  const struct {
    const char* name;
    std::map<std::string, std::string> state;
    const char* target;
    bool called;
  } cases[] = {
      {"learnt, an hour ago, 100 ms", {{"rate.history", learnthistory(1)}}, "100", false},
      {"learnt, a week ago, 100 ms", {{"rate.history", learnthistory(24 * 7)}}, "100", true},
      {"learnt, an hour ago, 1 ms", {{"rate.history", learnthistory(1)}}, "1", true},
      {"no history", {}, "100", true},
  };
  for (const auto& c : cases) {
    sim::options o = at(0.01, c.state);
    o.pc_correction_ppm = 50.0;
    const sim::record r = sim::run(o, {"zavtime", "/E5", "--when-due", c.target, "5551234"});
    EXPECT_EQ(r.exitcode, 0) << c.name;
    EXPECT_EQ(!r.asiopen.empty(), c.called) << c.name << r.console;
    EXPECT_EQ(r.console.find(" No call due: ") == std::string::npos, c.called) << c.name;
  }
}

}  // namespace
