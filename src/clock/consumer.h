// What takes a call's samples, as one table of functions: the setter (the first setting and
// the convergence, which steer and write the clock), the measurer (/Q) and the feeder (/N),
// which write nothing. The first reading (initialsetting) and the loop (convergenceloop) read
// the samples and hand each to the consumer that the driver picked; they know no measuring run.
#pragma once
#include <cstdint>

#include "ground/calllog.h"
#include "ground/callstate.h"
#include "ground/clocksvc.h"
#include "timesource/sample.h"

// What a consumer does when the PC's own clock is within the guard before its midnight at the
// first reading.
enum class pcmidnightstep {
  readagain,  // the PC was moved away from it: the first reading is made again at once
  waitout,    // the midnight is waited out as the source's is
};

// The first reading, paired and checked: the PC's date and the source's local one, the local
// time of the named second, the PC's error at the marker and what the PC's date adds to it.
struct firstreading {
  dosdate s_dpc{}, s_d{};
  uint32_t ul_localtime = 0;  // local seconds of day of the marker's second
  double d_retardreqd = 0.0;  // the PC's error at the marker, seconds; positive: fast
  int i_utc = 0;              // 1: the source sends UTC (what the user is shown is local)
};

struct consumer {
  // The PC's own midnight is close at the first reading: what to do, in e_step; or the end.
  callresult (*pcmidnight)(callstate& cs, pcmidnightstep& e_step);

  // The PC's date s_dpc differs from the source's local date s_d (each as the user reads it in
  // s_shownpc, s_shown): set it or say so. goon, or the end.
  callresult (*newdate)(const dosdate& s_d, const dosdate& s_shownpc, const dosdate& s_shown);

  // The first reading, its date seen to: goon for the loop, or the end.
  callresult (*first)(callstate& cs, const firstreading& f);

  // One good pass of the loop, its sample's line delay as the call's stands: goon while the
  // loop goes on, or the end.
  callresult (*pass)(callstate& cs, const sample& s);

  // 1 when the loop's time-out has passed, the loop entered at monotonic t_entry.
  int (*timedout)(const callstate& cs, int64_t t_entry);

  // The ends of the loop: its time-out, Esc (after " User Exit "), and a service that hangs up
  // by itself gone from the line (the line lost, when it gave nothing that counts).
  callresult (*timeoutend)(callstate& cs);
  callresult (*escend)(callstate& cs);
  callresult (*hungupend)(callstate& cs);
};

extern const consumer setter;    // sets the PC's clock and converges on the true time
extern const consumer measurer;  // /Q: measures the PC's error, a median of passes
extern const consumer feeder;    // /N: posts every pass to an NTP daemon until the time-out
