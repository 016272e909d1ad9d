// Property: the key decoder turns any bytes, pushed in any pieces and asked for keys at any
// moments, into keys without a crash: every key is a byte's own code or a key without a
// character code (low byte 0); bytes without an ESC among them come out as themselves, in
// order; once settled, it always gives the next key while bytes wait, and ends empty.
#include <fuzzer/FuzzedDataProvider.h>

#include <vector>

#include "fuzzcheck.h"
#include "ground/serialkit.h"
#include "platform/keys_posix.h"

namespace {

using fuzz::require;

void check_key(int key) {
  require((key >= 0 && key <= 255) || (key & 0xFF) == 0, "a byte's code or a key without one");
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
  if (!esc) require(got == std::vector<int>(pushed.begin(), pushed.end()), "bytes as themselves");
  return 0;
}
