// The status check: "S" CR, answered by one character; "G" or "P" lets the call go on.
#include <cstring>

#include "ground/console.h"
#include "ground/settings.h"
#include "ground/showtext.h"
#include "link/dialogue.h"
#include "timesource/unit/unit.h"

namespace {

// Asks for the status, once more after a 5000 ms pause when no reply came. 1 when the reply
// is "G" or "P". c_st keeps the last character received (a blank when none came). A line that
// is gone is not asked again.
int askstatus(char* c_st) {
  int i_nstatustry = 0;
  int i_status = 0;
  for (;;) {
    putout("S", 1);
    if (getstr(c_st, 1) == 1) {
      if (strcmp(c_st, "G") == 0 || strcmp(c_st, "P") == 0) i_status = 1;
      break;  // any reply ends the asking; only silence is repeated
    }
    i_nstatustry = i_nstatustry + 1;
    if (i_nstatustry == 2 || linegone()) break;
    delay(5000);
  }
  return i_status;
}

}  // namespace

callresult statuscheck() {
  const settings& set = thesettings();
  char c_st[2] = " ";  // not reset between tries: a bare CR leaves the blank

  flush();  // input is discarded once, before the first try only
  if (set.i_verbose) conprintf(" Checking Status ");
  if (askstatus(c_st) == 1) {
    if (set.i_verbose) conprintf(" Got Status .. OK               \n");
    return goon;
  }
  if (linegone()) return {callend::linegone, 1};
  if (set.i_verbose) {
    conprintf(" No Status Reply from Time Unit : Terminating\n");
    char c_shown[8];
    conprintf(" Status is {%s} \n", showtext(c_shown, sizeof c_shown, c_st));
  }
  return {callend::nostatus, 1};
}
