// Property: on any bytes from the far end, the reply-line reader stores at most its limit
// (its buffer is exactly that long, so AddressSanitizer sees a byte more) and exactly the
// printable characters that reached the PC before the first CR; the modem dialogue reports a
// reply only when a line equal to it reached the PC (from the world's record of what arrived);
// and the link set-up on any modem replies ends connected or with exit code 1. No crash.
//
// Input: a mode byte (0 reader, 1 dialogue, 2 link set-up), a parameter byte, then the far
// end's bytes, which arrive back to back at 300 baud from the start.
#include <cstring>
#include <memory>
#include <set>

#include "fuzzcheck.h"
#include "ground/callstate.h"
#include "ground/serialkit.h"
#include "ground/settings.h"
#include "link/dialogue.h"
#include "link/linksetup.h"
#include "world.h"

namespace {

using fuzz::require;

sim::options scripted(const uint8_t* data, size_t size) {
  sim::options o;
  o.far = sim::farend::script;
  o.script = {{0.0, std::string(reinterpret_cast<const char*>(data), size)}};
  o.script_paced = true;
  o.limit_s = 400;
  o.call_cost_us = 1000;  // fewer polls of the busy reads for the same time: faster runs
  return o;
}

// The characters that reached the PC's buffer, in order (those lost to a full buffer left out).
std::string arrived(const sim::record& r) {
  std::string s;
  for (const sim::rxbyte& b : r.received) {
    if (!b.lost) s += b.c;
  }
  return s;
}

void reader(uint8_t param, const uint8_t* data, size_t size) {
  const int limit = 1 + param % 16;
  std::unique_ptr<char[]> buf(new char[limit]());
  int result = -1;
  const sim::record r =
      sim::runfn(scripted(data, size), [&] { result = getstr(buf.get(), limit); });
  require(result == 0 || result == 1, "result 0 or 1");
  std::string want;
  bool cr = false;
  for (char c : arrived(r)) {
    if (c == '\r') {
      cr = true;
      break;
    }
    if (static_cast<unsigned char>(c) >= 32) want += c;
    if (want.size() == static_cast<size_t>(limit)) break;
  }
  const std::string got(buf.get(), strnlen(buf.get(), limit));
  if (result == 1) {
    require(got == want, "stores the printable characters before the CR, up to the limit");
    return;
  }
  // At the time-out a last character may have arrived after the last read.
  require(!cr && want.size() < static_cast<size_t>(limit), "a time-out only without a CR");
  require(want.compare(0, got.size(), got) == 0 && want.size() <= got.size() + 1,
          "stores the printable characters that came");
}

// Reply lines as the dialogue sees them: ended by CR or at 100 characters, control characters
// dropped.
std::set<std::string> lines_of(const std::string& s) {
  std::set<std::string> lines;
  std::string line;
  for (char c : s) {
    if (c == '\r') {
      lines.insert(line);
      line.clear();
    } else if (static_cast<unsigned char>(c) >= 32) {
      line += c;
      if (line.size() == 100) {
        lines.insert(line);
        line.clear();
      }
    }
  }
  return lines;
}

const char* const kReplies[] = {
    "CONNECT 300", "CONNECT", "1",    "NO CARRIER", "3",         "NO DIAL TONE",
    "NO DIALTONE", "6",       "BUSY", "7",          "NO ANSWER", "8"};

void dialogue(uint8_t param, const uint8_t* data, size_t size) {
  const int timeout = 1 + param % 20;
  int result = -1;
  const sim::record r = sim::runfn(scripted(data, size), [&] {
    result = putoutandwaitfor("ATDT0123", 1, timeout, 12, kReplies[0], kReplies[1], kReplies[2],
                              kReplies[3], kReplies[4], kReplies[5], kReplies[6], kReplies[7],
                              kReplies[8], kReplies[9], kReplies[10], kReplies[11]);
  });
  require(result == i_escaped || (result >= 0 && result <= 12), "result 0..12, or Esc");
  if (result > 0) {
    require(lines_of(arrived(r)).count(kReplies[result - 1]) == 1, "a reply only from its line");
  }
}

void linkup(const uint8_t* data, size_t size) {
  bool connected = false;
  const sim::record r = sim::runfn(scripted(data, size),
                                   [&] {
                                     callstate cs{};
                                     dialstring ds;
                                     builddialstring(thesettings().c_number, ds);
                                     const callresult e = linksetup(cs, 300, ds);
                                     if (e.ends()) _asiexit(e.code);  // as the driver ends it
                                     connected = true;
                                   },
                                   {"zavtime", "0123"});
  require(connected || r.exitcode == 1, "connected, or exit code 1");
  require(r.sent.rfind("AT\r", 0) == 0, "the presence check first");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 2) return 0;
  switch (data[0] % 3) {
    case 0:
      reader(data[1], data + 2, size - 2);
      break;
    case 1:
      dialogue(data[1], data + 2, size - 2);
      break;
    default:
      linkup(data + 2, size - 2);
      break;
  }
  return 0;
}
