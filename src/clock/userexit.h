// Esc in the phases that do not read keys themselves (the status check, the loop delay, the
// date, the first setting): looked for between them, so that it is acted on before the clock is
// set, never left for a later phase.
#pragma once
#include "ground/calllog.h"
#include "ground/console.h"
#include "ground/serialkit.h"

// 1 when Esc was typed since the last look; any other key is discarded.
inline int escwaiting() { return gfkbhit() && getkey() == c_esc; }

// The end that Esc makes before the clock is set: the call is given up (code 1), as in the
// modem's waits.
inline callresult userexit() {
  conprintf(" User Exit \n");
  return {callend::esc, 1};
}
