// The time unit's protocol: status check ("S"), loop-delay measurement ("L" and an echoed "$"),
// date request ("D"), time message ("T") and hang-up ("HU"), each ended by CR.
#pragma once
#include <cstdint>

#include "ground/calllog.h"
#include "ground/callstate.h"
#include "timesource/timesource.h"

// The unit as a time source.
extern const timesource unitsource;

// Status check ("S" CR, one repeat after 5000 ms when no reply). goon when "G" or "P" came;
// otherwise the end: nostatus (or linegone), exit code 1.
callresult statuscheck();

// Date request ("D" CR). l_tt gets the monotonic instant (ns) right after sending. 1 with year (two
// digits), month and day; 0 when no reply came in time or the reply is not six digits naming a
// real calendar day, getthedate_gone when the line is gone (outputs other than l_tt then
// unchanged).
int getthedate(int64_t& l_tt, uint16_t& u_yr1, uint16_t& u_mn1, uint16_t& u_dt1);
constexpr int getthedate_gone = 2;

// One loop-delay run: what waits is dropped, "L" CR, a pause (what came in it dropped), then a
// "$" whose echo is awaited (anything else is dropped) for 4 s. d_d gets the one-way delay of a
// character, seconds: from its start bit leaving one end to its stop bit arriving at the other,
// the delay that the marker's stamp (its stop bit's arrival) carries. 0 when the echo came back
// (d_d written), 1 when it did not in time, measure_gone when the line is gone.
int measure(double& d_d);
constexpr int measure_gone = 2;

// The loop delay from a train of runs sent back to back (measure.cpp): at least two, as many as
// /E needs at the spread the runs show, within a share of /T; the figure is the lower envelope
// of the runs whose echo nothing held back, the marker's delay the same figure (the echo's
// stamps carry no counting bias). goon with the delay and the runs' spread, or the end: nodelay
// when the last echo did not come or the runs never agreed (or linegone), exit code 1. With
// i_show the measurement is shown as it goes; with i_again it checks a figure already in use, and
// needs only the precision that /E asks for.
delayresult measuredelay(int i_show, int i_again);

// measuredelay shown as the verbose output asks.
delayresult loopdelay();

// What gettim gives: the values of markerresult, and one more of its own.
enum gettimresult {
  gettim_none = static_cast<int>(markerresult::none),
  gettim_good = static_cast<int>(markerresult::good),
  gettim_notdigits = static_cast<int>(markerresult::notdigits),
  gettim_notatime = static_cast<int>(markerresult::notatime),
  gettim_stale = static_cast<int>(markerresult::stale),
  gettim_gone = static_cast<int>(markerresult::gone),
};

// Captures the 22-character time message. l_arrivalns: the on-time marker's arrival, host
// monotonic ns; l_extime: seconds of day of the second group. A gettimresult:
// gettim_good; gettim_none when no message came in time (outputs unchanged), or a CR is
// missing (both written); gettim_gone when the line went away (outputs unchanged); gettim_notdigits
// for a field that is not two decimal digits; gettim_notatime for a group that names no time of day
// (hours 0..23, minutes and seconds 0..59) or groups not consecutive (l_arrivalns written in both);
// gettim_stale when the characters after the marker did not arrive at the line's pace, so that the
// marker's stamp is no measurement (said on the console; outputs unchanged).
int gettim(int64_t& l_arrivalns, uint32_t& l_extime);

// How many times the unit is asked again for a time message whose stamp was stale.
constexpr int i_staleretries = 3;
