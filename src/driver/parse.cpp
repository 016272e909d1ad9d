// The settings of a run: the configuration file first, then the command line over it, then the
// checks that need both (a number unless direct, the service's speed and time zone). Every
// refusal comes before any port is opened.
#include "driver/parse.h"

#include <cctype>

#include "driver/configfile.h"
#include "driver/driver.h"
#include "driver/sources.h"
#include "ground/clocksvc.h"
#include "ground/console.h"
#include "ground/platformconf.h"
#include "ground/serialkit.h"

namespace {

// A single argument whose second character is "?" or "H" asks for help (/?, /h, -?, -h).
int helpword(const char* c_arg) {
  if (c_arg[0] == '\0') return 0;
  const int c_second = std::toupper(static_cast<unsigned char>(c_arg[1]));
  return c_second == '?' || c_second == 'H';
}

// The checks of the whole: "" or the refusal.
std::string settle(runsettings& s) {
  if (!s.i_direct && !s.i_numbergiven && !s.i_status) {
    return "no number has been specified: give a telephone number, or /D for a time unit wired "
           "to the port";
  }
  const timesource* src = findsource(s.c_service);
  if (src == nullptr) return std::string("unknown time service ") + s.c_service;
  if (!s.i_baudgiven) s.i_baud = src->i_defaultbaud;
  if (s.i_baud < src->i_minbaud) {
    return std::string("the ") + src->c_name + " service needs " + std::to_string(src->i_minbaud) +
           " baud or more: its code at lower speeds is another format";
  }
  // A source that sends UTC: the PC is read and set in UTC, its local time the host's zone's (0
  // with the file clock), so a zone of the command line is refused.
  if (src->i_utc) {
    if (s.i_zonegiven) {
      return std::string("the ") + src->c_name +
             " service sends UTC: the local time comes from the host's time zone, not /+ or /-";
    }
    s.i_pcutc = 1;
  }
  return "";
}

parseresult refused(const std::string& c_error) {
  parseresult p;
  p.what = parse_refused;
  p.i_code = 1;
  p.c_error = c_error;
  return p;
}

}  // namespace

parseresult parsesettings(int i_n, char** c_s) {
  parseresult p;
  if (i_n <= 1 || (i_n == 2 && helpword(c_s[1]))) {
    p.what = parse_help;
    p.i_code = i_n <= 1;
    return p;
  }
  // A first reading finds the file to read, and any usage error, before the file is read.
  cmdlineread r = readcommandline(p.s, i_n, c_s);
  if (r.what == parse_refused) return refused(r.c_error);
  if (r.what != parse_run) {
    p.what = r.what;
    return p;
  }
  runsettings s;
  const char* c_path = p.s.i_configgiven ? p.s.c_config : defaultconfigpath();
  if (c_path[0] != '\0') {
    if (std::string c_why = readconfigfile(s, c_path, p.s.i_configgiven); !c_why.empty()) {
      return refused(c_why);
    }
  }
  r = readcommandline(s, i_n, c_s);
  if (r.what == parse_refused) return refused(r.c_error);
  if (std::string c_why = settle(s); !c_why.empty()) return refused(c_why);
  p.s = s;
  p.what = r.i_check ? parse_check : parse_run;
  return p;
}

parsewhat parse(int i_n, char** c_s) {
  const parseresult p = parsesettings(i_n, c_s);
  switch (p.what) {
    case parse_refused:
      conerror("%s", p.c_error.c_str());
      _asiexit(p.i_code);
    case parse_version:
      printversion();
      _asiexit(0);
    case parse_help:
      if (p.s.i_verbose && conisterminal()) banner();
      helpscreen();
      if (i_n <= 1) conerror("a telephone number, or /D, is needed: the options are above");
      _asiexit(p.i_code);
    case parse_run:
    case parse_check:
      break;
  }
  installsettings(p.s);
  return p.what;
}
