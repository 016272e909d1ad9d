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

// The file that PATH names: symbolic links followed, ending at a regular file or at nothing
// yet (a missing file means 0). False with a one-line reason in *err when it is anything else
// (a device, a FIFO, a directory) or the links do not resolve.
bool clock_file_target(const std::string& path, std::string* target, std::string* err);

// Reads the file that PATH names; a missing file gives 0. False with a one-line reason in *err
// otherwise (also for a path that is not a regular file).
bool read_offset_file(const std::string& path, int64_t* offset_ns, std::string* err);

// Replaces the file that PATH names atomically: a temporary file in that file's own folder,
// then rename over it (a symbolic link at PATH stays and names the new file). Signals are held
// meanwhile, so that no end of the program leaves the temporary file behind. False with a
// one-line reason in *err.
bool write_offset_file(const std::string& path, int64_t offset_ns, std::string* err);

// The folder of PATH ("." when it has none).
std::string dir_of(const std::string& path);

}  // namespace pcclock
