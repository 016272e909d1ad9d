// The convergence loop: one sample a pass, read from the call's service and handed to the
// consumer, which steers and writes the clock or measures it; the loop watches the time-out,
// Esc and the line, and the consumer makes each end.
#include "clock/consumer.h"
#include "clock/setting.h"
#include "clock/zoneview.h"
#include "ground/clocksvc.h"
#include "ground/console.h"
#include "ground/serialkit.h"
#include "ground/settings.h"
#include "link/dialogue.h"

namespace {

// 1 when Esc was pressed; any other key is discarded.
int escpressed() { return gfkbhit() && getkey() == c_esc; }

// Esc in the loop: the end that the consumer makes of it.
callresult escend(callstate& cs, const consumer& use) {
  conprintf(" User Exit \n");
  return use.escend(cs);
}

// One pass: a sample from src, handed to the consumer when it is good. goon while the loop
// goes on.
callresult looppass(callstate& cs, service& src, const consumer& use) {
  sample s;
  const markerresult e_r = src.nextmarker(s);
  s.d_linedelay = cs.d_linedelay;
  if (e_r == markerresult::gone) {
    // a service that hangs up by itself may have ended the call as it does
    if (src.table().i_hangsup) return use.hungupend(cs);
    return {callend::linegone, 1};
  }
  if (e_r != markerresult::good) return goon;  // no marker this pass: the next one tries again
  notezonechange(src.table().i_utc, cs.l_zone);
  return use.pass(cs, s);
}

}  // namespace

callresult convergenceloop(callstate& cs, service& src, const consumer& use) {
  const settings& set = thesettings();
  cs.i_calllimit = src.table().i_calllimit;
  if (set.i_verbose) {
    conprintf("\n Entering loop to converge to accuracy of %5.3fs. : ", set.d_tolerance);
    conprintf(" Press Esc to Terminate \n");
  }
  if (escpressed()) return escend(cs, use);  // typed during the first setting
  flush();
  const int64_t t_entry = monotonicns();
  for (;;) {
    if (use.timedout(cs, t_entry)) {
      if (set.i_verbose) conprintf(" Main Loop Timed Out\n ");
      return use.timeoutend(cs);
    }
    if (callresult r = looppass(cs, src, use); r.ends()) return r;
    src.afterpass();
    if (escpressed()) return escend(cs, use);
  }
}
