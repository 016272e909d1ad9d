// The measuring runs (/Q, /N): the passes' errors kept, their median and spread, the feed's
// samples, and the end of the call with its verdict on the median.
#include "clock/measuring.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "clock/localtime.h"
#include "clock/measurer.h"
#include "clock/passerror.h"
#include "ground/calllog.h"
#include "ground/clockconst.h"
#include "ground/console.h"
#include "ground/datespp.h"
#include "ground/duration.h"
#include "ground/ntpfeed.h"
#include "ground/settings.h"
#include "ground/transcript.h"

int preparemeasuring() {
  const settings& set = thesettings();
  if (!set.i_measureonly) return 0;
  clockreadonly();
  return set.i_ntpfeed && ntpopen(set.c_ntptarget) < 0 ? -1 : 0;
}

double fullerror(const dosdate& s_dpc, const dosdate& s_d, double d_err) {
  return d_err + static_cast<double>(ul_secsperday) * daysbetween(s_dpc, s_d);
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
  if (thesettings().i_measureonly && !cs.d_passerrors.empty()) return passmedian(cs);
  return cs.d_lasterror;
}

namespace {

// A feed is no verdict: it ends 0 when the daemon got samples, 1 when it got none.
callresult feedend(const callstate& cs, callend e_how) {
  conprintf(" %d of %d samples reached the NTP daemon \n", cs.i_samplesposted, cs.i_samplestried);
  if (cs.i_samplesposted == 0) return {callend::nofeed, 1};
  return {e_how, 0};
}

// The median, the spread and whether the median is within the settings' d_tolerance; code 0
// (within), 2 (beyond) or 1 (no good pass). i_esc: 1 when Esc ended it.
callresult verdict(const callstate& cs, int i_esc) {
  const int i_n = static_cast<int>(cs.d_passerrors.size());
  if (i_n == 0) return {i_esc ? callend::esc : callend::nopass, 1};
  const double d_median = passmedian(cs);
  conprintf(" Median of %d passes: PC is %s by %8.4f secs., spread %7.4f secs. \n", i_n,
            d_median < 0 ? "slow" : "fast", fabs(d_median), passspread(cs));
  const int i_within = fabs(d_median) <= thesettings().d_tolerance;
  conprintf(" %s the required accuracy of %5.3fs. \n", i_within ? "Within" : "Beyond",
            thesettings().d_tolerance);
  const callend e_how = i_esc ? callend::esc : i_within ? callend::measured : callend::beyond;
  return {e_how, i_within ? 0 : 2};
}

// A feed's end: the feed closed, the verdict said, and the samples that reached the daemon.
callresult endfeed(callstate& cs, int i_esc) {
  ntpclose();
  const callresult r = verdict(cs, i_esc);
  if (cs.d_passerrors.empty()) return r;
  return feedend(cs, r.how);
}

// One good pass's error, seconds (positive: PC fast), the PC date's whole days included: kept,
// said and noted; nothing is written.
double keeppass(callstate& cs, const sample& s) {
  int i_carry = 0;
  cs.ul_localtime = loctime(s.ul_second, i_carry);
  cs.d_retardreqd = passerror(s, cs.ul_localtime) / gd_tickspersec;
  cs.i_loopcount = cs.i_loopcount + 1;
  const double d_errsecs = cs.d_retardreqd + cs.d_dayerror;
  transcript_note("pass %d: PC error %+.4f s (measured only)", cs.i_loopcount, d_errsecs);
  sayerror(d_errsecs);
  cs.d_passerrors.push_back(d_errsecs);
  return d_errsecs;
}

}  // namespace

// The PC's own midnight is waited out, not moved away from.
callresult measurepcmidnight(callstate&, pcmidnightstep& e_step) {
  e_step = pcmidnightstep::waitout;
  return goon;
}

// A measurement only says that the dates differ.
callresult measurenewdate(const dosdate&, const dosdate& s_shownpc, const dosdate& s_shown) {
  conprintf(" PC Date is [%02u-%02u-%04u], not [%02u-%02u-%04u] (not set) \n",
            unsigned{s_shownpc.day}, unsigned{s_shownpc.month}, unsigned{s_shownpc.year},
            unsigned{s_shown.day}, unsigned{s_shown.month}, unsigned{s_shown.year});
  return goon;
}

// Nothing is set: the whole days of the PC date's error are kept for the passes that measure.
callresult measurefirst(callstate& cs, const firstreading&) {
  cs.d_dayerror = ul_secsperday * round(cs.d_initialerror / ul_secsperday);
  return goon;
}

// A measurement always ends: its time-out runs from the loop's entry.
int measuretimedout(const callstate&, int64_t t_entry) {
  return secondssince(t_entry) > thesettings().i_timeout;
}

// /Q has its measurement after i_measurepasses good passes.
callresult measurepass(callstate& cs, const sample& s) {
  keeppass(cs, s);
  if (static_cast<int>(cs.d_passerrors.size()) >= i_measurepasses) return verdict(cs, 0);
  return goon;
}

callresult measuretimeoutend(callstate& cs) { return verdict(cs, 0); }
callresult measureescend(callstate& cs) { return verdict(cs, 1); }

// A service that hung up after good passes ends the measurement with them.
callresult measurehungupend(callstate& cs) {
  if (cs.d_passerrors.empty()) return {callend::linegone, 1};
  return verdict(cs, 0);
}

// /N posts every pass as a sample of the marker's arrival, until the time-out: the arrival in
// the host's system time, and the true time then: the host's own error is the PC's less how far
// the PC reads ahead of the host (a file clock's offset).
callresult feedpass(callstate& cs, const sample& s) {
  const double d_errsecs = keeppass(cs, s);
  const int64_t l_systemns = systemtimeat(ticksatmono(s.l_arrivalns));
  cs.i_samplestried++;
  if (ntppost(l_systemns, l_systemns - std::llround((d_errsecs - pcahead()) * 1e9)) == 0) {
    cs.i_samplesposted++;
  }
  return goon;
}

callresult feedtimeoutend(callstate& cs) { return endfeed(cs, 0); }
callresult feedescend(callstate& cs) { return endfeed(cs, 1); }

callresult feedhungupend(callstate& cs) {
  if (cs.d_passerrors.empty()) return {callend::linegone, 1};
  return endfeed(cs, 0);
}
