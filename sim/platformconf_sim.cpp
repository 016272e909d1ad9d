// The configuration's device and paths in the simulated world: kept in the run's record, so
// that nothing of one run reaches the process's environment or the next run.
#include <cstdio>

#include "ground/platformconf.h"
#include "world_state.h"

const char* defaultconfigpath() { return sim::world().o.config_path.c_str(); }

void setportdevice(int i_port, const char* c_path) {
  sim::call();
  sim::world().rec.device = c_path;
  sim::world().rec.device_port = i_port;
}

void portdevicename(int i_port, char* c_buf, unsigned u_size) {
  const sim::record& r = sim::world().rec;
  if (r.device_port == i_port && !r.device.empty()) {
    std::snprintf(c_buf, u_size, "%s", r.device.c_str());
  } else {
    std::snprintf(c_buf, u_size, "COM%d", i_port + 1);
  }
}

int checkportdevice(int i_port) {
  sim::call();
  if (!sim::world().o.device_missing) return 0;
  char c_name[256];
  portdevicename(i_port, c_name, sizeof c_name);
  sim::world().rec.errors +=
      "zavtime: " + std::string(c_name) + ": cannot use the device (No such file or directory)\n";
  return -1;
}

void setplatformpath(const char* c_var, const char* c_path) {
  sim::call();
  sim::world().rec.paths.emplace_back(c_var, c_path);
}
