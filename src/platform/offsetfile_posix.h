// The offset file of the file-backed PC clock: one decimal number of seconds (PC time minus host
// time), e.g. "-12.500000000\n". A missing or empty file means 0. A clock whose rate is
// corrected has two more numbers on the line: the correction in ppm (positive: the PC runs
// slower than the host by that much) and the host time, seconds since 1970, at which the offset
// held ("-12.500000000 50.0000 1798000000.000000000\n").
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

// The whole clock file: the offset at host time since_ns, the correction from then on.
struct clockfile {
  int64_t offset_ns = 0;
  double correction_ppm = 0.0;
  int64_t since_ns = 0;
};

// The PC's offset from the host at host time host_ns.
int64_t offset_at(const clockfile& f, int64_t host_ns);

// Parses and formats the whole file (the offset alone, as before, when there is no correction).
bool parse_clockfile(const std::string& text, clockfile* f);
std::string format_clockfile(const clockfile& f);

// Reads and replaces the whole file, as read_offset_file and write_offset_file do.
bool read_clockfile(const std::string& path, clockfile* f, std::string* err);
bool write_clockfile(const std::string& path, const clockfile& f, std::string* err);

// The file that PATH names: symbolic links followed, ending at a regular file or at nothing
// yet (a missing file means 0). False with a one-line reason in *err when it is anything else
// (a device, a FIFO, a directory) or the links do not resolve.
bool clock_file_target(const std::string& path, std::string* target, std::string* err);

// Reads the file that PATH names, the offset as of the host's clock now; a missing file gives 0.
// False with a one-line reason in *err otherwise (also for a path that is not a regular file).
bool read_offset_file(const std::string& path, int64_t* offset_ns, std::string* err);

// Replaces the file that PATH names atomically: a temporary file in that file's own folder,
// then rename over it (a symbolic link at PATH stays and names the new file). Signals are held
// meanwhile, so that no end of the program leaves the temporary file behind. False with a
// one-line reason in *err.
// The offset alone is written: no correction of the rate.
bool write_offset_file(const std::string& path, int64_t offset_ns, std::string* err);

// The folder of PATH ("." when it has none).
std::string dir_of(const std::string& path);

}  // namespace pcclock
