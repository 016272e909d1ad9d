// The measuring runs (/Q, /N): the passes' errors kept, their median and spread, the feed's
// samples, and the end of the call with its verdict on the median.
#include "clock/measuring.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "ground/calllog.h"
#include "ground/console.h"
#include "ground/datespp.h"
#include "ground/ntpfeed.h"
#include "ground/settings.h"

int preparemeasuring() {
  if (!gi_measureonly) return 0;
  clockreadonly();
  return gi_ntpfeed && ntpopen(gc_ntptarget) < 0 ? -1 : 0;
}

double fullerror(const dosdate& s_dpc, const dosdate& s_d, double d_err) {
  return d_err + static_cast<double>(ul_secsperday) * daysbetween(s_dpc, s_d);
}

int measurepass(callstate& cs, double d_ticktime, double d_errsecs) {
  cs.d_passerrors.push_back(d_errsecs);
  if (gi_ntpfeed) {
    // the marker's arrival in the host's system time, and the true time then: the host's own
    // error is the PC's less how far the PC reads ahead of the host (a file clock's offset)
    const int64_t l_systemns = systemtimeat(d_ticktime);
    cs.i_samplestried++;
    if (ntppost(l_systemns, l_systemns - std::llround((d_errsecs - pcahead()) * 1e9)) == 0) {
      cs.i_samplesposted++;
    }
    return 0;
  }
  return static_cast<int>(cs.d_passerrors.size()) >= i_measurepasses;
}

double passmedian(const callstate& cs) {
  std::vector<double> v = cs.d_passerrors;
  if (v.empty()) return 0.0;
  std::sort(v.begin(), v.end());
  const size_t u_n = v.size();
  return u_n % 2 == 1 ? v[u_n / 2] : (v[u_n / 2 - 1] + v[u_n / 2]) / 2.0;
}

double passspread(const callstate& cs) {
  const std::vector<double>& v = cs.d_passerrors;
  if (v.empty()) return 0.0;
  const auto [lo, hi] = std::minmax_element(v.begin(), v.end());
  return *hi - *lo;
}

double callerror(const callstate& cs) {
  // a measurement's error is the median of its passes
  if (gi_measureonly && !cs.d_passerrors.empty()) return passmedian(cs);
  return cs.d_lasterror;
}

namespace {

// A feed is no verdict: it ends 0 when the daemon got samples, 1 when it got none.
callresult feedend(const callstate& cs, callend e_how) {
  conprintf(" %d of %d samples reached the NTP daemon \n", cs.i_samplesposted, cs.i_samplestried);
  if (cs.i_samplesposted == 0) return {callend::nofeed, 1};
  return {e_how, 0};
}

}  // namespace

callresult endmeasurement(callstate& cs, int i_esc) {
  if (gi_ntpfeed) ntpclose();
  const int i_n = static_cast<int>(cs.d_passerrors.size());
  if (i_n == 0) return {i_esc ? callend::esc : callend::nopass, 1};
  const double d_median = passmedian(cs);
  conprintf(" Median of %d passes: PC is %s by %8.4f secs., spread %7.4f secs. \n", i_n,
            d_median < 0 ? "slow" : "fast", fabs(d_median), passspread(cs));
  const int i_within = fabs(d_median) <= gd_tolerance;
  conprintf(" %s the required accuracy of %5.3fs. \n", i_within ? "Within" : "Beyond",
            gd_tolerance);
  const callend e_how = i_esc ? callend::esc : i_within ? callend::measured : callend::beyond;
  if (gi_ntpfeed) return feedend(cs, e_how);
  return {e_how, i_within ? 0 : 2};
}
