// The readers of the options' values. A value is taken whole or refused: a program that dials a
// paid call and sets the clock does not guess what a malformed value meant.
#include "driver/optvalues.h"

#include <cctype>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>

#include "driver/sources.h"
#include "ground/ntpfeed.h"
#include "ground/zoneadvance.h"

namespace {

constexpr long l_maxbeforemidnight = 43199;  // /W of half a day or more never ends
constexpr long l_maxmarkeradvance = 2000;    // /M, milliseconds either way
// No interrupt controller has a line above this; a larger /I value is refused as this one is
// (and its vector, the line plus 8, cannot overflow).
constexpr long l_maxirq = 255;

const std::string ok;

// 1 when all of s (after leading blanks) is one decimal number, with l_out its value clamped to
// the range of an int.
int readwhole(const char* s, long& l_out) {
  char* end = nullptr;
  errno = 0;
  const long l_v = std::strtol(s, &end, 10);
  if (end == s || *end != '\0') return 0;
  l_out = l_v > INT_MAX ? INT_MAX : l_v < INT_MIN ? INT_MIN : l_v;
  return 1;
}

// A whole number from l_min to l_max into i_out, or the reason.
std::string readrange(const char* c_value, long l_min, long l_max, int& i_out,
                      const std::string& c_what) {
  long l_v = 0;
  if (!readwhole(c_value, l_v) || l_v < l_min || l_v > l_max) return "must be " + c_what;
  i_out = static_cast<int>(l_v);
  return ok;
}

// The code of the first character of c_text that reaches the modem as a control character, or
// -1. Characters go out cut to 7 bits, so 141 arrives as 13 (CR) just as 13 does: either would
// end the dial command early and make the rest a second command.
int controlchar(const char* c_text) {
  for (const char* c = c_text; *c; c++) {
    const int i_sent = static_cast<unsigned char>(*c) & 0x7F;
    if (i_sent < 32 || i_sent == 127) return static_cast<unsigned char>(*c);
  }
  return -1;
}

// Copies c_text into a buffer of u_size, or says why it does not fit or holds a control
// character.
std::string copytext(char* c_to, size_t u_size, const char* c_text) {
  const size_t u_len = std::strlen(c_text);
  if (u_len >= u_size) {
    return "too long (" + std::to_string(u_len) + " characters, at most " +
           std::to_string(u_size - 1) + ")";
  }
  if (int i_c = controlchar(c_text); i_c >= 0) {
    return "holds a control character (code " + std::to_string(i_c) + ")";
  }
  std::memcpy(c_to, c_text, u_len + 1);
  return ok;
}

std::string copypath(char* c_to, const char* c_path) {
  if (c_path[0] == '\0') return "must be a path, not empty";
  return copytext(c_to, i_maxpath, c_path);
}

std::string setflag(int& i_flag, const char* c_value, int i_on) {
  if (c_value == nullptr) {
    i_flag = i_on;
    return ok;
  }
  for (const char* c_yes : {"yes", "true", "on", "1"}) {
    if (std::strcmp(c_value, c_yes) == 0) {
      i_flag = i_on;
      return ok;
    }
  }
  for (const char* c_no : {"no", "false", "off", "0"}) {
    if (std::strcmp(c_value, c_no) == 0) {
      i_flag = !i_on;
      return ok;
    }
  }
  return "must be yes or no";
}

// Hours, or hours:minutes, each part digits only, the minutes below 60; i_sign +1 or -1.
std::string readadvance(runsettings& s, const char* c_value, int i_sign) {
  const char* c_colon = std::strchr(c_value, ':');
  const char* c_end = c_value + std::strlen(c_value);
  const size_t u_hours = std::strspn(c_value, "0123456789");
  const int i_formed =
      u_hours > 0 && (c_colon ? c_value + u_hours == c_colon && c_colon[1] != '\0' &&
                                    std::strspn(c_colon + 1, "0123456789") ==
                                        static_cast<size_t>(c_end - c_colon - 1)
                              : c_value + u_hours == c_end);
  if (!i_formed) return "must be hours or hours:minutes (e.g. 2 or 1:30)";
  int32_t l_secs = 0;
  uint32_t u_hoursread = 0;
  switch (readzoneadvance(c_value, i_sign, l_secs, u_hoursread)) {
    case zone_parttoolong:
      return "has a part longer than " + std::to_string(u_maxzonepart) + " characters";
    case zone_toolarge:
      return "time advance too large (" + std::to_string(u_hoursread) + " hours; less than 20)";
    case zone_ok:
      break;
  }
  if (c_colon && readzonepart(c_colon + 1, std::strlen(c_colon + 1)) >= 60) {
    return "minutes must be below 60";
  }
  s.l_advancesecs = l_secs;
  s.i_zonegiven = 1;
  return ok;
}

}  // namespace

std::string shownvalue(const std::string& c_text) {
  std::string c_out;
  for (const char c : c_text) {
    const unsigned char u_c = static_cast<unsigned char>(c);
    if ((u_c & 0x7F) >= 32 && (u_c & 0x7F) != 127) {
      c_out += c;
      continue;
    }
    static const char c_hex[] = "0123456789ABCDEF";  // as far-end text is shown
    c_out += std::string("\\x") + c_hex[u_c >> 4] + c_hex[u_c & 15];
  }
  return c_out;
}

std::string setshort(runsettings& s, const char* c_value) {
  return setflag(s.i_verbose, c_value, 0);
}
std::string setbios(runsettings& s, const char* c_value) {
  return setflag(s.i_biostime, c_value, 1);
}
std::string setdirect(runsettings& s, const char* c_value) {
  return setflag(s.i_direct, c_value, 1);
}
std::string setabort(runsettings& s, const char* c_value) {
  return setflag(s.i_dontwait, c_value, 1);
}
std::string setmeasure(runsettings& s, const char* c_value) {
  return setflag(s.i_measureonly, c_value, 1);
}

std::string setprefix(runsettings& s, const char* c_value) {
  return copytext(s.c_prefix, sizeof s.c_prefix, c_value);
}

std::string setnumber(runsettings& s, const char* c_value) {
  if (c_value[0] == '-') return "a telephone number never begins with \"-\"";
  if (c_value[0] == '\0') return "must be a telephone number, not empty";
  std::string r = copytext(s.c_number, sizeof s.c_number, c_value);
  if (r.empty()) s.i_numbergiven = 1;
  return r;
}

// Fallback numbers of one source (the file, or the command line) replace those of the one
// before: the caller empties the list when a new source begins.
std::string setfallback(runsettings& s, const char* c_value) {
  if (c_value[0] == '\0') return "must be a telephone number, not empty";
  if (c_value[0] == '-') return "a telephone number never begins with \"-\"";
  if (s.i_nfallbacks == i_maxfallbacks) {
    return "too many fallback numbers (at most " + std::to_string(i_maxfallbacks) + ")";
  }
  std::string r = copytext(s.c_fallback[s.i_nfallbacks], sizeof s.c_fallback[0], c_value);
  if (r.empty()) s.i_nfallbacks++;
  return r;
}

std::string setport(runsettings& s, const char* c_value) {
  if (std::strchr(c_value, '/') != nullptr) return setdevice(s, c_value);
  if (c_value[0] < '1' || c_value[0] > '4' || c_value[1] != '\0') {
    return "must be a port 1 to 4 (COM1 to COM4) or a device's path";
  }
  s.i_port = c_value[0] - '1';
  s.c_device[0] = '\0';
  return ok;
}

std::string setdevice(runsettings& s, const char* c_value) {
  if (std::strchr(c_value, '/') == nullptr) return "must be a device's path, e.g. /dev/ttyS0";
  return copypath(s.c_device, c_value);
}

std::string setservice(runsettings& s, const char* c_value) {
  if (std::strlen(c_value) >= sizeof s.c_service || findsource(c_value) == nullptr) {
    return std::string("must be a known time service: ") + sourcenames();
  }
  std::strcpy(s.c_service, c_value);
  return ok;
}

// A single digit names a shared-memory unit, which both daemons number 0 to 3; a socket's path
// holds a "/". Any other value (another number, a bare name) is refused.
std::string setfeed(runsettings& s, const char* c_value) {
  const size_t u_len = std::strlen(c_value);
  const int i_unit = ntpshmunit(c_value);
  if (i_unit == ntp_badunit) return "must be a shared-memory unit 0 to 3";
  if (u_len >= sizeof s.c_ntptarget) {
    return "too long (" + std::to_string(u_len) + " characters, at most " +
           std::to_string(sizeof s.c_ntptarget - 1) + ")";
  }
  if (i_unit == ntp_socket && std::strchr(c_value, '/') == nullptr) {
    return "must be a shared-memory unit 0 to 3 or a socket's path with a /";
  }
  std::memcpy(s.c_ntptarget, c_value, u_len + 1);
  s.i_ntpfeed = 1;
  s.i_measureonly = 1;
  return ok;
}

std::string setlog(runsettings& s, const char* c_value) { return copypath(s.c_logpath, c_value); }
std::string setstate(runsettings& s, const char* c_value) {
  return copypath(s.c_statedir, c_value);
}

std::string setirq(runsettings& s, const char* c_value) {
  long l_v = 0;
  if (!readwhole(c_value, l_v)) return "must be a whole number (the interrupt line, at most 7)";
  s.i_hwirq = static_cast<int>(l_v < l_maxirq ? l_v : l_maxirq);
  s.i_specialirq = 1;
  return ok;
}

std::string settimeout(runsettings& s, const char* c_value) {
  return readrange(c_value, 0, INT_MAX, s.i_timeout, "a whole number of seconds, 0 or more");
}

std::string setaccuracy(runsettings& s, const char* c_value) {
  int i_ms = 0;
  std::string r = readrange(c_value, 0, INT_MAX, i_ms, "a whole number of milliseconds, 0 or more");
  if (r.empty()) s.d_tolerance = static_cast<double>(i_ms) / 1000.0;
  return r;
}

std::string setstatus(runsettings& s, const char* c_value) {
  return setflag(s.i_status, c_value, 1);
}

std::string setwhendue(runsettings& s, const char* c_value) {
  int i_ms = 0;
  std::string r = readrange(c_value, 1, INT_MAX, i_ms, "a whole number of milliseconds, 1 or more");
  if (r.empty()) s.d_duetarget = static_cast<double>(i_ms) / 1000.0;
  return r;
}

std::string setbeforemidnight(runsettings& s, const char* c_value) {
  int i_secs = 0;
  std::string r = readrange(c_value, 0, l_maxbeforemidnight, i_secs, "0 to 43199 seconds");
  if (r.empty()) s.u_beforemidnight = static_cast<uint16_t>(i_secs);
  return r;
}

std::string setmarker(runsettings& s, const char* c_value) {
  int i_ms = 0;
  std::string r = readrange(c_value, -l_maxmarkeradvance, l_maxmarkeradvance, i_ms,
                            "a whole number of milliseconds, -2000 to 2000");
  if (r.empty()) s.d_markeradvance = static_cast<double>(i_ms) / 1000.0;
  return r;
}

std::string setspeed(runsettings& s, const char* c_value) {
  long l_v = 0;
  if (!readwhole(c_value, l_v) ||
      (l_v != 300 && l_v != 1200 && l_v != 2400 && l_v != 4800 && l_v != 9600)) {
    return "must be 300, 1200, 2400, 4800 or 9600 baud";
  }
  s.i_baud = static_cast<int>(l_v);
  s.i_baudgiven = 1;
  return ok;
}

std::string setzoneahead(runsettings& s, const char* c_value) { return readadvance(s, c_value, 1); }
std::string setzonebehind(runsettings& s, const char* c_value) {
  return readadvance(s, c_value, -1);
}

std::string setzone(runsettings& s, const char* c_value) {
  if (c_value[0] == '+') return readadvance(s, c_value + 1, 1);
  if (c_value[0] == '-') return readadvance(s, c_value + 1, -1);
  return "must begin with + or - (e.g. +2 or -1:30)";
}

std::string setredialgap(runsettings& s, const char* c_value) {
  return readrange(c_value, 0, INT_MAX, s.i_redialgap, "a whole number of seconds, 0 or more");
}
std::string setredialmaxfail(runsettings& s, const char* c_value) {
  return readrange(c_value, 1, INT_MAX, s.i_redialmaxfail, "a whole number, 1 or more");
}
std::string setredialhold(runsettings& s, const char* c_value) {
  return readrange(c_value, 0, INT_MAX, s.i_redialhold, "a whole number of seconds, 0 or more");
}
std::string setredialmaxcalls(runsettings& s, const char* c_value) {
  return readrange(c_value, 1, INT_MAX, s.i_redialmaxcalls, "a whole number, 1 or more");
}
std::string setredialwindow(runsettings& s, const char* c_value) {
  return readrange(c_value, 1, INT_MAX, s.i_redialwindow, "a whole number of seconds, 1 or more");
}
