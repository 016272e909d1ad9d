// Entering and leaving key mode on the controlling terminal.
#include "platform/terminal_posix.h"

#include <signal.h>
#include <termios.h>
#include <unistd.h>

namespace {

termios g_found;
termios g_keymode;
volatile sig_atomic_t g_changed = 0;
volatile sig_atomic_t g_suspended = 0;

// tcsetattr that does not stop us with SIGTTOU when we were sent to the background meanwhile.
void set_quietly(const termios& t) {
  struct sigaction ign = {}, old;
  ign.sa_handler = SIG_IGN;
  sigaction(SIGTTOU, &ign, &old);
  tcsetattr(0, TCSANOW, &t);
  sigaction(SIGTTOU, &old, nullptr);
}

}  // namespace

bool terminal_in_background() { return isatty(0) && tcgetpgrp(0) != getpgrp(); }

bool terminal_enter() {
  if (g_changed || !isatty(0) || terminal_in_background()) return false;
  if (tcgetattr(0, &g_found) != 0) return false;
  g_keymode = g_found;
  g_keymode.c_lflag &= ~(ICANON | ECHO | ECHONL);
  g_keymode.c_cc[VMIN] = 1;
  g_keymode.c_cc[VTIME] = 0;
  g_changed = 1;  // set first: a signal from here on restores what was found
  if (tcsetattr(0, TCSANOW, &g_keymode) != 0) {
    g_changed = 0;
    return false;
  }
  return true;
}

void terminal_restore() {
  g_suspended = 0;
  if (!g_changed) return;
  g_changed = 0;
  set_quietly(g_found);
}

void terminal_suspend() {
  if (!g_changed) return;
  g_changed = 0;
  g_suspended = 1;
  set_quietly(g_found);
}

void terminal_resume() {
  if (!g_suspended || tcgetpgrp(0) != getpgrp()) return;  // resumed in the background: as is
  g_suspended = 0;
  g_changed = 1;
  set_quietly(g_keymode);
}
