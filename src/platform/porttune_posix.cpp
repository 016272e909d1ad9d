// Tuning a port's receive latency at its open. A UART raises its receive interrupt only at its
// FIFO's trigger level or 4 character times after the last byte; a USB-serial adapter sends what
// it holds when its latency timer fires. Either makes stamps late and bursty, so the lowest
// setting the host allows is made, what it was is kept, and every end writes it back.
#include "platform/porttune_posix.h"

#include <fcntl.h>
#include <linux/serial.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "platform/console_posix.h"

namespace serial {
namespace {

bool ioctl_get(int fd, int* flags) {
  serial_struct ss{};
  if (ioctl(fd, TIOCGSERIAL, &ss) != 0) return false;
  *flags = ss.flags;
  return true;
}

bool ioctl_set(int fd, int flags) {
  serial_struct ss{};
  if (ioctl(fd, TIOCGSERIAL, &ss) != 0) return false;
  ss.flags = flags;
  return ioctl(fd, TIOCSSERIAL, &ss) == 0;
}

const SerialFlagsOps kIoctls{ioctl_get, ioctl_set};
const SerialFlagsOps* g_ops = &kIoctls;

std::string sysfs_root() {
  const char* root = std::getenv("ZAVTIME_SYSFS");
  return root != nullptr && *root != '\0' ? root : "/sys";
}

std::string base_name(const std::string& path) {
  const size_t slash = path.rfind('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

bool exists(const std::string& path) {
  struct stat st;
  return stat(path.c_str(), &st) == 0;
}

// The attribute's text without its line end; false when it cannot be read.
bool read_attr(const std::string& path, std::string* text) {
  const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
  if (fd < 0) return false;
  char buf[64];
  const ssize_t n = read(fd, buf, sizeof buf - 1);
  close(fd);
  if (n < 0) return false;
  text->assign(buf, static_cast<size_t>(n));
  while (!text->empty() && (text->back() == '\n' || text->back() == ' ')) text->pop_back();
  return true;
}

// Writes `text` to the attribute: 0 or the errno of what failed. Async-signal-safe.
int write_attr(const char* path, const char* text) {
  const int fd = open(path, O_WRONLY | O_TRUNC | O_CLOEXEC | O_NONBLOCK);  // as a shell's ">"
  if (fd < 0) return errno;
  const size_t len = std::strlen(text);
  const ssize_t n = write(fd, text, len);
  int e = n == static_cast<ssize_t>(len) ? 0 : (n < 0 ? errno : EIO);
  if (close(fd) != 0 && e == 0) e = errno;
  return e;
}

// The name of the kernel's UART type number in class/tty/NAME/type.
std::string uart_type(const std::string& number) {
  static const char* const names[] = {"unknown", "8250",  "16450",   "16550", "16550A",
                                      "Cirrus",  "16650", "16650V2", "16750", "Startech",
                                      "16C950",  "16654", "16850",   "RSA"};
  char* end = nullptr;
  const long n = std::strtol(number.c_str(), &end, 10);
  if (number.empty() || *end != '\0' || n < 0) return "of an unknown type";
  if (n < static_cast<long>(sizeof names / sizeof names[0])) return names[n];
  return "type " + number;
}

void note(PortTune& t, const std::string& line) {
  const size_t used = std::strlen(t.notes);
  std::snprintf(t.notes + used, sizeof t.notes - used, " %s\n", line.c_str());
}

long whole(const std::string& text) {
  char* end = nullptr;
  const long n = std::strtol(text.c_str(), &end, 10);
  return text.empty() || *end != '\0' ? -1 : n;
}

// What a knob is called, the unit of its value, and the udev rule's attribute and subsystem.
struct knobkind {
  const char* what;  // "receive FIFO trigger"
  const char* unit;  // "" (bytes) or " ms"
  const char* attr;
  const char* subsystem;
  bool timer;  // the latency timer: a byte waits for its next tick
};
const knobkind kFifo{"receive FIFO trigger", "", "rx_trig_bytes", "tty", false};
const knobkind kTimer{"USB latency timer", " ms", "latency_timer", "usb-serial", true};

// How late a byte can reach the program with the knob at `value`.
std::string lateness(const knobkind& k, long value, int baud) {
  char buf[256];
  if (k.timer) {
    std::snprintf(buf, sizeof buf, "a byte can reach the program up to %ld ms late", value);
  } else {
    // A byte with fewer than the trigger's behind it waits for the time-out after the last.
    const long chars = value <= 1 ? 0 : value + 2;
    std::snprintf(buf, sizeof buf,
                  "a byte can reach the program up to %.0f ms late at %d baud (%ld character "
                  "times: bytes short of the trigger wait for the 4-character receive time-out)",
                  static_cast<double>(chars) * 10000.0 / baud, baud, chars);
  }
  return buf;
}

// Sets the knob at `path` to "1", keeping what it held. "" when done or nothing is there, else
// the line that says it cannot be changed, what that costs and the administrator's rule.
std::string set_knob(PortTune& t, SysfsKnob& knob, const knobkind& k, const std::string& path,
                     const std::string& name, int baud) {
  std::string found;
  if (!read_attr(path, &found)) return "";  // nothing there to tune
  const long was = whole(found);
  if (was == 1) {
    note(t, std::string(k.what) + " 1" + k.unit + ", the lowest (" + path + ")");
    return "";
  }
  std::snprintf(knob.path, sizeof knob.path, "%s", path.c_str());
  std::snprintf(knob.found, sizeof knob.found, "%s", found.c_str());
  const int e = write_attr(knob.path, "1");
  if (e == 0) {
    knob.changed = 1;
    std::string now;
    if (!read_attr(path, &now)) now = "1";
    note(t, std::string(k.what) + " " + found + " -> " + now + k.unit + " (" + path + ")");
    return "";
  }
  return std::string(k.what) + " " + found + k.unit + " cannot be changed (" + path + ": " +
         std::strerror(e) + "): " + lateness(k, was, baud) +
         "; an administrator sets it with the udev rule SUBSYSTEM==\"" + k.subsystem +
         "\", KERNEL==\"" + name + "\", ATTR{" + k.attr + "}=\"1\"";
}

// Says once, on stderr and in the notes, that a setting stays as it is.
void cannot(PortTune& t, const std::string& device, const std::string& line) {
  errline("%s: %s", device.c_str(), line.c_str());
  note(t, line);
}

// The driver's low-latency flag (TIOCSSERIAL), where it takes one: true when it is on now.
bool set_lowlatency(PortTune& t, int fd) {
  int flags = 0;
  if (!g_ops->get(fd, &flags)) return false;
  if (flags & ASYNC_LOW_LATENCY) {
    note(t, "driver's low-latency flag on already");
    return true;
  }
  t.lowlat_found = flags;
  if (!g_ops->set(fd, flags | ASYNC_LOW_LATENCY)) return false;
  t.lowlat_set = 1;
  note(t, "driver's low-latency flag off -> on");
  return true;
}

}  // namespace

void set_serial_flags_ops(const SerialFlagsOps* ops) { g_ops = ops != nullptr ? ops : &kIoctls; }

void tune_port(PortTune& t, const std::string& device, const std::string& real, int fd, int baud) {
  t = PortTune{};
  const std::string root = sysfs_root();
  const std::string name = base_name(real);
  const std::string tty = root + "/class/tty/" + name;
  if (!exists(tty)) {
    // A pseudo-terminal hands each byte over as it is written: nothing to tune or to say.
    if (real.rfind("/dev/pts/", 0) != 0) {
      note(t, "Port " + device + ": not in " + root + "/class/tty, nothing to tune");
    }
    return;
  }
  char target[PATH_MAX];
  const ssize_t n = readlink((tty + "/device/driver").c_str(), target, sizeof target - 1);
  const std::string driver = n > 0 ? base_name(std::string(target, static_cast<size_t>(n))) : "";
  const std::string usb = root + "/bus/usb-serial/devices/" + name;
  const std::string by = driver.empty() ? "" : " (" + driver + ")";
  if (exists(usb)) {
    note(t, "Port " + device + ": USB-serial adapter" + by);
    // Where the timer cannot be written (a hardened service), the flag may still be set.
    const std::string refused = set_knob(t, t.timer, kTimer, usb + "/latency_timer", name, baud);
    if (!refused.empty() && !set_lowlatency(t, fd)) cannot(t, device, refused);
    if (!exists(usb + "/latency_timer")) set_lowlatency(t, fd);
    return;
  }
  if (exists(tty + "/rx_trig_bytes")) {
    std::string type;
    read_attr(tty + "/type", &type);
    note(t, "Port " + device + ": UART " + uart_type(type) + by);
    const std::string refused = set_knob(t, t.fifo, kFifo, tty + "/rx_trig_bytes", name, baud);
    if (!refused.empty()) cannot(t, device, refused);
    return;
  }
  note(t, "Port " + device + ":" + (driver.empty() ? " serial device" : " " + driver) +
              ", no receive latency to set");
}

void untune_port(PortTune& t, int fd) {
  for (SysfsKnob* k : {&t.fifo, &t.timer}) {
    if (!k->changed) continue;
    k->changed = 0;
    write_attr(k->path, k->found);
  }
  if (t.lowlat_set) {
    t.lowlat_set = 0;
    g_ops->set(fd, t.lowlat_found);
  }
}

}  // namespace serial
