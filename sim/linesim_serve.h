// The line in real time: a pseudo-terminal whose slave stands in for the PC's serial port and
// whose master is served by a line_model, paced at the line's rate (line_config.baud, 300 by
// default) on the monotonic clock.
//
// Model time is microseconds since the server started. A byte that the PC writes is read from
// the master as soon as it is there and leaves the PC's port back to back with the bytes before
// it, so its stop bit ends one character time later (behind earlier ones); the model gets it
// then. Bytes for the PC are written to the master when the port's receive path hands them over:
// at the moment their stop bit ends, or later and together from a FIFO or a USB timer. Between
// events the server sleeps in ppoll on the master and a wake-up descriptor.
#pragma once
#include <cstdio>
#include <random>
#include <string>

#include "linesim_options.h"
#include "model_line.h"
#include "model_rxpath.h"

namespace linesim {

// A pseudo-terminal pair in raw mode. The server keeps a descriptor on the slave so that the
// master never sees a hang-up while no program has the port open.
struct pty {
  int master = -1;
  int keeper = -1;  // the slave, held open
  std::string slave;
};

// Opens one; false with a one-line reason in *err.
bool open_pty(pty* p, std::string* err);
void close_pty(pty* p);

class line_server {
 public:
  // `c.epoch_at_zero` is set here to the host's real time (UTC seconds) at model time 0.
  line_server(sim::line_config c, uint64_t seed, int master, const sim::rxpathopts& rx = {});

  // The port's knob (a file of a sysfs tree that the command is given): once it reads 1, the
  // receive path is tuned to its lowest latency. Looked at whenever the PC has sent something.
  void watch_knob(const std::string& path) { knob_ = path; }
  bool knob_tuned() const { return knob_tuned_; }
  const std::string& knob() const { return knob_; }

  // Serves until `wake_fd` is readable (returns 0; nothing is read from it) or the master
  // fails (returns -1, errno set). Can be called again to go on serving.
  int serve(int wake_fd);

  // Closes the master at `v` (see vanish), so that the PC's side of the line hangs up. After
  // that the server only waits for `wake_fd`.
  void vanish_at(vanish v) { vanish_ = v; }
  bool vanished() const { return master_ < 0; }

  // Writes one line per byte to `f` (nullptr: none): model seconds at its stop bit's end, "pc"
  // (from the PC) or "to-pc", and the byte, printable as itself, else as \r, \n or \xNN.
  void trace_to(std::FILE* f) { trace_ = f; }

  sim::usec now() const;                                            // model time now
  sim::usec connected_at() const { return model_.connected_at(); }  // -1: never
  sim::usec dropped_at() const { return model_.dropped_at(); }      // -1: never
  sim::usec first_pc_byte() const { return first_pc_; }             // -1: none yet
  // The far end's clock minus true time now, seconds (a leap second that passed included).
  double far_offset_now() const { return model_.far_offset_at(now()); }
  long long bytes_from_pc() const { return from_pc_count_; }

 private:
  void read_master();
  void run_due(sim::usec t);
  bool write_pending();
  long long vanish_limit() const;
  size_t writable_now() const;
  void count_request(uint8_t c);
  void close_master();
  void look_at_knob();
  void trace(sim::usec at, const char* dir, uint8_t c);

  sim::line_config cfg_;
  std::mt19937_64 rng_;
  sim::line_model model_;
  sim::rx_path rx_;  // holds the bytes for the PC back as the port's FIFO or USB timer would
  std::vector<sim::handed_byte> handed_;
  std::string knob_;
  bool knob_tuned_ = false;
  int master_;
  long long zero_ns_;  // the monotonic clock at model time 0
  sim::serializer pc_tx_;
  std::vector<sim::timed_byte> pc_bytes_;  // from the PC, in order, not yet given to the model
  size_t pc_next_ = 0;
  std::vector<sim::timed_byte> arrivals_;
  std::string out_;  // due for the PC, not yet written
  sim::usec first_pc_ = -1;
  long long from_pc_count_ = 0;
  std::FILE* trace_ = nullptr;
  vanish vanish_;
  uint8_t last_pc_bytes_[2] = {0, 0};  // the two bytes the PC sent last, the latest second
  long time_requests_ = 0;
  long long reply_sent_ = -1;  // bytes written since the time request that vanish_ counts
};

}  // namespace linesim
