// The dial string, port set-up, the modem presence check, and dialling with its busy pauses and
// the connect's rate. Every end before the connection is returned to the driver; every one after
// the dial string went out leaves DTR low, so that a modem still dialling hangs up.
#include "link/linksetup.h"

#include <cstring>

#include "ground/clocksvc.h"
#include "ground/console.h"
#include "ground/duration.h"
#include "ground/portpath.h"
#include "ground/serialkit.h"
#include "ground/settings.h"
#include "ground/showtext.h"
#include "ground/transcript.h"
#include "link/connectword.h"
#include "link/dialogue.h"
#include "link/hangup.h"
#include "link/lineread.h"

namespace {

constexpr portrow porttable[4] = {
    {0x3F8, 12, 4},  // COM1
    {0x2F8, 11, 3},  // COM2
    {0x3E8, 12, 4},  // COM3
    {0x2E8, 11, 3},  // COM4
};
constexpr int i_picbase = 0x20;  // the first interrupt controller
constexpr int i_bufsize = 50;
constexpr int i_attempts = 3;        // dial attempts in all while the line is busy, at most
constexpr int i_busypausesecs = 30;  // at least; longer when the redial rule's gap is
constexpr int64_t i_nspersec = 1000000000;

// The port's parameters, then the port opened. goon, or noport with the kit's code.
callresult openport() {
  const settings& set = thesettings();
  if (set.i_verbose) conprintf(" Trying to open port ");
  portrow row = portparams();
  if (set.i_port == 2 || set.i_port == 3 || set.i_specialirq) {
    int i_r =
        asisetv(set.i_port, row.i_addr8250, row.i_intn, i_picbase, row.i_irq, 2, 0, 0, 0, 0, 0);
    if (i_r != 0) {
      conprintf(" CANNOT SET PORT PARAMETERS \n");
      conerror("COM%d: the port parameters were refused (interrupt line %d, at most 7)",
               set.i_port + 1, row.i_irq);
      return {callend::noport, i_r};
    }
  }
  int i_r = asiopen(set.i_port, 7, i_bufsize, i_bufsize, set.i_baud, 0, 1, 8, 1, 1);
  if (i_r != 0) {
    if (set.i_verbose) conprintf(" ! Cannot Open port %1d !\n", set.i_port + 1);
    return {callend::noport, i_r};
  }
  if (set.i_verbose)
    conprintf(" Successfully opened port %1d           \n%s", set.i_port + 1,
              portnotes(set.i_port));
  return goon;
}

// Esc while waiting for the modem ends the call, as does the line gone.
callresult escaped() { return {callend::esc, 1}; }

// A dial or modem failure after the wait w: before the call stands, a line that is gone ends it
// at once, without the message (the kit has said why, and no reply can come any more). A wait
// that ended on a reply has not looked at the line since; one that ended without says so.
callresult failed(callend e, const char* c_message, const waitreply& w) {
  if (w.i_gone || (w.i_result != 0 && linegone())) return {callend::linegone, 1};
  if (thesettings().i_verbose) conprintf("%s", c_message);
  return {e, 1};
}

callresult checkmodem(const dialstring& ds) {
  if (thesettings().i_verbose) conprintf(" Connecting to modem ... ");
  const char* const c_ok[] = {"OK", "0"};
  const waitreply w = putoutandwaitlist("AT", 1, 10, c_ok, 2);
  if (w.i_result == i_escaped) return escaped();
  if (w.i_result > 0) {
    if (thesettings().i_verbose) conprintf(" Modem is There [%s]\n", ds.c_text);
    return goon;
  }
  return failed(callend::nomodem, " Modem not Responding: Exiting Program\n", w);
}

// One second of the busy pause, cut short when the line goes: the kit's wait wakes at a
// hang-up at once. What comes meanwhile (the reply's LF) is discarded, as the next dial's
// flush would discard it.
void pausesecond() {
  const int64_t l_end = monotonicns() + i_nspersec;
  while (asiwaitc(thesettings().i_port, l_end) == 1) transcript_byte(asigetc(thesettings().i_port));
}

// After a busy result: the end once the dials allowed (three, or fewer when the redial rule
// says so) are made, or a wait of about 30 s (the rule's gap when longer) that Esc and a line
// that goes end.
callresult busypause(const callstate& cs, const waitreply& w) {
  const settings& set = thesettings();
  if (cs.i_dials >= cs.i_dialsallowed) {
    if (cs.i_dials >= i_attempts || linegone()) {
      return failed(callend::busy, " BUSY : TERMINATING AFTER 3 TRIES \n", w);
    }
    if (set.i_verbose) {
      conprintf(" BUSY : TERMINATING AFTER %d TRIES (THE REDIAL RULE ALLOWS NO MORE) \n",
                cs.i_dials);
    }
    return {callend::busy, 1};
  }
  if (set.i_verbose) conprintf(" Press Esc to terminate \n");
  const int i_secs = set.i_redialgap > i_busypausesecs ? set.i_redialgap : i_busypausesecs;
  for (int i = 0; i < i_secs; i++) {
    if (gfkbhit() && getkey() == c_esc) {
      conprintf(" User Exit: Terminating \n");
      return escaped();
    }
    if (linegone()) return {callend::linegone, 1};
    pausesecond();
  }
  return goon;
}

// A connect's rate against the service's lowest: the rate named, or the port's speed when the
// modem named none. goon, or lowrate after hanging up (the modem is online).
callresult checkrate(int32_t l_rate, int i_minbaud) {
  const int32_t l_speed = l_rate > 0 ? l_rate : thesettings().i_baud;
  if (l_speed >= i_minbaud) return goon;
  hangupmodem(0);
  conprintf(" CONNECTED at %ld baud, below the %d baud that the service needs - TERMINATING \n",
            static_cast<long>(l_speed), i_minbaud);
  return {callend::lowrate, 1};
}

// The modem will not dial the number (DELAYED, BLACKLISTED, BLACKLIST FULL): said on the
// console, and with /S on stderr, with the modem's own word.
callresult barred(const callstate& cs, const waitreply& w) {
  if (linegone()) return {callend::linegone, 1};
  char c_word[4 * u_linemax + 1];
  showtext(c_word, sizeof c_word, w.c_line);
  if (thesettings().i_verbose) {
    conprintf(" %s - THE MODEM WILL NOT DIAL THIS NUMBER \n", c_word);
  } else {
    conerror("the modem will not dial %s (%s): not dialled again", cs.c_number, c_word);
  }
  return {callend::barred, 1};
}

// A person or a voice machine answered: the modem is off hook in command mode and hangs up now.
callresult voice() {
  hangupcommandmode();
  if (thesettings().i_verbose) conprintf(" VOICE - HANGING UP \n");
  return {callend::voice, 1};
}

// Dials until the modem reports a connection at an acceptable rate; every result other than a
// busy line ends the call. Sets cs.tstart at the connection and l_rate to the rate the modem
// named (0: none); counts the dials made in cs.i_dials.
callresult dial(callstate& cs, int i_minbaud, const dialstring& ds, int32_t& l_rate) {
  asidtr(thesettings().i_port,
         1);          // low after a hang-up of an earlier number; the modem is deaf then
  watchnocarrier(0);  // until the connection the modem's NO CARRIER is a dial's result
  for (;;) {
    flush();
    cs.i_dials++;
    const waitreply w = putoutandwaitresult(ds.c_text, 60);
    l_rate = w.l_rate;
    switch (w.i_result) {
      case mw_connect:
        if (callresult r = checkrate(l_rate, i_minbaud); r.ends()) return r;
        openstretch(cs);
        asiwatchcd(thesettings().i_port, 1);  // from now on a carrier that drops ends the call
        watchnocarrier(1);                    // and so does the modem's NO CARRIER
        return goon;
      case mw_nocarrier:
        return failed(callend::nocarrier, " NO CARRIER - TERMINATING \n", w);
      case mw_nodialtone:
        return failed(callend::nodialtone, " NO DIAL TONE - TERMINATING \n", w);
      case mw_busy:
        if (callresult r = busypause(cs, w); r.ends()) return r;
        break;
      case mw_noanswer:
        return failed(callend::noanswer, " NO ANSWER - TERMINATING \n", w);
      case mw_error:
        return failed(callend::refused, " ERROR - THE MODEM REFUSED THE DIAL \n", w);
      case mw_delayed:
      case mw_blacklisted:
      case mw_blacklistfull:
        return barred(cs, w);
      case mw_voice:
        return voice();
      case i_escaped:
        return escaped();
      default:
        return failed(callend::noconnect, " Connection Timed Out - Terminating\n", w);
    }
  }
}

}  // namespace

int builddialstring(const char* c_number, dialstring& ds) {
  const settings& set = thesettings();
  ds = dialstring{};
  size_t u_prefixlen = std::strlen(set.c_prefix);
  size_t u_numberlen = std::strlen(c_number);
  if (u_prefixlen + u_numberlen >= sizeof(ds.c_text)) {
    conerror("%s%s: dial string too long (%u characters, at most %u)", set.c_prefix, c_number,
             static_cast<unsigned>(u_prefixlen + u_numberlen),
             static_cast<unsigned>(sizeof(ds.c_text) - 1));
    return -1;
  }
  std::memcpy(ds.c_text, set.c_prefix, u_prefixlen);
  std::memcpy(ds.c_text + u_prefixlen, c_number, u_numberlen + 1);
  return 0;
}

portrow portparams() {
  const settings& set = thesettings();
  portrow row = porttable[set.i_port];
  if (set.i_hwirq > 0) {
    row.i_irq = set.i_hwirq;
    row.i_intn = set.i_hwirq + 8;
  }
  return row;
}

callresult openlink(int& i_opened, const dialstring& ds) {
  i_opened = 0;
  if (callresult r = openport(); r.ends()) return r;
  i_opened = 1;
  if (thesettings().i_direct) {
    conprintf(" After Modem \n");
    return goon;
  }
  return checkmodem(ds);
}

callresult dialnumber(callstate& cs, int i_minbaud, const dialstring& ds) {
  const settings& set = thesettings();
  if (set.i_verbose) conprintf(" ");
  if (set.i_direct) {
    conprintf(" after dialling ");
    openstretch(cs);
    return goon;
  }
  int32_t l_rate = 0;
  if (callresult r = dial(cs, i_minbaud, ds, l_rate); r.ends()) {
    // A modem that reported its result is on hook: DTR stops only a dial still going. After
    // the time-out (perhaps a connect in words not understood) it may be online: all of it.
    if (r.how == callend::noconnect) hangupmodem(0);
    if (r.how != callend::lowrate && r.how != callend::noconnect && r.how != callend::voice) {
      dropdtr();
    }
    return r;
  }
  if (!set.i_verbose) return goon;
  if (l_rate > 0) {
    conprintf(" CONNECTED at %ld baud                \n", static_cast<long>(l_rate));
  } else {
    conprintf(" CONNECTED                        \n");
  }
  if (asicarrier(set.i_port) == asi_nolines) {
    conprintf(" The port has no carrier line (DCD): only the modem's NO CARRIER ends the call\n");
  }
  conprintf("\n");
  return goon;
}

callresult linksetup(callstate& cs, int i_minbaud, const dialstring& ds) {
  int i_opened = 0;
  if (callresult r = openlink(i_opened, ds); r.ends()) return r;
  return dialnumber(cs, i_minbaud, ds);
}
