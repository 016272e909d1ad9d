// The measuring runs: /Q makes the convergence loop's passes with nothing written and reports
// the median and the spread of their errors; /N goes on until the time-out and posts every
// pass to an NTP daemon as a sample.
#pragma once
#include "ground/calllog.h"
#include "ground/callstate.h"
#include "ground/clocksvc.h"

// Good passes after which /Q has its measurement (/N goes on until the time-out).
constexpr int i_measurepasses = 5;

// Before the port is opened, with /Q or /N (nothing without): tells the clock services that
// nothing is written, and with /N opens the feed. 0, or -1 when the feed cannot be opened (the
// platform has said why): the call is not made.
int preparemeasuring();

// The PC's whole error at the initial reading, seconds (positive: PC fast): the marker error
// d_err (seconds, from the time of day alone) plus the days by which the PC's date s_dpc is
// off from the source's local date s_d.
double fullerror(const dosdate& s_dpc, const dosdate& s_d, double d_err);

// The median and the spread (largest less smallest) of the passes' errors, seconds; 0 for none.
double passmedian(const callstate& cs);
double passspread(const callstate& cs);

// The ends of a measuring call (measurer.h): the median, the spread and whether the median is
// within the settings' d_tolerance; code 0 (within), 2 (beyond) or 1 (no good pass), the end esc
// when Esc ended it, else measured, beyond or nopass. A feed (/N) is no verdict: it closes the
// feed, says how many samples reached the daemon and ends 0 when any did, else 1 (nofeed).

// The error that the call log reports, seconds (positive: PC fast): the one measured after the
// last write of the clock (a measurement's median of its passes); NaN when none was.
double callerror(const callstate& cs);
