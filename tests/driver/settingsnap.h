// The program's settings after a command line (and a configuration file) were read, as one
// comparable value, and a runner that reads them in the simulated world.
#pragma once
#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

#include "ground/settings.h"
#include "world.h"

namespace support {

struct snapshot {
  std::string number = "0123";
  std::string prefix = "ATV1E0Q0DT";
  int port = 0, hwirq = 0, specialirq = 0, verbose = 1, biostime = 0, dontwait = 0, direct = 0;
  int timeout = 50;
  double tolerance = 0.5;
  int32_t advancesecs = 0;
  uint16_t beforemidnight = 15;
  double markeradvance = 0.0;
  int measureonly = 0, ntpfeed = 0;
  std::string ntptarget;
  std::string service = "unit";
  int baud = 300;
  std::vector<std::string> fallbacks;
  std::string device;  // the device named for the port ("": its usual one)
  int redialgap = 30, redialmaxfail = 4, redialhold = 7200, redialmaxcalls = 10,
      redialwindow = 1800;
  bool operator==(const snapshot&) const = default;
};

inline void PrintTo(const snapshot& s, std::ostream* os) {
  *os << "{number=" << s.number << " prefix=" << s.prefix << " port=" << s.port
      << " hwirq=" << s.hwirq << " specialirq=" << s.specialirq << " verbose=" << s.verbose
      << " biostime=" << s.biostime << " dontwait=" << s.dontwait << " direct=" << s.direct
      << " timeout=" << s.timeout << " tolerance=" << s.tolerance
      << " advancesecs=" << s.advancesecs << " beforemidnight=" << s.beforemidnight
      << " markeradvance=" << s.markeradvance << " measureonly=" << s.measureonly
      << " ntpfeed=" << s.ntpfeed << " ntptarget=" << s.ntptarget << " service=" << s.service
      << " baud=" << s.baud << " fallbacks=";
  for (const std::string& f : s.fallbacks) *os << f << ",";
  *os << " device=" << s.device << " redial=" << s.redialgap << "/" << s.redialmaxfail << "/"
      << s.redialhold << "/" << s.redialmaxcalls << "/" << s.redialwindow << "}";
}

inline snapshot takesnapshot() {
  const settings& set = thesettings();
  snapshot s;
  s.number = set.c_number;
  s.prefix = set.c_prefix;
  s.port = set.i_port;
  s.hwirq = set.i_hwirq;
  s.specialirq = set.i_specialirq;
  s.verbose = set.i_verbose;
  s.biostime = set.i_biostime;
  s.dontwait = set.i_dontwait;
  s.direct = set.i_direct;
  s.timeout = set.i_timeout;
  s.tolerance = set.d_tolerance;
  s.advancesecs = set.l_advancesecs;
  s.beforemidnight = set.u_beforemidnight;
  s.markeradvance = set.d_markeradvance;
  s.measureonly = set.i_measureonly;
  s.ntpfeed = set.i_ntpfeed;
  s.ntptarget = set.c_ntptarget;
  s.service = set.c_service;
  s.baud = set.i_baud;
  for (int i = 0; i < set.i_nfallbacks; ++i) s.fallbacks.push_back(set.c_fallback[i]);
  s.redialgap = set.i_redialgap;
  s.redialmaxfail = set.i_redialmaxfail;
  s.redialhold = set.i_redialhold;
  s.redialmaxcalls = set.i_redialmaxcalls;
  s.redialwindow = set.i_redialwindow;
  return s;
}

// The settings that these arguments (after the program's name) give, read in world o; the
// record's exit code stays -1 when they were accepted.
inline snapshot settingsof(const sim::options& o, const std::vector<std::string>& args,
                           sim::record& r) {
  std::vector<std::string> all{"zavtime"};
  all.insert(all.end(), args.begin(), args.end());
  snapshot got;
  r = sim::runfn(
      o, [&] { got = takesnapshot(); }, all);
  got.device = r.device;
  return got;
}

// The arguments as a trace shows them.
inline std::string shownargs(const std::vector<std::string>& args) {
  std::string line;
  for (const std::string& a : args) line += "[" + a + "] ";
  return line;
}

}  // namespace support
