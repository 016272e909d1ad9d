// The hang-up that always happens. A connected call first gets the source's own words (the
// unit's "HU", after which the unit drops the line and the modem says NO CARRIER). Then DTR is
// held low long enough for a modem set to &D2 to hang up, which ends the call at once. A modem
// that gave no NO CARRIER is then asked whether it is on hook: DTR up again and "ATH", whose OK
// comes only from a modem in command mode (on hook now, or put there by DTR as &D1 does, and
// hung up by the ATH). No OK means the modem ignored DTR (&D0) and the carrier stays up: the
// guard-time escape ("+++" between two guard times of silence), "ATH", and DTR low again. A dial
// that ended before a connection gets DTR low alone.
#include "link/hangup.h"

#include "ground/clocksvc.h"
#include "ground/serialkit.h"
#include "ground/settings.h"
#include "ground/transcript.h"
#include "link/connectword.h"
#include "link/dialogue.h"
#include "link/lineread.h"

namespace {

constexpr unsigned u_guardms = 1100;   // above the modems' usual 1 s guard time (S12 50)
constexpr unsigned u_dtrlowms = 600;   // at least half a second; modems react within tens of ms
constexpr int i_athtimeout = 3;        // seconds for ATH's OK
constexpr unsigned u_athpollms = 100;  // between looks for the OK
constexpr unsigned u_askpollms = 10;   // between looks for the OK of the on-hook question

// Reads what waits into a line at a time, without pause; 1 once a line reads as OK (or 0).
int okcame(char* c_line, unsigned& u_n, unsigned u_max) {
  for (int c = asigetc(thesettings().i_port); c > 0; c = asigetc(thesettings().i_port)) {
    transcript_byte(c);
    if (c == '\r' || c == '\n') {
      int32_t l_rate = 0;
      const int i_ok = u_n > 0 && readmodemword(c_line, u_n, l_rate) == mw_ok;
      u_n = 0;
      if (i_ok) return 1;
    } else if (c >= ' ' && u_n < u_max) {
      c_line[u_n++] = static_cast<char>(c);
    }
  }
  return 0;
}

// "ATH" and a short wait for its OK; nothing is shown, whatever comes.
void athwait() {
  putout("ATH", 1);
  char c_line[64];
  unsigned u_n = 0;
  for (unsigned u_ms = 0; u_ms < i_athtimeout * 1000u; u_ms += u_athpollms) {
    if (okcame(c_line, u_n, sizeof c_line) || linegone()) return;
    delay(u_athpollms);
  }
}

// The milliseconds that n characters take at the port's speed.
unsigned sendms(unsigned u_n) {
  const int i_baud = thesettings().i_baud > 0 ? thesettings().i_baud : 300;
  return u_n * 10u * 1000u / static_cast<unsigned>(i_baud);
}

// After DTR low: DTR up and "ATH"; 1 when the modem answers OK within the guard time (it is in
// command mode and on hook); 0 when no OK came, as from a modem still in data mode, whose far
// end got the "ATH" as data: the guard time of silence before an escape has then passed.
int onhookafterdtr() {
  const int i_port = thesettings().i_port;
  asidtr(i_port, 1);  // where DTR cannot be set, the ATH alone asks
  dropwaiting();
  putout("ATH", 1);
  char c_line[64];
  unsigned u_n = 0;
  int i_ok = 0;
  for (unsigned u_ms = 0; u_ms < sendms(4) + u_guardms; u_ms += u_askpollms) {
    i_ok = okcame(c_line, u_n, sizeof c_line);
    if (i_ok || linegone()) break;
    delay(u_askpollms);
  }
  return i_ok || linegone();
}

// "+++" after a guard time of silence, the guard time after it (input discarded), then "ATH"
// and a short wait for its OK.
void escapeafterguard() {
  dropwaiting();
  putout("+++", 0);
  delay(sendms(3) + u_guardms);  // the guard time counts from the last '+' on the line
  // the escape's OK, or what the far end still sent
  dropwaiting();
  athwait();
}

}  // namespace

void guardescape() {
  delay(u_guardms);
  escapeafterguard();
}

void dropdtr() {
  if (asiline(thesettings().i_port) == 1)
    return;  // the device itself went away: it has no DTR to drop
  if (asidtr(thesettings().i_port, 0) == 0) delay(u_dtrlowms);
}

void hangupcommandmode() {
  if (!linegone()) athwait();
  dropdtr();
}

void hangupmodem(int i_nocarrier) {
  dropdtr();
  if (i_nocarrier || linegone()) return;
  if (onhookafterdtr()) {
    dropdtr();  // on hook already; low as every hang-up leaves it
    return;
  }
  escapeafterguard();  // the carrier stayed up: the modem ignores DTR
  dropdtr();
}

int hangup(int (*farhangup)()) {
  if (thesettings().i_direct) return 0;
  if (linegone()) {  // the call is gone already; DTR goes down all the same (a lost carrier)
    watchnocarrier(0);
    dropdtr();
    return 0;
  }
  asiwatchcd(thesettings().i_port, 0);  // the carrier drops now as it should
  watchnocarrier(0);  // and the modem's NO CARRIER is the answer to the source's words
  const int i_r = farhangup();
  const int i_nocarrier = nocarriersaid();
  if (i_r < 0) {
    dropdtr();  // Esc: no escape, but the line still goes down
    return -1;
  }
  hangupmodem(i_nocarrier);
  return 0;
}
