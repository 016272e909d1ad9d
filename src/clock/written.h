// The result of a clock room's writes of the PC clock, for the phase that made them.
#pragma once
#include "ground/calllog.h"

// After the writes of one clock change, with the stretch open again: a write that failed
// (i_result < 0; the platform has said why on stderr) ends the call with clockfail, code 1.
inline callresult written(int i_result) {
  return i_result < 0 ? callresult{callend::clockfail, 1} : goon;
}
