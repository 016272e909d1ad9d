// The history and the drift file in the state folder, as the redial record keeps its own.
#include "rate/ratestate.h"

#include <cmath>
#include <cstdio>
#include <functional>
#include <string>

#include "ground/statefile.h"
#include "ground/stateload.h"

namespace {

const char c_history[] = "rate.history";
const char c_drift[] = "drift";

// Reads c_file under its lock; a text that parse refuses is set aside. 1 read, 0 none.
int loadfile(const char* c_file, const char* c_what,
             const std::function<bool(const std::string&, std::string&)>& parse) {
  if (statelock(c_file) < 0) return 0;
  const int i_read = stateload(c_file, c_what, parse) ? 1 : 0;
  stateunlock(c_file);
  return i_read;
}

int savefile(const char* c_file, const std::string& text) {
  if (statelock(c_file) < 0) return -1;
  const int i_r = statewrite(c_file, text);
  stateunlock(c_file);
  return i_r;
}

}  // namespace

std::vector<ratecall> loadhistory() {
  std::vector<ratecall> calls;
  loadfile(c_history, "rate history", [&](const std::string& text, std::string& why) {
    return parsehistory(text, calls, why);
  });
  return calls;
}

int savehistory(const std::vector<ratecall>& calls) {
  const size_t u_from = calls.size() > u_historykeep ? calls.size() - u_historykeep : 0;
  std::vector<ratecall> kept(calls.begin() + static_cast<long>(u_from), calls.end());
  return savefile(c_history, formathistory(kept));
}

std::string formatdrift(const driftrecord& d) {
  char c_line[64];
  std::snprintf(c_line, sizeof c_line, "%.4f %.4f\n", d.d_ppm, d.d_bound);
  return c_line;
}

bool parsedrift(const std::string& text, driftrecord& d) {
  int i_end = 0;
  if (std::sscanf(text.c_str(), "%lf %lf\n%n", &d.d_ppm, &d.d_bound, &i_end) != 2) return false;
  return static_cast<size_t>(i_end) == text.size() && std::isfinite(d.d_ppm) &&
         std::isfinite(d.d_bound) && d.d_bound >= 0 && std::fabs(d.d_ppm) <= 500.0;
}

int loaddrift(driftrecord& d) {
  return loadfile(c_drift, "drift file", [&](const std::string& text, std::string& why) {
    why = "not a rate and its bound in ppm";
    return parsedrift(text, d);
  });
}

int savedrift(const driftrecord& d) { return savefile(c_drift, formatdrift(d)); }
