// A time source: what one kind of time service does in a call, as one table of functions that
// the service fills in. The initial setting, the convergence loop and the measuring runs ask the
// chosen source for markers and know no request letter, message layout or line bias; the
// driver calls the handshake and the delay, and the hang-up at the end.
#pragma once
#include <cstdint>

#include "ground/calllog.h"
#include "ground/callstate.h"

// One on-time marker: where it arrived on the PC's clock and the second that it names.
struct marker {
  double d_ticktime = 0.0;  // the PC's tick count with fraction at the marker's arrival
  uint32_t ul_second = 0;   // the source's seconds of day that the marker names
  // The seconds of the source's day of the marker: 86401 when it ends in an added leap second,
  // 86399 in a deleted one.
  uint32_t ul_daylength = 86400;
};

// What reading the next marker gave. The values are the ones the console shows.
enum markerresult {
  marker_none = 0,       // no message in time, the line gone, or its layout broken
  marker_good = 1,       // a marker with its second
  marker_notdigits = 2,  // a field that is not two decimal digits
  marker_notatime = 3,   // a group that names no time of day, or groups not consecutive
};

// The source's date (its four-digit year, month and day), read before a marker, with the tick
// count at which it was asked for.
struct sourcedate {
  uint32_t ul_askedat = 0;  // the tick count right after the request went out
  uint16_t u_year = 0, u_month = 0, u_date = 0;
};

struct timesource {
  const char* c_name;  // the service's name, as the command line and the call log give it
  int i_defaultbaud;   // the port's speed without /R
  int i_minbaud;       // the lowest speed the service serves (its lower-speed code is another)

  // Once connected: the source is there and ready. goon, or the end (nostatus, linegone).
  callresult (*handshake)(callstate& cs);

  // The line's delay: sets cs.d_loopdelay (the figure shown and logged), cs.d_linedelay (how
  // late a marker arrives, seconds, with what the source knows of its own measuring removed)
  // and cs.i_delayknown. A source that cannot measure leaves them 0; /M covers the rest.
  callresult (*delay)(callstate& cs);

  // Asks for the date of the markers that follow. 1 with the date, 0 when none came.
  int (*date)(sourcedate& sd);

  // The next marker: asks for it where the source must be asked, and stamps its arrival.
  // A markerresult; m.d_ticktime is written for marker_notdigits and marker_notatime too.
  int (*nextmarker)(marker& m);

  // After each pass of the convergence loop, before the next one.
  void (*afterpass)();

  // The words that end the call from this side, sent once the carrier is no longer watched,
  // waiting for the line to drop. -1 when Esc was pressed meanwhile, else 0.
  int (*hangup)();

  int i_utc = 0;  // 1: the source sends UTC, and the PC keeps the host's local time from it
  // 1: the service ends a call by itself after a while (it hangs up): after a good pass that is
  // a normal end of the call, not a lost line.
  int i_hangsup = 0;
};
