// The command line: options introduced by "/" with a case-insensitive letter, and the telephone
// number. Malformed numbers fall back silently; out-of-range values and texts that would not fit
// end the program at once, before any port is opened.
#include "driver/parse.h"

#include <cctype>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>

#include "driver/sources.h"
#include "ground/clocksvc.h"
#include "ground/console.h"
#include "ground/ntpfeed.h"
#include "ground/serialkit.h"
#include "ground/settings.h"
#include "ground/zoneadvance.h"

namespace {

constexpr size_t u_maxtext = sizeof(gc_number) - 1;  // 31 characters of prefix or number
constexpr long l_maxbeforemidnight = 43199;          // /W of half a day or more never ends
constexpr long l_maxmarkeradvance = 2000;            // /M, milliseconds either way
// No interrupt controller has a line above this; a larger /I value is refused as this one is
// (and its vector, the line plus 8, cannot overflow).
constexpr long l_maxirq = 255;

// How an option's value text began.
enum numread { num_empty, num_none, num_given };

// Reads a signed decimal number at the start of s (leading blanks skipped; it ends at the first
// character that cannot belong to it). Values beyond the range of an int are clamped to it.
numread readnum(const char* s, long& l_out) {
  if (*s == '\0') return num_empty;
  char* end = nullptr;
  errno = 0;
  long l_v = std::strtol(s, &end, 10);
  if (end == s) return num_none;
  if (l_v > INT_MAX) l_v = INT_MAX;
  if (l_v < INT_MIN) l_v = INT_MIN;
  l_out = l_v;
  return num_given;
}

// The options added beyond the first ones take whole decimal numbers only: 1 when all of s (after
// leading blanks) is one, with l_out its value; "33.9", "1e3" and "0x10" are none.
int readwhole(const char* s, long& l_out) {
  char* end = nullptr;
  if (readnum(s, l_out) != num_given) return 0;
  std::strtol(s, &end, 10);
  return *end == '\0';
}

// /T and /E: a number of zero or more, or a value without a number (the default); a negative or
// empty value ends the program.
void refusenegative(const char* c_what, const char* c_value) {
  conprintf(" %s must be a number of 0 or more, not [%s] - Terminating \n", c_what, c_value);
  _asiexit(1);
}

// /+ and /-: hours, or hours:minutes; i_sign is +1 or -1.
int i_zonegiven = 0;
void readadvance(const char* c_value, int i_sign) {
  i_zonegiven = 1;
  int32_t l_secs = 0;
  uint32_t u_hours = 0;
  switch (readzoneadvance(c_value, i_sign, l_secs, u_hours)) {
    case zone_parttoolong:
      conprintf(" Time zone offset [%s] has a part longer than %u characters - Terminating \n",
                c_value, static_cast<unsigned>(u_maxzonepart));
      _asiexit(1);
    case zone_toolarge:
      conprintf(" Time advance too large %8u, Terminating\n", u_hours);
      _asiexit(1);
    case zone_ok:
      gl_advancesecs = l_secs;
  }
}

// /C: only the first character of the value counts.
void readport(const char* c_value) {
  int i_index = static_cast<unsigned char>(c_value[0]) - '1';
  if (i_index < 0) i_index = 0;
  if (i_index > 3) {
    conprintf(" CANNOT HANDLE PORT NUMBERS GREATER THAN 3 \n");
    _asiexit(1);
  }
  gi_port = i_index;
}

void readtimeout(const char* c_value) {
  long l_v = 0;
  numread r = readnum(c_value, l_v);
  if (r == num_empty || (r == num_given && l_v < 0)) refusenegative("Loop time-out", c_value);
  if (r == num_given) gi_timeout = static_cast<int>(l_v);
  if (r == num_none) gi_timeout = gi_timeoutdef;
}

void readirq(const char* c_value) {
  long l_v = 0;
  numread r = readnum(c_value, l_v);
  if (r == num_given) gi_hwirq = static_cast<int>(l_v < l_maxirq ? l_v : l_maxirq);
  if (r == num_none) gi_hwirq = 0;
  if (r != num_none) gi_specialirq = 1;
}

void readtolerance(const char* c_value) {
  long l_v = 0;
  numread r = readnum(c_value, l_v);
  if (r == num_empty || (r == num_given && l_v < 0)) refusenegative("Accuracy", c_value);
  if (r == num_given) gd_tolerance = static_cast<double>(l_v) / 1000.0;
  if (r == num_none) gd_tolerance = gd_tolerancedef;
}

void readbeforemidnight(const char* c_value) {
  long l_v = 0;
  numread r = readnum(c_value, l_v);
  if (r == num_none) gu_beforemidnight = gu_beforemidnightdef;
  if (r != num_given) return;
  if (l_v < 0 || l_v > l_maxbeforemidnight) {
    conprintf(" Time before midnight must be 0 to %ld seconds, not %s - Terminating \n",
              l_maxbeforemidnight, c_value);
    _asiexit(1);
  }
  gu_beforemidnight = static_cast<uint16_t>(l_v);
}

// /M: milliseconds by which the unit sends its marker before its second; a value that is not a
// whole number, or beyond l_maxmarkeradvance either way, ends the program.
void readmarkeradvance(const char* c_value) {
  long l_v = 0;
  if (!readwhole(c_value, l_v) || l_v < -l_maxmarkeradvance || l_v > l_maxmarkeradvance) {
    conprintf(" Marker advance must be %ld to %ld milliseconds, not [%s] - Terminating \n",
              -l_maxmarkeradvance, l_maxmarkeradvance, c_value);
    _asiexit(1);
  }
  gd_markeradvance = static_cast<double>(l_v) / 1000.0;
}

// /N: the NTP daemon's feed, which also makes the run a measurement. A single digit names a
// shared-memory unit, which both daemons number 0 to 3; a socket's path holds a "/". Any other
// value (another number, a bare name) is refused.
void readntptarget(const char* c_value) {
  const size_t u_len = std::strlen(c_value);
  const int i_unit = ntpshmunit(c_value);
  if (i_unit == ntp_badunit) {
    conprintf(" NTP shared-memory unit must be 0 to 3, not [%s] - Terminating \n", c_value);
    _asiexit(1);
  }
  if (u_len >= sizeof(gc_ntptarget)) {
    conprintf(" NTP socket path too long (%u characters, at most %u) - Terminating \n",
              static_cast<unsigned>(u_len), static_cast<unsigned>(sizeof(gc_ntptarget) - 1));
    _asiexit(1);
  }
  if (i_unit == ntp_socket && std::strchr(c_value, '/') == nullptr) {
    conprintf(
        " NTP target must be a unit 0 to 3 or a socket's path with a /, not [%s] - "
        "Terminating \n",
        c_value);
    _asiexit(1);
  }
  std::memcpy(gc_ntptarget, c_value, u_len + 1);
  gi_ntpfeed = 1;
  gi_measureonly = 1;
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

// Copies c_text into a 32-character setting, or ends the program when it would not fit or
// holds a control character.
void copytext(char* c_to, const char* c_text, const char* c_what) {
  size_t u_len = std::strlen(c_text);
  if (u_len > u_maxtext) {
    conprintf(" %s too long (%u characters, at most %u) - Terminating \n", c_what,
              static_cast<unsigned>(u_len), static_cast<unsigned>(u_maxtext));
    _asiexit(1);
  }
  if (int i_c = controlchar(c_text); i_c >= 0) {
    conprintf(" %s holds a control character (code %d) - Terminating \n", c_what, i_c);
    _asiexit(1);
  }
  std::memcpy(c_to, c_text, u_len + 1);
}

// /F: one more number to try when a call fails; at most i_maxfallbacks, none empty.
void readfallback(const char* c_value) {
  if (c_value[0] == '\0') {
    conprintf(" Fallback number is empty - Terminating \n");
    _asiexit(1);
  }
  if (gi_nfallbacks == i_maxfallbacks) {
    conprintf(" Too many fallback numbers (at most %d) - Terminating \n", i_maxfallbacks);
    _asiexit(1);
  }
  copytext(gc_fallback[gi_nfallbacks], c_value, "Fallback number");
  gi_nfallbacks++;
}

// /U: the time service, by name; one the program does not know ends it.
void readservice(const char* c_value) {
  if (std::strlen(c_value) >= sizeof(gc_service) || findsource(c_value) == nullptr) {
    conprintf(" Unknown time service [%s]: the known ones are %s - Terminating \n", c_value,
              sourcenames());
    _asiexit(1);
  }
  std::strcpy(gc_service, c_value);
}

// /R: the port's speed, one of the rates a serial port and a modem share.
int i_baudgiven = 0;
void readbaud(const char* c_value) {
  long l_v = 0;
  if (!readwhole(c_value, l_v) ||
      (l_v != 300 && l_v != 1200 && l_v != 2400 && l_v != 4800 && l_v != 9600)) {
    conprintf(" Port speed must be 300, 1200, 2400, 4800 or 9600 baud, not [%s] - Terminating \n",
              c_value);
    _asiexit(1);
  }
  gi_baud = static_cast<int>(l_v);
  i_baudgiven = 1;
}

// The speed once the service is known: its default without /R, and never below its least.
void settlebaud() {
  const timesource& src = chosensource();
  if (!i_baudgiven) gi_baud = src.i_defaultbaud;
  if (gi_baud < src.i_minbaud) {
    conprintf(
        " The %s service needs %d baud or more: its code at lower speeds is another "
        "format - Terminating \n",
        src.c_name, src.i_minbaud);
    _asiexit(1);
  }
}

// A source that sends UTC: the PC is read and set in UTC, its local time the host's zone's (0
// with the file clock), so a zone of the command line is refused.
void settlezone() {
  const timesource& src = chosensource();
  if (!src.i_utc) return;
  if (i_zonegiven) {
    conprintf(
        " The %s service sends UTC: the local time comes from the host's time zone, not /+ or "
        "/- - Terminating \n",
        src.c_name);
    _asiexit(1);
  }
  clockutc();
}

void readoption(const char* c_arg) {
  int c_letter = std::toupper(static_cast<unsigned char>(c_arg[1]));
  const char* c_value = c_arg[1] ? c_arg + 2 : c_arg + 1;
  switch (c_letter) {
    case 'P':
      copytext(gc_prefix, c_value, "Modem prefix");
      break;
    case 'D':
      gi_direct = 1;
      break;
    case 'C':
      readport(c_value);
      break;
    case 'S':
      gi_verbose = 0;
      break;
    case 'B':
      gi_biostime = 1;
      break;
    case 'A':
      gi_dontwait = 1;
      break;
    case 'T':
      readtimeout(c_value);
      break;
    case 'I':
      readirq(c_value);
      break;
    case 'W':
      readbeforemidnight(c_value);
      break;
    case 'E':
      readtolerance(c_value);
      break;
    case 'M':
      readmarkeradvance(c_value);
      break;
    case 'Q':
      gi_measureonly = 1;
      break;
    case 'N':
      readntptarget(c_value);
      break;
    case 'F':
      readfallback(c_value);
      break;
    case 'U':
      readservice(c_value);
      break;
    case 'R':
      readbaud(c_value);
      break;
    case '+':
      readadvance(c_value, 1);
      break;
    case '-':
      readadvance(c_value, -1);
      break;
    default:
      break;  // letters that no option uses are ignored
  }
}

}  // namespace

int versionasked(int i_n, char** c_s) { return i_n == 2 && std::strcmp(c_s[1], "--version") == 0; }

void parse(int i_n, char** c_s) {
  int i_numberfound = 0;
  setdefaults();
  i_baudgiven = 0;
  i_zonegiven = 0;
  if (i_n <= 1) {
    helpscreen();
    _asiexit(1);
  }
  // A lone "--help", as Linux programs take it; otherwise an argument starting "-" is a number.
  if (i_n == 2 && std::strcmp(c_s[1], "--help") == 0) {
    helpscreen();
    _asiexit(0);
  }
  if (i_n == 2 && c_s[1][0] != '\0') {
    int c_second = std::toupper(static_cast<unsigned char>(c_s[1][1]));
    if (c_second == '?' || c_second == 'H') {
      helpscreen();
      _asiexit(0);
    }
  }
  for (int i = 1; i < i_n; i++) {
    const char* c_arg = c_s[i];
    if (c_arg[0] == '/') {
      readoption(c_arg);
    } else if (c_arg[0] != '\0') {  // an empty argument is no number to dial
      copytext(gc_number, c_arg, "Telephone number");
      i_numberfound = 1;
    }
  }
  if (!gi_direct && !i_numberfound) {
    conprintf(" No number has been specified - Terminating \n");
    _asiexit(1);
  }
  settlebaud();
  settlezone();
}
