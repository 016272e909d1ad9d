// Entering and leaving key mode on the controlling terminal.
#include "platform/terminal_posix.h"

#include <signal.h>
#include <termios.h>
#include <unistd.h>

namespace {

termios g_found;
volatile sig_atomic_t g_changed = 0;

}  // namespace

bool terminal_in_background() { return isatty(0) && tcgetpgrp(0) != getpgrp(); }

bool terminal_enter() {
  if (g_changed || !isatty(0) || terminal_in_background()) return false;
  if (tcgetattr(0, &g_found) != 0) return false;
  termios t = g_found;
  t.c_lflag &= ~(ICANON | ECHO | ECHONL);
  t.c_cc[VMIN] = 1;
  t.c_cc[VTIME] = 0;
  g_changed = 1;  // set first: a signal from here on restores what was found
  if (tcsetattr(0, TCSANOW, &t) != 0) {
    g_changed = 0;
    return false;
  }
  return true;
}

void terminal_restore() {
  if (!g_changed) return;
  g_changed = 0;
  // Sent to the background meanwhile, tcsetattr would stop us with SIGTTOU: ignore it here.
  struct sigaction ign = {}, old;
  ign.sa_handler = SIG_IGN;
  sigaction(SIGTTOU, &ign, &old);
  tcsetattr(0, TCSANOW, &g_found);
  sigaction(SIGTTOU, &old, nullptr);
}
