// The line simulator's command line: what the far end of the line is and does, the PC clock's
// starting error, and the command to run against it.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "model_line.h"
#include "model_rxpath.h"

namespace linesim {

// When the line simulator closes the line's terminal on its own, as a USB modem pulled out or a
// far end that goes away: never, half-way through the n-th time message (11 of its 22
// characters sent), or once the n-th time message has been sent whole.
struct vanish {
  enum kind_t { never, in_time, after_time } kind = never;
  long n = 0;  // counts the PC's time requests ("T" CR), from 1
};

struct options {
  sim::line_config line;             // modem, service, rate, line delay and jitter (epoch set
                                     // when serving)
  bool baud_given = false;           // false: the service's usual rate (default_baud)
  bool pc_error_given = false;       // false: a random error is drawn from the seed
  double pc_error_s = 0.0;           // PC clock minus true time at the start, seconds
  bool seed_given = false;           // false: a seed is drawn from the system
  uint64_t seed = 0;                 // seeds the jitter, the noise and the random PC error
  std::string clock_file;            // empty: a temporary file, removed at the end
  int port = 1;                      // ZAVTIME_COM<port> names the line (1..4)
  std::string trace_file;            // non-empty: every byte on the line is logged there
  vanish vanish_at;                  // when the line's terminal is closed under the command
  sim::rxpathopts rx;                // how the PC's port hands bytes over (FIFO, USB timer)
  bool help = false;                 // --help: print help_text() and exit 0
  std::vector<std::string> command;  // after "--": the program to run; empty: serve until killed
};

// Parses argv[1..argc-1]. True when the line is usable; false with a one-line reason in *err
// (the caller prints it with a hint to --help and exits with code 2).
bool parse_options(int argc, char** argv, options* o, std::string* err);

// The line's rate when --baud is not given: 300 for the unit, 1200 for ACTS and the European
// code (their time codes need 1200 baud or more).
int default_baud(sim::service s);

// The --help text: usage, every option with its default, and what is printed at the end.
std::string help_text();

// The PC error drawn when none is given: 5 to 180 s, either sign, with a fraction (seconds).
double random_pc_error(uint64_t seed);

// The time-zone advance that zavtime's arguments "/+h[:mm]" or "/-h[:mm]" ask for (the last
// one wins), in seconds; 0 when none is given. Values zavtime would refuse count as 0.
long zone_advance_s(const std::vector<std::string>& args);

}  // namespace linesim
