// The variables of main() that the phases of one call share. It lives in main(); every phase
// takes it by reference, so nothing of a run survives in globals.
#pragma once
#include <cmath>
#include <cstdint>
#include <vector>

#include "ground/clocksvc.h"
#include "ground/settings.h"

// The clock's error as the convergence loop's markers tell it: each marker's error referred to
// the clock as it stood before the loop's writes (what they took off added back) and with the
// line's delay of its time added, so that later writes and a new figure of the delay apply to
// every marker alike; against the marker's time, for the clock's own rate. Sums of a line fit.
struct passestimate {
  int n = 0;           // markers
  int64_t l_t0ns = 0;  // the first one's arrival, monotonic ns
  double d_y0 = 0.0;   // its referred error, seconds; the sums hold the others' less it
  double d_st = 0.0, d_stt = 0.0, d_sy = 0.0, d_sty = 0.0, d_syy = 0.0;  // t in s from l_t0ns
  double d_tlast = 0.0;  // the latest marker's t, seconds
  double d_moved = 0.0;  // what the loop's writes took off the clock since the first, seconds
  // the advance the service gave, over the markers since it last jumped: count and sums, s
  int n_adv = 0;
  double d_sa = 0.0, d_saa = 0.0;
  // the estimate that a change replaced, until the next marker tells a change from a stray
  // marker (none, or one); and the changes that restarted it since it began
  std::vector<passestimate> v_before;
  int i_changes = 0;
};

struct callstate {
  // call-duration bookkeeping
  int64_t tstart = 0;          // monotonic ns at which the current stretch of call time began
  float f_connecttime = 0.0f;  // call time of the stretches already closed, seconds

  double d_loopdelay = 0.0;  // one-way loop delay of the line as measured (shown and logged), s
  double d_linedelay = 0.0;  // how late a marker arrives, seconds: the source's figure
  // what the line's delay did over the call: the first figure, the last one measured again
  // after the loop (NaN: none), and the largest spread of one run seen (NaN: not known), s
  double d_firstdelay = NAN;
  double d_lastdelay = NAN;
  double d_delayspread = NAN;

  // handed from the initial setting to the convergence loop
  uint32_t ul_localtime = 0;  // local seconds of day of the latest time message's second group
  dosdate s_d{};              // the date last set or confirmed
  double d_retardreqd = 0.0;  // error of the latest measurement, seconds; positive: PC fast

  // starting state of the convergence loop, set before the initial setting begins
  int i_loopcount = 0;
  int i_loopcountval = 0;
  int64_t t0 = 0;       // start of the convergence loop's time-out, monotonic ns
  int32_t l_zone = 0;   // the host's zone (seconds east of UTC) last seen, from the connection on
  passestimate est;     // the loop's estimate of the clock's error from all its markers
  int i_calllimit = 0;  // the seconds that the service allows a call (0: no limit of its own)

  // the dials of the number: made so far, and allowed in all (the busy retries and the redial
  // rule's limits)
  int i_dials = 0;
  int i_dialsallowed = 3;
  int64_t l_dialat = 0;  // wall-clock seconds when the redial record opened the attempt; 0: none

  // what the call log reports of the call
  const char* c_number = nullptr;  // the number being dialled (null: the settings' c_number)
  double d_lasterror = NAN;        // the error measured after the last write of the clock, seconds
  int i_delayknown = 0;            // 1 once d_loopdelay is measured
  double d_initialerror = NAN;     // the initial setting's error, seconds (NaN: not measured)
  int i_clockset = 0;              // 1 once the initial setting has set the clock
  double d_firsterror = NAN;       // the first reading's error, before any setting, seconds

  // the measuring runs (/Q, /N), which write nothing
  double d_dayerror = 0.0;           // the PC date's error, whole days in seconds (positive:
                                     // ahead), added to each pass's error within half a day
  std::vector<double> d_passerrors;  // every good pass's error, seconds; positive: PC fast
  int i_samplestried = 0;            // samples offered to the NTP daemon (/N)
  int i_samplesposted = 0;           // of them, the ones it was given
};

// The number this call dials: its own, or the settings' number when it names none.
inline const char* numberofcall(const callstate& cs) {
  return cs.c_number != nullptr ? cs.c_number : thesettings().c_number;
}
