// Pairing a source's date with its next marker.
#include "timesource/reading.h"

#include "ground/clockconst.h"
#include "ground/console.h"
#include "link/dialogue.h"

namespace {

// 1 when more seconds passed since the date request than the marker's time of day counts: the
// source passed midnight after its date was read.
int dateisold(const reading& rd) {
  const double d_asked = rd.sd.ul_askedat;
  double d_tickdiff;
  if (d_asked < rd.m.d_ticktime) {
    d_tickdiff = rd.m.d_ticktime - d_asked;
  } else {  // the PC's counter passed its midnight in between
    d_tickdiff = rd.m.d_ticktime + ul_ticksperday - d_asked;
  }
  return d_tickdiff / gd_tickspersec > rd.m.ul_second;
}

}  // namespace

callresult readdated(service& src, reading& rd) {
  for (;;) {
    if (src.date(rd.sd) == dateresult::none) {
      if (linegone()) return {callend::linegone, 1};
      conprintf(" Timed out getting information \n");
      return {callend::nodate, 1};
    }
    const markerresult r = src.nextmarker(rd.m);
    if (r != markerresult::good) {
      if (linegone()) return {callend::linegone, 1};
      conprintf(" Unable to get Time {%1d} \n", static_cast<int>(r));
      return {callend::notime, 1};
    }
    if (!dateisold(rd)) return goon;
  }
}
