// Formatting the call log's header and lines; the platform stores them.
#include "ground/calllog.h"

#include <cmath>
#include <cstdio>

#include "ground/platformconf.h"
#include "ground/settings.h"

namespace {

const char* const c_linefmt = "%-10s %-8s %-20s %8s %9s %6s %9s %-9s %6s %4s %-7s %s %s\n";

// A number of seconds with three decimals, signed when asked; "-" when not known.
void secs(char* c_buf, size_t u_size, int i_known, double d_secs, int i_signed) {
  if (!i_known) {
    std::snprintf(c_buf, u_size, "-");
  } else {
    std::snprintf(c_buf, u_size, i_signed ? "%+.3f" : "%.3f", d_secs);
  }
}

// Blanks and control characters would split a column, so they become "_".
void onecolumn(char* c_buf) {
  for (char* p = c_buf; *p != '\0'; p++) {
    if (static_cast<unsigned char>(*p) <= ' ') *p = '_';
  }
}

void numbercolumn(char* c_buf, size_t u_size, const char* c_number) {
  std::snprintf(c_buf, u_size, "%s", thesettings().i_direct ? "direct" : c_number);
  onecolumn(c_buf);
}

// What the line's delay did over the call, one column: the first figure, the last one measured
// again after the loop and the largest spread of one run, seconds ("-" for each not known).
void delayscolumn(char* c_buf, size_t u_size, const callstate& cs) {
  if (std::isnan(cs.d_firstdelay)) {
    std::snprintf(c_buf, u_size, "-");
    return;
  }
  char c_last[16], c_spread[16];
  secs(c_last, sizeof c_last, !std::isnan(cs.d_lastdelay), cs.d_lastdelay, 0);
  std::snprintf(c_spread, sizeof c_spread, "%.4f", cs.d_delayspread);
  if (std::isnan(cs.d_delayspread)) std::snprintf(c_spread, sizeof c_spread, "-");
  std::snprintf(c_buf, u_size, "%.3f/%s/%s", cs.d_firstdelay, c_last, c_spread);
}

}  // namespace

namespace {

// Each end's word in the log and, for a failure, the reason that the stderr line gives.
struct endtext {
  callend e;
  const char* c_word;
  const char* c_reason;  // null for the ends that are no failure
};

const endtext endtexts[] = {
    {callend::accuracy, "accuracy", nullptr},
    {callend::timeout, "timeout", nullptr},
    {callend::hungup, "hungup", nullptr},
    {callend::esc, "esc", "ended by Esc"},
    {callend::nostatus, "nostatus", "the time source gave no good status"},
    {callend::nodelay, "nodelay", "the line's delay could not be measured"},
    {callend::nodate, "nodate", "no date came from the time source"},
    {callend::notime, "notime", "no valid time message came from the time source"},
    {callend::midnight, "midnight", "too close before midnight (/A)"},
    {callend::clockfail, "clockfail", "the PC clock could not be written"},
    {callend::linegone, "linegone", "the line or the device went away"},
    {callend::nopass, "nopass", "no good pass before the loop's time-out"},
    {callend::measured, "measured", nullptr},
    {callend::beyond, "beyond", "the measured error is beyond the required accuracy"},
    {callend::nofeed, "nofeed", "no sample reached the NTP daemon"},
    {callend::noport, "noport", "the port could not be opened"},
    {callend::nomodem, "nomodem", "the modem did not answer"},
    {callend::busy, "busy", "the line was busy at every try"},
    {callend::nocarrier, "nocarrier", "the modem found no carrier"},
    {callend::nodialtone, "nodialtone", "the modem found no dial tone"},
    {callend::noanswer, "noanswer", "no one answered"},
    {callend::noconnect, "noconnect", "no connection within the dial's time-out"},
    {callend::lowrate, "lowrate", "the modem connected below the service's lowest rate"},
    {callend::barred, "barred", "the modem refuses to dial the number (barred)"},
    {callend::voice, "voice", "a voice answered, not a modem"},
    {callend::refused, "refused", "the modem refused the dial (ERROR)"},
    {callend::held, "held", "every number is held back by the redial rule"},
};

const endtext* textof(callend e) {
  for (const endtext& t : endtexts) {
    if (t.e == e) return &t;
  }
  return nullptr;
}

}  // namespace

const char* endword(callend e) {
  const endtext* t = textof(e);
  return t != nullptr ? t->c_word : "?";
}

const char* endreason(callend e) {
  const endtext* t = textof(e);
  return t != nullptr && t->c_reason != nullptr ? t->c_reason : "it ended";
}

void logcall(const callstate& cs, callresult r, float f_duration, double d_error, int i_last) {
  char c_header[160], c_line[704];
  std::snprintf(c_header, sizeof c_header, c_linefmt, "Date", "Time", "Number", "Delay(s)",
                "Corr(s)", "Passes", "Error(s)", "End", "Dur(s)", "Exit", "Service", "Port",
                "Delays(s)");

  char c_stamp[32], c_number[40], c_delay[24], c_corr[24], c_passes[16], c_error[24], c_dur[24],
      c_exit[16], c_port[256], c_delays[48];
  logstamp(c_stamp, sizeof c_stamp);
  c_stamp[10] = '\0';  // the date, then the time after it
  numbercolumn(c_number, sizeof c_number, numberofcall(cs));
  secs(c_delay, sizeof c_delay, cs.i_delayknown, cs.d_loopdelay, 0);
  secs(c_corr, sizeof c_corr, cs.i_clockset, -cs.d_initialerror, 1);
  std::snprintf(c_passes, sizeof c_passes, "%d", cs.i_loopcount);
  secs(c_error, sizeof c_error, !std::isnan(d_error), d_error, 1);
  secs(c_dur, sizeof c_dur, f_duration >= 0, f_duration, 0);
  if (f_duration >= 0) std::snprintf(c_dur, sizeof c_dur, "%.0f", static_cast<double>(f_duration));
  std::snprintf(c_exit, sizeof c_exit, "%d", r.code);
  if (!i_last) std::snprintf(c_exit, sizeof c_exit, "-");
  portdevicename(thesettings().i_port, c_port, sizeof c_port);
  onecolumn(c_port);
  delayscolumn(c_delays, sizeof c_delays, cs);
  std::snprintf(c_line, sizeof c_line, c_linefmt, c_stamp, c_stamp + 11, c_number, c_delay, c_corr,
                c_passes, c_error, endword(r.how), c_dur, c_exit, thesettings().c_service, c_port,
                c_delays);
  logappend(c_header, c_line);
}
