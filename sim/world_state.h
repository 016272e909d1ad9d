// The state of the simulated world during one run, shared by the files that provide the
// platform's calls (serial kit, clock services, keys, console). One world exists at a time; run()
// and runfn() make it afresh.
#pragma once
#include <deque>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "model_base.h"
#include "model_line.h"
#include "world.h"

namespace sim {

// Thrown by _asiexit and by the virtual-time limit; caught only by run() and runfn().
struct world_exit {
  int code;
};
struct world_limit {};

struct world_state {
  options o;
  record rec;
  usec now = 0;
  usec cost = 3;
  usec limit = never;
  std::mt19937_64 rng;
  std::unique_ptr<line_model> far;

  // Serial port
  int open_port = -1;
  usec device_gone = never;  // options.device_gone_s
  int line_gone = 0;         // what asiline last found: 0 up, 1 device gone, 2 carrier lost
  bool watchcd = false;
  bool cd_seen = false;
  bool dtr = true;                   // on from the start, as asiopen sets it
  bool dtr_armed = false;            // asidtr was called: the exit drops DTR (as the real kit does)
  usec signal_at = never;            // options.signal_s
  serializer pc_tx;                  // the PC's transmitter
  std::deque<timed_byte> tx_flight;  // bytes on their way out, by the end of their stop bit
  std::vector<timed_byte> script;    // scripted arrivals, in time order
  size_t script_next = 0;
  std::deque<timed_byte> rx;         // the kit's receive buffer, with each byte's stamp
  rx_path rxpath;                    // between the pin and the buffer
  std::vector<handed_byte> handed;   // scratch for what it hands over
  std::string portnotes;             // what asiopen found and set on the port
  std::vector<timed_byte> arrivals;  // scratch for the far end's output
  usec next_due = 0;                 // nothing happens on the line before this

  // Stops of the program: start and end, in time order (options.stops)
  std::vector<std::pair<usec, usec>> stops;
  size_t stop_next = 0;

  bool console_stalled = false;  // options.console_stall_text held the program up once

  // Keyboard
  std::vector<std::pair<usec, int>> keys;
  size_t key_next = 0;

  // PC clock: day number since 1970 and seconds into it at virtual time base_t; runs at rate.
  // Kept as the local time in the zone before any change (options.local_offset_s); what the PC
  // reads is that moved by reading_shift (a zone change passed, or the PC kept in UTC).
  int64_t pc_day = 0;
  double pc_sod = 0.0;
  usec pc_base_t = 0;
  double pc_rate = 1.0;
  double pc_correction_ppm = 0.0;  // setclockrate's correction in force, ppm (slows the PC)
  bool pc_utc = false;             // clockutc(): the PC reads and is written in UTC

  // Outside steps of the PC clock: when and by how many seconds, in time order
  std::vector<std::pair<usec, double>> clock_steps;
  size_t clock_step_next = 0;
};

constexpr size_t rx_capacity = 50;

// The world of the run in progress (null outside a run), and the one that calls outside a run
// land in. world() is inline because every platform call asks for it several times.
extern world_state* g_world;
world_state& idle_world();
inline world_state& world() { return g_world != nullptr ? *g_world : idle_world(); }

// Every platform call but delay() costs the call's virtual time, then brings the world up to now.
void call();
// Advances virtual time by us and brings the world up to the new now; past the limit, stops the
// run (world_limit) just after it.
void pass(usec us);
// Processes every line event due up to now (lazily, only when something is due).
void sync();
// The first microsecond of virtual time at or after `ns` nanoseconds.
inline usec ceil_us(int64_t ns) {
  return floordiv(ns, ns_per_us) + (floormod(ns, ns_per_us) != 0 ? 1 : 0);
}

// The PC clock now: day number and seconds of day (0 <= sod < ul_secsperday).
void pc_now(int64_t* day, double* sod);
// The PC's tick count with fraction at t, no earlier than the latest write of the PC clock; and
// the same at a moment in nanoseconds of virtual time (exact to the nanosecond).
double pc_ticks_at(usec t);
double pc_ticks_at_ns(int64_t ns);
// Sets the PC clock to read day and sod now: in the zone of the instant it then reads, as the
// host's clock takes a local time (a time in the zone after a change when it lies after it).
void pc_set(int64_t day, double sod);
// The PC's own UTC reading now: day number and seconds of day, whatever it reads in.
void pc_utc_now(int64_t* day, double* sod);

// asiopen's tuning of the receive path (the world's kernel knob), with its notes and lines.
void tune_port(world_state& w);

// What the real platform's exit guard does to the port before restoring it: a DTR that asidtr
// armed and that is on is dropped (and recorded), hanging up the modem.
void exit_guard(world_state& w);

// The keyboard: nonzero when a scripted key waits (it is not taken); and the next key, time
// passing until the next scripted one when none waits yet (as a real key read blocks), 0 when
// the script has no more keys.
int key_waiting();
int key_take();

}  // namespace sim
