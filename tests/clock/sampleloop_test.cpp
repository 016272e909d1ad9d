// The loop takes each sample of a service that only the test knows and hands the good ones to a
// consumer that only the test knows: what the service's results mean is decided in the loop
// alone (no marker: the next pass; the line gone: the end, or the consumer's own end for a
// service that hangs up by itself), and the consumer makes every other end.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "clock/consumer.h"
#include "clock/setting.h"
#include "ground/clocksvc.h"
#include "support/simtest.h"
#include "timesource/timesource.h"
#include "world.h"

namespace {

// The service: its results in turn, each good one naming the next second; the line stays up.
std::vector<markerresult> g_results;
size_t g_next = 0;

markerresult scripted(sourcestate&, sample& s) {
  const markerresult r = g_next < g_results.size() ? g_results[g_next] : markerresult::gone;
  ++g_next;
  delay(100);
  s.ul_second = static_cast<uint32_t>(g_next);
  s.l_arrivalns = monotonicns();
  return r;
}

dateresult nodate(sourcestate&, sourcedate&) { return dateresult::none; }

const timesource plain = {.c_name = "plain", .date = nodate, .nextmarker = scripted};
const timesource hangsup = {
    .c_name = "hangsup", .date = nodate, .nextmarker = scripted, .i_hangsup = 1};

// The consumer: every pass's second kept, the end after three; its ends named.
std::vector<uint32_t> g_passes;

callresult keep(callstate&, const sample& s) {
  g_passes.push_back(s.ul_second);
  return g_passes.size() == 3 ? callresult{callend::accuracy, 0} : goon;
}
int never(const callstate&, int64_t) { return 0; }
callresult timeoutend(callstate&) { return {callend::timeout, 0}; }
callresult escend(callstate&) { return {callend::esc, 0}; }
callresult hungupend(callstate&) { return {callend::hungup, 0}; }

// The loop alone: no first reading.
const consumer keeper = {.pcmidnight = nullptr,
                         .newdate = nullptr,
                         .first = nullptr,
                         .pass = keep,
                         .timedout = never,
                         .timeoutend = timeoutend,
                         .escend = escend,
                         .hungupend = hungupend};

struct loopcase {
  const char* name;
  const timesource* t;
  std::vector<markerresult> results;
  std::vector<uint32_t> passes;  // the seconds that reached the consumer
  callend how;
};

const markerresult good = markerresult::good, none = markerresult::none,
                   stale = markerresult::stale, gone = markerresult::gone,
                   notatime = markerresult::notatime;

const loopcase loopcases[] = {
    {"three good samples: the consumer's end",
     &plain,
     {good, good, good},
     {1, 2, 3},
     callend::accuracy},
    {"no marker, a stale stamp, a refused line: each the next pass",
     &plain,
     {good, none, stale, notatime, good, good},
     {1, 5, 6},
     callend::accuracy},
    {"the line gone: the end at once", &plain, {good, gone, good}, {1}, callend::linegone},
    {"a service that hangs up: the consumer's end of it",
     &hangsup,
     {good, gone},
     {1},
     callend::hungup},
};

TEST(SampleLoop, EachResultIsDecidedInTheLoopAndEachGoodSampleHandedOn) {
  for (const loopcase& c : loopcases) {
    g_results = c.results;
    g_next = 0;
    g_passes.clear();
    callresult r;
    const sim::record rec = sim::runfn(support::scripted({}), [&] {
      callstate cs;
      service svc(*c.t);
      r = convergenceloop(cs, svc, keeper);
    });
    SCOPED_TRACE(std::string(c.name) + " seed " + std::to_string(rec.seed));
    EXPECT_EQ(r.how, c.how);
    EXPECT_EQ(g_passes, c.passes);
  }
}

}  // namespace
