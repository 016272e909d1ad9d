// The PC clock file that the command reads and sets, and the lines printed at the end of a run.
// The file holds the PC's offset from the host's clock in seconds, as one decimal number, as
// zavtime's file-backed clock keeps it (PC time = host time + offset).
#pragma once
#include <string>

#include "model_line.h"
#include "world.h"

namespace linesim {

// The PC clock's offset file, in the format and with the atomic rewrite of zavtime's file
// clock: writes `offset_s` to PATH; false with a one-line reason in *err.
bool write_clock_file(const std::string& path, double offset_s, std::string* err);

// Reads PATH's offset in seconds (a missing or empty file is 0); false with a reason in *err.
bool read_clock_file(const std::string& path, double* offset_s, std::string* err);

// What happened on the line, for the closing lines. Times in model microseconds, -1: never.
struct call_summary {
  bool direct = false;
  long long connected_at = -1;  // the modem's CONNECT
  long long dropped_at = -1;    // the unit took the hang-up request and dropped the line
  long long first_byte = -1;    // the first byte from the PC (direct mode's start)
  long long ended_at = 0;       // the command's end
};

// "call lasted 41.2 s (CONNECT to line drop)" or why there is no such figure.
std::string duration_line(const call_summary& s);

// "the command ended 0.42 s after the line drop": how long the command took to see that the far
// end went and to end; "" when the line was never dropped.
std::string after_drop_line(const call_summary& s);

// "PC's true error at the end: +0.013 s (PC fast)" from the end offset, the unit's offset and
// the time-zone advance asked of the command (all seconds).
std::string error_line(double end_offset_s, double unit_offset_s, long advance_s);

// "the command used 0.031 s of processor time in 12.4 s (0.3% of a core)".
std::string cpu_line(double cpu_s, double wall_s);

// "time unit: digit-first messages, the marker's start bit leaves on the second, advance
// +0.000 s": how the unit lays out its time message and times its on-time marker.
std::string unit_line(const sim::unitopts& u);

// "ACTS: one line a second, markers returned calibrate the advance (* at 45.0 ms before)":
// how the ACTS model times its markers, and its faults.
std::string acts_line(const sim::actsopts& a);
// The European centre's part of it: its advance W, leap second, hang-up and garbled lines.
std::string euro_line(const sim::euroopts& e);

// The unit's or ACTS's line, whichever answers on `c`.
std::string service_line(const sim::line_config& c);

// The far end's clock minus true time (seconds), whichever service answers.
double service_offset_s(const sim::line_config& c);

// "+12.345 s": signed seconds, three decimals.
std::string plain_secs(double s);

// "+12.345 s (fast)" / "-0.020 s (slow)": a signed error in seconds, three decimals.
std::string signed_secs(double s);

}  // namespace linesim
