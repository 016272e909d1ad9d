// Opening a port of the serial kit: the device of COM1..COM4, the clock check, the UUCP lock,
// an exclusive open without a controlling terminal, then raw settings with DTR and RTS on.
#include <fcntl.h>
#include <sys/file.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "ground/portpath.h"
#include "ground/serialkit.h"
#include "platform/clockbackend_posix.h"
#include "platform/console_posix.h"
#include "platform/exitguard_posix.h"
#include "platform/modemlines_posix.h"
#include "platform/portconfig_posix.h"
#include "platform/serialports_posix.h"
#include "platform/serialslot_posix.h"
#include "platform/uucplock_posix.h"

namespace serial {
namespace {

void say(const std::string& device, const char* reason, const char* note) {
  errline("%s: %s%s", device.c_str(), reason, note);
}

const char* open_note(int err) {
  switch (err) {
    case EBUSY:
      return " (in use by another program)";
    case ENOENT:
    case ENXIO:
    case ENODEV:
      return " (set ZAVTIME_COM1..ZAVTIME_COM4 to the port's device)";
    case EACCES:
      return " (needs read and write access, e.g. membership of the device's group)";
    default:
      return "";
  }
}

// Closes what a failed open left, releasing the lock; the port is as it was found.
void undo(PortSlot& s) {
  if (s.open) {
    restore(s, true);  // nothing was sent: only input waiting is dropped
    return;
  }
  if (s.locked) {
    s.locked = 0;
    release_lock(s.lockpath, getpid());
  }
}

// Takes the UUCP lock named by the device's real path. A result of 0 or a code.
int take_lockfile(PortSlot& s, const std::string& device, const std::string& real) {
  std::string path = lock_path(lock_dir(), real);
  std::snprintf(s.lockpath, sizeof s.lockpath, "%s", path.c_str());
  pid_t owner;
  std::string why;
  LockResult r = take_lock(path, getpid(), &owner, &why);
  if (r == LockResult::kBusy) {
    std::string note =
        owner > 0 ? " (in use by process " + std::to_string(owner) + ", lock file " + path + ")"
                  : " (in use: lock file " + path + " " + why + ")";
    say(device, std::strerror(EBUSY), note.c_str());
    return asi_inuse;
  }
  if (r == LockResult::kUnwritable) {
    std::string reason = "cannot write the lock file " + path + ": " + why;
    say(device, reason.c_str(), "; the port is left alone");
    return asi_openfailed;
  }
  if (r == LockResult::kRefused) {
    std::string reason = "lock file " + path + " is not a regular file";
    say(device, reason.c_str(), (" (" + why + "); the port is left alone").c_str());
    return asi_openfailed;
  }
  s.locked = r == LockResult::kTaken;
  return 0;
}

// Opens and takes the device by its real path (the one locked); its state found is recorded
// in `s`. Messages name the device as given. A result of 0 or a code.
int open_device(PortSlot& s, const std::string& device, const std::string& real) {
  int fd = open(real.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) {
    int e = errno;
    say(device, std::strerror(e), open_note(e));
    return e == EBUSY ? asi_inuse : asi_openfailed;
  }
  if (flock(fd, LOCK_EX | LOCK_NB) != 0) {
    say(device, std::strerror(EBUSY), open_note(EBUSY));
    close(fd);
    return asi_inuse;
  }
  if (tcgetattr(fd, &s.found) != 0) {
    say(device, std::strerror(errno), " (not a serial port)");
    close(fd);
    return asi_cannotset;
  }
  s.has_lines = get_modem_lines(fd, &s.found_lines);
  if (!s.has_lines && !no_modem_lines(errno)) {
    say(device, std::strerror(errno), " (cannot read the modem lines)");
    close(fd);
    return asi_cannotset;
  }
  s.fd = fd;
  std::snprintf(s.realpath, sizeof s.realpath, "%s", real.c_str());
  s.dtr_armed = 0;
  s.open = 1;
  ioctl(fd, TIOCEXCL);  // refuses later opens by anyone but root
  return 0;
}

int set_lines(int fd, int dtr, int rts) {
  int on = (dtr ? TIOCM_DTR : 0) | (rts ? TIOCM_RTS : 0);
  int off = (dtr ? 0 : TIOCM_DTR) | (rts ? 0 : TIOCM_RTS);
  if ((on && ioctl(fd, TIOCMBIS, &on) != 0 && !no_modem_lines(errno)) ||
      (off && ioctl(fd, TIOCMBIC, &off) != 0 && !no_modem_lines(errno))) {
    return errno;
  }
  return 0;
}

}  // namespace

PortSlot g_slots[kPorts];

std::string port_device(int port) {
  if (!device_override(port).empty()) return device_override(port);
  char name[32];
  std::snprintf(name, sizeof name, "ZAVTIME_COM%d", port + 1);
  const char* dev = std::getenv(name);
  if (dev && *dev) return dev;
  return "/dev/ttyS" + std::to_string(port);
}

}  // namespace serial

using serial::g_slots;

const char* portnotes(int port) {
  if (port < 0 || port >= serial::kPorts || !g_slots[port].open) return "";
  return g_slots[port].tune.notes;
}

int asisetv(int port, int base, int vector, int picbase, int irq, int, int, int, int, int, int) {
  if (port < 0 || port >= serial::kPorts) return asi_badport;
  if (irq < 0 || irq > 7) return asi_badirq;
  serial::PortSlot& s = g_slots[port];
  s.base = base;
  s.vector = vector;
  s.picbase = picbase;
  s.irq = irq;
  return 0;
}

int asiopen(int port, int mode, int, int, int baud, int parity, int stopbits, int databits, int dtr,
            int rts) {
  using namespace serial;
  termios want{};
  if (port < 0 || port >= kPorts) {
    errline("COM%d: no such port (COM1 to COM4)", port + 1);
    return asi_badargs;
  }
  if (!make_port_termios(&want, baud, parity, stopbits, databits)) {
    errline("COM%d: settings not supported (%d baud, %d data bits)", port + 1, baud, databits);
    return asi_badargs;
  }
  PortSlot& s = g_slots[port];
  std::string device = port_device(port);
  if (s.open) {
    say(device, std::strerror(EBUSY), " (already open)");
    return asi_inuse;
  }
  if (!pcclock::pc_check_writable()) _asiexit(1);

  sigset_t old;
  guard_block(&old);  // a signal meanwhile would find the port half-recorded
  std::string real = real_device(device);
  int rc = take_lockfile(s, device, real);
  if (rc == 0) rc = open_device(s, device, real);
  if (rc == 0) {
    want = s.found;  // keeps what raw mode leaves alone, such as the line discipline's flags
    make_port_termios(&want, baud, parity, stopbits, databits);
  }
  if (rc == 0 && tcsetattr(s.fd, TCSANOW, &want) != 0) {
    say(device, std::strerror(errno), " (cannot set the line settings)");
    rc = asi_cannotset;
  }
  if (rc == 0) {
    if (int e = set_lines(s.fd, dtr, rts); e != 0) {
      say(device, std::strerror(e), " (cannot set DTR and RTS)");
      rc = asi_cannotset;
    }
  }
  if (rc == 0) {
    tune_port(s.tune, device, real, s.fd, baud);
    tcflush(s.fd, TCIOFLUSH);  // start with empty buffers, as after the kit's open
    std::snprintf(s.device, sizeof s.device, "%s", device.c_str());
    s.gone = 0;
    s.watchcd = s.cd_seen = s.clocal_off = false;
    s.baud = baud;
    s.cut7 = (mode & 4) != 0;
    s.rxhead = s.rxlen = s.txhead = s.txlen = 0;
  } else {
    undo(s);
  }
  guard_unblock(&old);
  return rc;
}
