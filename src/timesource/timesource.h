// A time source: what one kind of time service does in a call, as one table of functions that
// the service fills in, and the call's instance of it (service), which owns what the service
// keeps during the call. The initial setting, the convergence loop and the measuring runs ask
// the instance for markers and know no request letter, message layout or line bias; the driver
// makes the instance, calls the handshake and the delay, and the hang-up at the end.
#pragma once
#include <cmath>
#include <cstdint>
#include <memory>

#include "ground/calllog.h"
#include "ground/callstate.h"
#include "timesource/sample.h"

// What reading the next marker gave. The values up to 3 are the ones the console shows.
enum class markerresult {
  none = 0,       // no message in time, or its layout broken
  good = 1,       // a marker with its second
  notdigits = 2,  // a field that is not two decimal digits
  notatime = 3,   // a group that names no time of day, or groups not consecutive
  stale = 4,      // messages came, but their stamps were no measurement (shown as none)
  gone = 5,       // the line went away: no marker can come any more
};

// The value the console shows for r: a stale stamp is shown as no message.
inline int shownresult(markerresult r) {
  return r == markerresult::stale ? static_cast<int>(markerresult::none) : static_cast<int>(r);
}

// What asking for the date gave.
enum class dateresult {
  good,  // the date
  none,  // no date came in time
  gone,  // the line went away
};

// The source's date (its four-digit year, month and day), read before a marker, with the
// moment at which it was asked for.
struct sourcedate {
  int64_t l_askedns = 0;  // right after the request went out, host monotonic ns
  uint16_t u_year = 0, u_month = 0, u_date = 0;
};

// The line's delay as the service found it. A service that cannot measure gives 0 and unknown;
// /M covers the rest.
struct linedelay {
  double d_loopdelay = 0.0;  // the one-way figure shown and logged, seconds
  double d_linedelay = 0.0;  // how late a marker arrives, seconds, with what the service knows
                             // of its own measuring removed
  int i_known = 0;           // 1 when measured
  double d_spread = 0.0;     // the spread of one run's one-way figure, seconds (0: not known)
};

// The delay phase: the call goes on with the delay, or ends.
struct delayresult {
  callresult r = goon;
  linedelay d;
};

// The caller keeps the delay in the call state, where the log and the passes read it; the
// first figure of the call and the largest spread stay for the log.
inline void storedelay(callstate& cs, const linedelay& d) {
  cs.d_loopdelay = d.d_loopdelay;
  cs.d_linedelay = d.d_linedelay;
  cs.i_delayknown = d.i_known;
  if (!d.i_known) return;
  if (std::isnan(cs.d_firstdelay)) cs.d_firstdelay = d.d_loopdelay;
  if (!(cs.d_delayspread >= d.d_spread)) cs.d_delayspread = d.d_spread;
}

// What one call's instance of a service keeps: each service extends it with its own state.
struct sourcestate {
  virtual ~sourcestate() = default;
};

// The table a service fills in, by field name. date and nextmarker are the service; every other
// entry may be left absent, and the comment on it says what that means.
struct timesource {
  const char* c_name = nullptr;  // the service's name, as the command line and the call log give it
  int i_defaultbaud = 300;       // the port's speed without /R
  int i_minbaud = 300;           // the lowest speed the service serves

  // The state of one call, made when the call's instance is. Absent: the service keeps none.
  std::unique_ptr<sourcestate> (*makestate)() = nullptr;

  // Once connected: the source is there and ready. goon, or the end (nostatus, linegone).
  // Absent: nothing to wait for, goon.
  callresult (*handshake)(sourcestate& st) = nullptr;

  // The line's delay, or the end (nodelay, linegone). Absent: the service measures none.
  delayresult (*delay)(sourcestate& st) = nullptr;

  // The line's delay measured again once the loop has reached the accuracy, quietly: goon with
  // the delay, or the end (nodelay, linegone). Absent: the delay is not measured again.
  delayresult (*redelay)(sourcestate& st) = nullptr;

  // Asks for the date of the markers that follow: good with the date, none when none came.
  dateresult (*date)(sourcestate& st, sourcedate& sd) = nullptr;

  // The next marker's sample: asks for it where the source must be asked, and stamps its
  // arrival. The service fills the second, its day, notices, arrival, advance and estimate;
  // the instance adds the time scale, the reader of the call the line's delay. s.l_arrivalns is
  // written for notdigits and notatime too.
  markerresult (*nextmarker)(sourcestate& st, sample& s) = nullptr;

  // After each pass of the convergence loop, before the next one. Absent: nothing.
  void (*afterpass)(sourcestate& st) = nullptr;

  // The words that end the call from this side, sent once the carrier is no longer watched,
  // waiting for the line to drop: -1 when Esc was pressed meanwhile, else 0. The link's hang-up
  // calls it as it stands, so it keeps the link's plain form. Absent: no words.
  int (*hangup)() = nullptr;

  int i_utc = 0;  // 1: the source sends UTC, and the PC keeps the host's local time from it
  // 1: the service ends a call by itself after a while (it hangs up): after a good pass that is
  // a normal end of the call, not a lost line.
  int i_hangsup = 0;
  // The seconds from the connection after which the service ends the call by itself (0: none
  // known): the loop ends in time to report what it reached.
  int i_calllimit = 0;
};

// One call's instance of a service: its table and the state that the call's reading builds,
// made for the call and dropped with it, so calls share nothing.
class service {
 public:
  explicit service(const timesource& t);

  const timesource& table() const { return *t_; }

  callresult handshake();
  delayresult delay();
  delayresult redelay();  // i_known 0 when the table has no redelay
  dateresult date(sourcedate& sd);
  markerresult nextmarker(sample& s);
  void afterpass();

 private:
  const timesource* t_;
  std::unique_ptr<sourcestate> st_;
};

// The hang-up words of table t for the link's hang-up: a function that sends none when t has none.
int (*hangupwords(const timesource& t))();
