// The status check: "S" CR, answered by one character; "G" or "P" lets the call go on.
#include <cstring>

#include "ground/console.h"
#include "ground/settings.h"
#include "ground/showtext.h"
#include "link/dialogue.h"
#include "timesource/unit/unit.h"

namespace {

// How the asking ended.
enum class askresult { good, bad, gone };

// Asks for the status, once more after a 5000 ms pause when no reply came. good when the reply
// is "G" or "P"; gone when the read found the line gone, which is not asked again. c_st keeps
// the last character received (a blank when none came).
askresult askstatus(char* c_st) {
  for (int i_nstatustry = 0;;) {
    putout("S", 1);
    const int i_r = getstr(c_st, 1);
    if (i_r == getstr_gone) return askresult::gone;
    if (i_r == 1) {  // any reply ends the asking; only silence is repeated
      const int i_ok = strcmp(c_st, "G") == 0 || strcmp(c_st, "P") == 0;
      return i_ok ? askresult::good : askresult::bad;
    }
    i_nstatustry = i_nstatustry + 1;
    if (i_nstatustry == 2) return askresult::bad;
    delay(5000);
  }
}

}  // namespace

callresult statuscheck() {
  const settings& set = thesettings();
  char c_st[2] = " ";  // not reset between tries: a bare CR leaves the blank

  drain();  // input is discarded once, before the first try only (the connect's own rest)
  if (set.i_verbose) conprintf(" Checking Status ");
  const askresult r = askstatus(c_st);
  if (r == askresult::good) {
    if (set.i_verbose) conprintf(" Got Status .. OK               \n");
    return goon;
  }
  if (r == askresult::gone) return {callend::linegone, 1};
  if (set.i_verbose) {
    conprintf(" No Status Reply from Time Unit : Terminating\n");
    char c_shown[8];
    conprintf(" Status is {%s} \n", showtext(c_shown, sizeof c_shown, c_st));
  }
  return {callend::nostatus, 1};
}
