// A date paired with the marker that follows it, as the initial setting needs them.
#pragma once
#include "ground/calllog.h"
#include "timesource/timesource.h"

struct reading {
  sourcedate sd;
  sample m;
};

// Asks src for its date, then its next marker; again while the marker lies on a later day than
// the date (the source passed midnight between the two). goon with both, or the end: linegone,
// nodate (" Timed out getting information ") or notime (" Unable to get Time {n} ").
callresult readdated(service& src, reading& rd);
