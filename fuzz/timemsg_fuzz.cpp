// Property: gettim's result is the one its contract gives for the 22 characters it captured
// (the first 22 non-NUL characters to arrive): 1 only for a time message (a CR-first or
// digit-first layout, three groups of six digits naming times of day, consecutive seconds), and
// then l_extime is the second group's seconds of day. So no clock write can follow an input
// that is not a valid message. On a time-out the outputs are left alone. A message whose
// characters after the marker did not come at the line's pace is stale (no measurement: the
// outputs are left alone); one paced back to back never is. No crash, no read past the
// capture's buffers.
//
// Input: a byte whose low bit chooses how the far end's bytes that follow arrive: back to back
// at 300 baud from the capture's start (1), or all at once, waiting in the 50-character buffer
// (0: those beyond 50 are lost, as the world's record shows).
#include <cctype>
#include <string>

#include "fuzzcheck.h"
#include "ground/clocksvc.h"
#include "timesource/unit/unit.h"
#include "world.h"

namespace {

using fuzz::require;

constexpr double kUnsetTicks = -1.0;
constexpr int64_t kUnsetAt = -1;
constexpr uint32_t kUnsetSecs = 999999;

// The contract's result for a captured message m of 22 characters; *secs gets the second
// group's seconds of day when the groups are good.
int expected(const std::string& m, uint32_t* secs) {
  const size_t off = m[0] == '\r' ? 1 : 0;
  uint32_t t[3];
  bool outofrange = false;
  for (int g = 0; g < 3; ++g) {
    const size_t b = off + 7 * g;
    int field[3];
    for (int f = 0; f < 3; ++f) {
      const char hi = m[b + 2 * f], lo = m[b + 2 * f + 1];
      if (!isdigit(static_cast<unsigned char>(hi)) || !isdigit(static_cast<unsigned char>(lo))) {
        return 2;
      }
      field[f] = (hi - '0') * 10 + (lo - '0');
    }
    if (field[0] > 23 || field[1] > 59 || field[2] > 59) outofrange = true;
    t[g] = static_cast<uint32_t>(field[0] * 3600 + field[1] * 60 + field[2]);
  }
  if (outofrange) return 3;
  if ((t[0] + 1) % 86400 != t[1] || (t[1] + 1) % 86400 != t[2]) return 3;
  *secs = t[1];
  for (size_t k = off + 6; k <= off + 20; k += 7) {
    if (m[k] != '\r') return 0;
  }
  return 1;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 1 || size > 151) return 0;  // paced, all of it within the 6 s time limit
  const std::string bytes(reinterpret_cast<const char*>(data) + 1, size - 1);
  sim::options o;
  o.far = sim::farend::script;
  o.script = {{0.0, bytes}};
  o.script_paced = (data[0] & 1) != 0;
  double ticks = kUnsetTicks;
  uint32_t extime = kUnsetSecs;
  int result = -1;
  const sim::record r = sim::runfn(o, [&] {
    int64_t at = kUnsetAt;
    result = gettim(at, extime);
    if (at != kUnsetAt) ticks = ticksatmono(at);
  });

  std::string captured;  // what the capture fetched: a NUL reads as nothing
  for (const sim::rxbyte& b : r.received) {
    if (!b.lost && b.c != '\0' && captured.size() < 22) captured += b.c;
  }
  if (captured.size() < 22) {
    require(result == 0 && ticks == kUnsetTicks && extime == kUnsetSecs,
            "no message: result 0, outputs unchanged");
    return 0;
  }
  if (result == gettim_stale) {
    require(ticks == kUnsetTicks && extime == kUnsetSecs, "a stale message: outputs unchanged");
    require(!o.script_paced || bytes.find('\0') != std::string::npos,
            "a message paced back to back is never stale");
    return 0;
  }
  uint32_t secs = kUnsetSecs;
  const int want = expected(captured, &secs);
  require(result == want, "the contract's result for the captured message");
  require(ticks != kUnsetTicks, "the marker's stamp written once 22 characters came");
  require(extime == (want == 0 || want == 1 ? secs : kUnsetSecs),
          "l_extime written only for good groups, and the second group's");
  return 0;
}
