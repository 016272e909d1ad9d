// Entering and leaving key mode on the controlling terminal.
#include "platform/terminal_posix.h"

#include <signal.h>
#include <termios.h>
#include <unistd.h>

namespace {

termios g_found;
termios g_keymode;
volatile sig_atomic_t g_wanted = 0;     // stdin is a terminal and the program has not ended
volatile sig_atomic_t g_havefound = 0;  // g_found and g_keymode hold the settings
volatile sig_atomic_t g_changed = 0;    // the terminal is in key mode now

// tcsetattr that does not stop us with SIGTTOU when we were sent to the background meanwhile.
bool set_quietly(const termios& t) {
  struct sigaction ign = {}, old;
  ign.sa_handler = SIG_IGN;
  sigaction(SIGTTOU, &ign, &old);
  bool ok = tcsetattr(0, TCSANOW, &t) == 0;
  sigaction(SIGTTOU, &old, nullptr);
  return ok;
}

// Takes key mode when it is wanted, not held, and we are in the foreground; the settings
// found are the ones of the first time. Async-signal-safe.
bool take_keymode() {
  if (g_changed || !g_wanted || tcgetpgrp(0) != getpgrp()) return false;
  if (!g_havefound) {
    if (tcgetattr(0, &g_found) != 0) return false;
    g_keymode = g_found;
    g_keymode.c_lflag &= ~(ICANON | ECHO | ECHONL);
    g_keymode.c_iflag &= ~IXON;  // Ctrl-S must not stop the console in the middle of a pass
    g_keymode.c_cc[VMIN] = 1;
    g_keymode.c_cc[VTIME] = 0;
    g_havefound = 1;
  }
  g_changed = 1;  // set first: a signal from here on restores what was found
  if (set_quietly(g_keymode)) return true;
  g_changed = 0;
  return false;
}

}  // namespace

bool terminal_in_background() { return isatty(0) && tcgetpgrp(0) != getpgrp(); }

bool terminal_enter() {
  if (!isatty(0)) return false;
  g_wanted = 1;
  return take_keymode();
}

void terminal_restore() {
  g_wanted = 0;  // first: a continue from here on leaves the terminal as found
  if (!g_changed) return;
  g_changed = 0;
  set_quietly(g_found);
}

void terminal_suspend() {
  if (!g_changed) return;
  g_changed = 0;
  set_quietly(g_found);
}

void terminal_resume() { take_keymode(); }
