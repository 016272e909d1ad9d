// Property: the clock file's reader takes any text without a crash or undefined behaviour; what
// it accepts is at most 9e9 seconds either way and written back by the writer's format as the
// same number of nanoseconds; and any number of nanoseconds the reader's range holds comes
// back through the format unchanged.
#include <cstring>
#include <string>

#include "fuzzcheck.h"
#include "platform/offsetfile_posix.h"

namespace {

using fuzz::require;

constexpr int64_t kMaxNs = 9000000000LL * 1000000000LL + 999999999LL;

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string text(reinterpret_cast<const char*>(data), size);
  int64_t ns = 0;
  if (pcclock::parse_offset(text, &ns)) {
    require(ns >= -kMaxNs && ns <= kMaxNs, "at most 9e9 s either way");
    int64_t back = 1;
    require(pcclock::parse_offset(pcclock::format_offset(ns), &back) && back == ns,
            "the written form reads back the same");
  }
  if (size >= sizeof(int64_t)) {
    int64_t v;
    std::memcpy(&v, data, sizeof v);
    int64_t back = 0;
    const bool ok = pcclock::parse_offset(pcclock::format_offset(v), &back);
    const bool in_range = v >= -kMaxNs && v <= kMaxNs;
    require(ok == in_range && (!ok || back == v), "any offset in range reads back the same");
  }
  return 0;
}
