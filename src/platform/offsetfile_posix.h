// The offset file of the file-backed PC clock: one decimal number of seconds (PC time minus host
// time), e.g. "-12.500000000\n". A missing or empty file means 0.
#pragma once
#include <cstdint>
#include <string>

namespace pcclock {

// Parses the file's text into nanoseconds: optional blanks, sign, digits, an optional fraction
// (digits past the ninth are dropped), optional blanks. False for anything else or beyond
// 9e9 seconds.
bool parse_offset(const std::string& text, int64_t* offset_ns);

// The text written: sign when negative, whole seconds, '.', nine digits, newline.
std::string format_offset(int64_t offset_ns);

// Reads PATH; a missing file gives 0. False with a one-line reason in *err otherwise.
bool read_offset_file(const std::string& path, int64_t* offset_ns, std::string* err);

// Replaces PATH atomically (a temporary file in the same folder, then rename). False with a
// one-line reason in *err.
bool write_offset_file(const std::string& path, int64_t offset_ns, std::string* err);

// The folder of PATH ("." when it has none).
std::string dir_of(const std::string& path);

}  // namespace pcclock
