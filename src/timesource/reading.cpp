// Pairing a source's date with its next marker.
#include "timesource/reading.h"

#include "ground/clockconst.h"
#include "ground/console.h"

namespace {

// 1 when as many seconds passed since the date request as the marker's time of day counts, or
// more: the source may have passed midnight after its date was read (a date asked at the
// marker's own instant of second 0 is taken again, as the PC's whole tick of the request did).
int dateisold(const reading& rd) {
  return static_cast<double>(rd.m.l_arrivalns - rd.sd.l_askedns) * 1e-9 >= rd.m.ul_second;
}

}  // namespace

callresult readdated(service& src, reading& rd) {
  for (;;) {
    const dateresult e_d = src.date(rd.sd);
    if (e_d == dateresult::gone) return {callend::linegone, 1};
    if (e_d == dateresult::none) {
      conprintf(" Timed out getting information \n");
      return {callend::nodate, 1};
    }
    const markerresult r = src.nextmarker(rd.m);
    if (r == markerresult::gone) return {callend::linegone, 1};
    if (r != markerresult::good) {
      conprintf(" Unable to get Time {%1d} \n", shownresult(r));
      return {callend::notime, 1};
    }
    if (!dateisold(rd)) return goon;
  }
}
