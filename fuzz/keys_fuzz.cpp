// Property: the key decoder turns any bytes, pushed in any pieces and asked for keys at any
// moments, into keys without a crash: every key is a byte's own code or a key without a
// character code (low byte 0); bytes without an ESC among them come out as themselves, in
// order; once settled, it always gives the next key while bytes wait, and ends empty. And a key
// takes exactly its own bytes: a byte after the input comes out as a key of its own, after the
// input's keys unchanged (a CR, which ends any sequence but ESC O's and ESC [ ['s one-byte
// tails; and an 'x' when the input's keys were all whole without the wait).
#include <fuzzer/FuzzedDataProvider.h>

#include <algorithm>
#include <string>
#include <vector>

#include "fuzzcheck.h"
#include "ground/serialkit.h"
#include "platform/keys_posix.h"

namespace {

using fuzz::require;

void check_key(int key) {
  require((key >= 0 && key <= 255) || (key & 0xFF) == 0, "a byte's code or a key without one");
}

// The keys of `bytes` pushed at once; settled: the wait is over at the end. *whole: nothing
// was left waiting.
std::vector<int> decode(const std::vector<unsigned char>& bytes, bool settled, bool* whole) {
  keys::KeyDecoder dec;
  dec.push(bytes.data(), bytes.size());
  std::vector<int> got;
  int key;
  while (dec.next(settled, &key)) got.push_back(key);
  *whole = dec.empty();
  return got;
}

bool ends_with(const std::vector<unsigned char>& b, const std::string& tail) {
  return b.size() >= tail.size() && std::equal(tail.begin(), tail.end(), b.end() - tail.size());
}

// Appends `extra` to `bytes` and requires the keys to be those of `bytes`, then `extra`.
void check_extra_byte(std::vector<unsigned char> bytes, std::vector<int> keys, bool settled,
                      unsigned char extra, const char* property) {
  bytes.push_back(extra);
  keys.push_back(extra);
  bool whole;
  require(decode(bytes, settled, &whole) == keys && whole, property);
}

void check_exact_bytes(const std::vector<unsigned char>& bytes) {
  bool whole;
  const std::vector<int> settled = decode(bytes, true, &whole);
  if (!ends_with(bytes, "\x1bO") && !ends_with(bytes, "\x1b[[")) {
    check_extra_byte(bytes, settled, true, '\r', "a CR after the input is a key of its own");
  }
  const std::vector<int> unsettled = decode(bytes, false, &whole);
  if (whole) {
    check_extra_byte(bytes, unsettled, false, 'x', "an x after whole keys is a key of its own");
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  FuzzedDataProvider in(data, size);
  keys::KeyDecoder dec;
  std::vector<unsigned char> pushed;
  std::vector<int> got;
  bool esc = false;
  while (in.remaining_bytes() > 0) {
    const std::vector<unsigned char> piece =
        in.ConsumeBytes<unsigned char>(in.ConsumeIntegralInRange<size_t>(0, 8));
    dec.push(piece.data(), piece.size());
    for (unsigned char b : piece) esc = esc || b == c_esc;
    pushed.insert(pushed.end(), piece.begin(), piece.end());
    const bool settled = in.ConsumeBool();
    int key;
    while (dec.next(settled, &key)) {
      check_key(key);
      got.push_back(key);
    }
    if (settled) require(dec.empty(), "settled: every waiting byte makes a key");
  }
  int key;
  for (size_t guard = 0; !dec.empty(); ++guard) {
    require(guard <= pushed.size() && dec.next(true, &key), "settled: the next key comes");
    check_key(key);
    got.push_back(key);
  }
  require(got.size() <= pushed.size(), "no more keys than bytes");
  check_exact_bytes(pushed);
  if (!esc) require(got == std::vector<int>(pushed.begin(), pushed.end()), "bytes as themselves");
  return 0;
}
