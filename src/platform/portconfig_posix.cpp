// Building the raw termios settings for the serial kit.
#include "platform/portconfig_posix.h"

namespace serial {

bool speed_for(int baud, speed_t* out) {
  static const struct {
    int baud;
    speed_t speed;
  } kSpeeds[] = {{50, B50},     {75, B75},     {110, B110},   {134, B134},     {150, B150},
                 {200, B200},   {300, B300},   {600, B600},   {1200, B1200},   {1800, B1800},
                 {2400, B2400}, {4800, B4800}, {9600, B9600}, {19200, B19200}, {38400, B38400}};
  for (const auto& s : kSpeeds) {
    if (s.baud == baud) {
      *out = s.speed;
      return true;
    }
  }
  return false;
}

bool make_port_termios(termios* t, int baud, int parity, int stopbits, int databits) {
  static const tcflag_t kSizes[] = {CS5, CS6, CS7, CS8};
  speed_t speed;
  if (!speed_for(baud, &speed) || parity < 0 || parity > 2 || stopbits < 1 || stopbits > 2 ||
      databits < 5 || databits > 8) {
    return false;
  }
  cfmakeraw(t);
  t->c_iflag &= ~(IXON | IXOFF | IXANY);
  if (parity != 0) t->c_iflag |= INPCK;
  t->c_cflag &= ~(CSIZE | PARENB | PARODD | CSTOPB | CRTSCTS);
  t->c_cflag |= kSizes[databits - 5] | CLOCAL | HUPCL | CREAD;
  if (parity != 0) t->c_cflag |= PARENB;
  if (parity == 1) t->c_cflag |= PARODD;
  if (stopbits == 2) t->c_cflag |= CSTOPB;
  t->c_cc[VMIN] = 0;
  t->c_cc[VTIME] = 0;
  cfsetispeed(t, speed);
  cfsetospeed(t, speed);
  return true;
}

}  // namespace serial
