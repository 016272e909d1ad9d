// A number given up for the next: its own line in the call log and one line on stderr, so that a
// broken first number shows also when a fallback number then makes a good call.
#include "driver/numberend.h"

#include <cmath>

#include "clock/measuring.h"
#include "driver/ending.h"
#include "ground/console.h"
#include "ground/settings.h"
#include "ground/transcript.h"

void numbergivenup(const callstate& cs, callresult r, int i_connected, const char* c_next) {
  const char* c_number = numberofcall(cs);
  if (i_connected) {
    logcall(cs, r, callduration(cs), callerror(cs), 0);
  } else {
    logcall(cs, r, -1.0f, NAN, 0);
  }
  conerror("number %s failed: %s (%s); trying the next number, %s", c_number, endreason(r.how),
           endword(r.how), c_next);
  transcriptflush();
}
