// The configuration's device and paths on Linux: a port's device replaces its ZAVTIME_COMn for
// this run; the call log's and the state folder's paths become their environment variables,
// unless the caller's environment already has them (a test or a one-off run redirects them so).
#include <sys/stat.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "ground/platformconf.h"
#include "platform/console_posix.h"
#include "platform/serialports_posix.h"

namespace {
std::string g_devices[serial::kPorts];  // devices named for this run; "": the port's usual one
}

namespace serial {
const std::string& device_override(int port) {
  static const std::string none;
  return port >= 0 && port < kPorts ? g_devices[port] : none;
}
}  // namespace serial

const char* defaultconfigpath() { return "/etc/zavtime.conf"; }

void setportdevice(int i_port, const char* c_path) {
  if (i_port >= 0 && i_port < serial::kPorts) g_devices[i_port] = c_path;
}

void portdevicename(int i_port, char* c_buf, unsigned u_size) {
  std::snprintf(c_buf, u_size, "%s", serial::port_device(i_port).c_str());
}

int checkportdevice(int i_port) {
  const std::string device = serial::port_device(i_port);
  struct stat st;
  if (stat(device.c_str(), &st) != 0) {
    errline("%s: cannot use the device (%s)", device.c_str(), std::strerror(errno));
    return -1;
  }
  if (!S_ISCHR(st.st_mode)) {
    errline("%s: not a character device, so no serial port", device.c_str());
    return -1;
  }
  return 0;
}

void setplatformpath(const char* c_var, const char* c_path) { setenv(c_var, c_path, 0); }
