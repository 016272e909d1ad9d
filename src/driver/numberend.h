// The end of a number that gives way to the next fallback number (/F): it must not pass unseen.
#pragma once
#include "ground/calllog.h"
#include "ground/callstate.h"

// Writes the number's line in the call log (its end word, its duration when it connected, no
// exit code), says on stderr which number failed and how, and writes out the transcript so far.
// c_next is the number tried next.
void numbergivenup(const callstate& cs, callresult r, int i_connected, const char* c_next);
