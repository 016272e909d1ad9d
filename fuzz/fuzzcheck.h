// What the harnesses share: a failed property stops the run like a crash, and an input split
// into arguments.
#pragma once
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace fuzz {

// Stops the run with the property's text when it does not hold; libFuzzer keeps the input.
inline void require(bool holds, const char* property) {
  if (holds) return;
  std::fprintf(stderr, "property failed: %s\n", property);
  std::abort();
}

// The input as arguments: texts separated by NUL bytes, at most `most` of them.
inline std::vector<std::string> split_args(const uint8_t* data, size_t size, size_t most) {
  std::vector<std::string> args(1);
  for (size_t i = 0; i < size; ++i) {
    if (data[i] != 0) {
      args.back() += static_cast<char>(data[i]);
    } else if (args.size() == most) {
      break;
    } else {
      args.emplace_back();
    }
  }
  return args;
}

}  // namespace fuzz
