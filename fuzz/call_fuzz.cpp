// Property: hostile far-end bytes played through a whole unattended call in the simulated world
// (link set-up, status, loop delay, date, initial setting, loop, hang-up) never crash it, and
// - the call ends by itself, within the world's limit, with an exit code of the program's;
// - the clock is written only from a time message that passed every check: each write (or
//   writes at one moment: date, ticks and time of one setting) comes after one more good
//   message than the write before it, a good one being 22 characters as they reached the PC
//   (a NUL reads as nothing), CR-first or digit-first, three groups of six digits naming times
//   of day, consecutive seconds;
// - nothing but printable ASCII and newlines reaches the console.
//
// Input: a flags byte (bit 0 direct /D, bit 1 short output /S, bit 2 the loop writes ticks
// only /B), a byte for the PC's error at the start (signed, 2 s a step), then pieces, each a
// gap byte (the piece starts gap x 50 ms after the one before), a length byte and that many
// bytes, which arrive back to back at 300 baud.
#include <cctype>
#include <string>
#include <vector>

#include "fuzzcheck.h"
#include "world.h"

namespace {

using fuzz::require;

constexpr double kGapStep_s = 0.05;
constexpr double kLimit_s = 900;  // far beyond the longest call: busy pauses, waits, the loop

sim::options world(const uint8_t* data, size_t size) {
  sim::options o;
  o.seed = 1;
  o.far = sim::farend::script;
  o.script_paced = true;
  o.unattended = true;  // no one presses Esc: every call must end by itself
  o.limit_s = kLimit_s;
  o.call_cost_us = 200;  // fewer polls for the same time: faster runs
  o.pc_error_s = 2.0 * static_cast<int8_t>(data[1]);
  double t = 0;
  for (size_t i = 2; i + 1 < size;) {
    t += data[i] * kGapStep_s;
    const size_t n = data[i + 1];
    i += 2;
    const size_t take = n < size - i ? n : size - i;
    o.script.push_back({t, std::string(reinterpret_cast<const char*>(data) + i, take)});
    i += take;
  }
  return o;
}

// A time message passes every check of its contract.
bool goodmessage(const std::string& m) {
  const size_t off = m[0] == '\r' ? 1 : 0;
  int t[3];
  for (int g = 0; g < 3; ++g) {
    int field[3];
    for (int f = 0; f < 3; ++f) {
      const char hi = m[off + 7 * g + 2 * f], lo = m[off + 7 * g + 2 * f + 1];
      if (!isdigit(static_cast<unsigned char>(hi)) || !isdigit(static_cast<unsigned char>(lo))) {
        return false;
      }
      field[f] = (hi - '0') * 10 + (lo - '0');
    }
    if (field[0] > 23 || field[1] > 59 || field[2] > 59) return false;
    t[g] = field[0] * 3600 + field[1] * 60 + field[2];
  }
  if ((t[0] + 1) % 86400 != t[1] || (t[1] + 1) % 86400 != t[2]) return false;
  for (size_t k = off + 6; k <= off + 20; k += 7) {
    if (m[k] != '\r') return false;
  }
  return true;
}

// When each good message, none overlapping the one before, had its last character in the PC's
// buffer: the most such messages that can be told apart, each as early as it can be.
std::vector<double> goodmessages(const sim::record& r) {
  std::vector<double> ends;
  std::string window;
  std::vector<double> at;
  for (const sim::rxbyte& b : r.received) {
    if (b.lost || b.c == '\0') continue;
    window += b.c;
    at.push_back(b.at_s);
    if (window.size() > 22) {
      window.erase(0, 1);
      at.erase(at.begin());
    }
    if (window.size() == 22 && goodmessage(window)) {
      ends.push_back(at.back());
      window.clear();
      at.clear();
    }
  }
  return ends;
}

void checkwrites(const sim::record& r) {
  const std::vector<double> good = goodmessages(r);
  size_t settings = 0;
  double last = -1;
  for (const sim::clockwrite& w : r.writes) {
    if (last < 0 || w.at_s - last > 0.3) ++settings;  // one setting's writes come together
    last = w.at_s;
    size_t before = 0;
    while (before < good.size() && good[before] <= w.at_s) ++before;
    require(before >= settings, "each setting of the clock follows a good message of its own");
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 2 || size > 4096) return 0;
  std::vector<std::string> args{"zavtime"};
  if (data[0] & 1) args.push_back("/D");
  if (data[0] & 2) args.push_back("/S");
  if (data[0] & 4) args.push_back("/B");
  if (!(data[0] & 1)) args.push_back("0123");
  const sim::record r = sim::run(world(data, size), args);
  require(!r.limit_hit, "the call ends within the world's limit");
  require(r.exitcode == 0 || r.exitcode == 1 || r.exitcode == 2, "an exit code of the program's");
  for (const char c : r.console) {
    const unsigned char u = static_cast<unsigned char>(c);
    require(u == '\n' || (u >= 0x20 && u <= 0x7E), "only printable text and newlines shown");
  }
  checkwrites(r);
  return 0;
}
