// Formatting the call log's header and lines; the platform stores them.
#include "ground/calllog.h"

#include <cmath>
#include <cstdio>

#include "ground/settings.h"

namespace {

const char* const c_linefmt = "%-10s %-8s %-20s %8s %9s %6s %9s %-9s %6s %4s %s\n";

// A number of seconds with three decimals, signed when asked; "-" when not known.
void secs(char* c_buf, size_t u_size, int i_known, double d_secs, int i_signed) {
  if (!i_known) {
    std::snprintf(c_buf, u_size, "-");
  } else {
    std::snprintf(c_buf, u_size, i_signed ? "%+.3f" : "%.3f", d_secs);
  }
}

// The number as one column: blanks and control characters would split it, so they become "_".
void numbercolumn(char* c_buf, size_t u_size, const char* c_number) {
  std::snprintf(c_buf, u_size, "%s", gi_direct ? "direct" : c_number);
  for (char* p = c_buf; *p != '\0'; p++) {
    if (static_cast<unsigned char>(*p) <= ' ') *p = '_';
  }
}

}  // namespace

const char* endword(callend e) {
  switch (e) {
    case callend::accuracy:
      return "accuracy";
    case callend::timeout:
      return "timeout";
    case callend::hungup:
      return "hungup";
    case callend::esc:
      return "esc";
    case callend::nostatus:
      return "nostatus";
    case callend::nodelay:
      return "nodelay";
    case callend::nodate:
      return "nodate";
    case callend::notime:
      return "notime";
    case callend::midnight:
      return "midnight";
    case callend::clockfail:
      return "clockfail";
    case callend::linegone:
      return "linegone";
    case callend::nopass:
      return "nopass";
    case callend::measured:
      return "measured";
    case callend::beyond:
      return "beyond";
    case callend::nofeed:
      return "nofeed";
    case callend::noport:
      return "noport";
    case callend::nomodem:
      return "nomodem";
    case callend::busy:
      return "busy";
    case callend::nocarrier:
      return "nocarrier";
    case callend::nodialtone:
      return "nodialtone";
    case callend::noanswer:
      return "noanswer";
    case callend::noconnect:
      return "noconnect";
    case callend::lowrate:
      return "lowrate";
    case callend::goon:
      break;
  }
  return "?";
}

void logcall(const callstate& cs, callresult r, float f_duration, double d_error) {
  char c_header[128], c_line[256];
  std::snprintf(c_header, sizeof c_header, c_linefmt, "Date", "Time", "Number", "Delay(s)",
                "Corr(s)", "Passes", "Error(s)", "End", "Dur(s)", "Exit", "Service");

  char c_stamp[32], c_number[40], c_delay[24], c_corr[24], c_passes[16], c_error[24], c_dur[24],
      c_exit[16];
  logstamp(c_stamp, sizeof c_stamp);
  c_stamp[10] = '\0';  // the date, then the time after it
  numbercolumn(c_number, sizeof c_number, cs.c_number != nullptr ? cs.c_number : gc_number);
  secs(c_delay, sizeof c_delay, cs.i_delayknown, cs.d_loopdelay, 0);
  secs(c_corr, sizeof c_corr, cs.i_clockset, -cs.d_initialerror, 1);
  std::snprintf(c_passes, sizeof c_passes, "%d", cs.i_loopcount);
  secs(c_error, sizeof c_error, !std::isnan(d_error), d_error, 1);
  secs(c_dur, sizeof c_dur, f_duration >= 0, f_duration, 0);
  if (f_duration >= 0) std::snprintf(c_dur, sizeof c_dur, "%.0f", static_cast<double>(f_duration));
  std::snprintf(c_exit, sizeof c_exit, "%d", r.code);
  std::snprintf(c_line, sizeof c_line, c_linefmt, c_stamp, c_stamp + 11, c_number, c_delay, c_corr,
                c_passes, c_error, endword(r.how), c_dur, c_exit, gc_service);
  logappend(c_header, c_line);
}
