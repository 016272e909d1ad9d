// Port set-up, the modem presence check, dialling with its busy pauses, and the hang-up.
#include "link/linksetup.h"

#include "ground/clocksvc.h"
#include "ground/console.h"
#include "ground/serialkit.h"
#include "ground/settings.h"
#include "link/dialogue.h"

namespace {

constexpr portrow porttable[4] = {
    {0x3F8, 12, 4},  // COM1
    {0x2F8, 11, 3},  // COM2
    {0x3E8, 12, 4},  // COM3
    {0x2E8, 11, 3},  // COM4
};
constexpr int i_picbase = 0x20;  // the first interrupt controller
constexpr int i_baud = 300;
constexpr int i_bufsize = 50;
constexpr int i_attempts = 3;  // dial attempts in all while the line is busy
constexpr int i_busypausesecs = 30;

void openport() {
  if (gi_verbose) conprintf(" Trying to open port ");
  portrow row = portparams();
  if (gi_port == 2 || gi_port == 3 || gi_specialirq) {
    int i_r = asisetv(gi_port, row.i_addr8250, row.i_intn, i_picbase, row.i_irq, 2, 0, 0, 0, 0, 0);
    if (i_r != 0) {
      conprintf(" CANNOT SET PORT PARAMETERS \n");
      _asiexit(i_r);
    }
  }
  int i_r = asiopen(gi_port, 7, i_bufsize, i_bufsize, i_baud, 0, 1, 8, 1, 1);
  if (i_r != 0) {
    if (gi_verbose) conprintf(" ! Cannot Open port %1d !\n", gi_port + 1);
    _asiexit(i_r);
  }
  if (gi_verbose) conprintf(" Successfully opened port %1d           \n", gi_port + 1);
}

// Before the call stands, a line that is gone ends the program at once: the kit has said why,
// and no reply can come any more.
void exitiflinegone() {
  if (linegone()) _asiexit(1);
}

void checkmodem() {
  if (gi_verbose) conprintf(" Connecting to modem ... ");
  if (putoutandwaitfor("AT", 1, 10, 2, "OK", "0") > 0) {
    if (gi_verbose) conprintf(" Modem is There [%s]\n", gc_totalstr);
    return;
  }
  exitiflinegone();
  if (gi_verbose) conprintf(" Modem not Responding: Exiting Program\n");
  _asiexit(1);
}

[[noreturn]] void dialfailed(const char* c_message) {
  exitiflinegone();
  if (gi_verbose) conprintf("%s", c_message);
  _asiexit(1);
}

// After a busy result: ends the program on the third one, or waits about 30 s, ending it when
// Esc is pressed.
void busypause(int& i_ntry) {
  i_ntry++;
  if (i_ntry >= i_attempts) dialfailed(" BUSY : TERMINATING AFTER 3 TRIES \n");
  if (gi_verbose) conprintf(" Press Esc to terminate \n");
  for (int i = 0; i < i_busypausesecs; i++) {
    if (gfkbhit() && getkey() == c_esc) {
      conprintf(" User Exit: Terminating \n");
      _asiexit(1);
    }
    exitiflinegone();
    delay(1000);
  }
}

// Dials until the modem reports a connection; every result other than a busy line ends the
// program. Sets cs.tstart at the connection.
void dial(callstate& cs) {
  int i_ntry = 0;
  for (;;) {
    flush();
    int i_r =
        putoutandwaitfor(gc_totalstr, 1, 60, 12, "CONNECT 300", "CONNECT", "1", "NO CARRIER", "3",
                         "NO DIAL TONE", "NO DIALTONE", "6", "BUSY", "7", "NO ANSWER", "8");
    switch (i_r) {
      case 1:
      case 2:
      case 3:
        cs.tstart = caltime();
        asiwatchcd(gi_port, 1);  // from now on a carrier that drops ends the call
        return;
      case 4:
      case 5:
        dialfailed(" NO CARRIER - TERMINATING \n");
      case 6:
      case 7:
      case 8:
        dialfailed(" NO DIAL TONE - TERMINATING \n");
      case 9:
      case 10:
        busypause(i_ntry);
        break;
      case 11:
      case 12:
        dialfailed(" NO ANSWER - TERMINATING \n");
      default:
        dialfailed(" Connection Timed Out - Terminating\n");
    }
  }
}

}  // namespace

portrow portparams() {
  portrow row = porttable[gi_port];
  if (gi_hwirq > 0) {
    row.i_irq = gi_hwirq;
    row.i_intn = gi_hwirq + 8;
  }
  return row;
}

void linksetup(callstate& cs) {
  openport();
  if (gi_direct) {
    conprintf(" After Modem \n");
  } else {
    checkmodem();
  }
  if (gi_verbose) conprintf(" ");
  if (gi_direct) {
    conprintf(" after dialling ");
    cs.tstart = caltime();
    return;
  }
  dial(cs);
  if (gi_verbose) conprintf(" CONNECTED                        \n\n");
}

void hangup() {
  if (gi_direct || linegone()) return;  // a line that is gone needs no hang-up
  asiwatchcd(gi_port, 0);               // the carrier drops now as it should
  putoutandwaitfor("HU", 1, 10, 2, "NO CARRIER", "3");
}
