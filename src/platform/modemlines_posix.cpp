// A port's modem lines, read through TIOCMGET or a test's stand-in, and its CLOCAL flag.
#include "platform/modemlines_posix.h"

#include <sys/ioctl.h>
#include <termios.h>

#include <cerrno>

namespace serial {
namespace {

bool ioctl_get(int fd, int* lines) { return ioctl(fd, TIOCMGET, lines) == 0; }

const ModemLinesOps kIoctl{ioctl_get};
const ModemLinesOps* g_ops = &kIoctl;

}  // namespace

bool get_modem_lines(int fd, int* lines) { return g_ops->get(fd, lines); }

bool no_modem_lines(int err) { return err == ENOTTY || err == EINVAL; }

void set_modem_lines_ops(const ModemLinesOps* ops) { g_ops = ops != nullptr ? ops : &kIoctl; }

bool set_clocal(int fd, bool on) {
  termios t{};
  if (tcgetattr(fd, &t) != 0) return false;
  if (on) {
    t.c_cflag |= CLOCAL;
  } else {
    t.c_cflag &= ~static_cast<tcflag_t>(CLOCAL);
  }
  return tcsetattr(fd, TCSANOW, &t) == 0;
}

}  // namespace serial
