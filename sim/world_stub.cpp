// Placeholder definitions so that the tree links while the real ones are written.
#include <cstdarg>
#include <cstdlib>

#include "control/console.h"
#include "link/serialkit.h"
#include "world.h"

int asisetv(int, int, int, int, int, int, int, int, int, int, int) { return 0; }
int asiopen(int, int, int, int, int, int, int, int, int, int) { return -1; }
int asiputc(int, int) { return 0; }
int asigetc(int) { return -1; }
void _asiexit(int code) { std::exit(code); }
int gfkbhit() { return 0; }
int getkey() { return 0; }
uint32_t getticks() { return 0; }
int32_t setticks(uint32_t t) { return static_cast<int32_t>(t); }
void getdosdate(dosdate* d) { *d = {1994, 3, 2}; }
void setdosdate(const dosdate*) {}
void setdostime(const dostime*) {}
int32_t caltime() { return 0; }
void delay(unsigned) {}
int conkbhit() { return 0; }
int congetch() { return 0; }
void conprintf(const char*, ...) {}
namespace sim {
record run(const options&, const std::vector<std::string>&) { return {}; }
record runfn(const options&, const std::function<void()>&, const std::vector<std::string>&) {
  return {};
}
double now_s() { return 0; }
double pcticks_exact() { return 0; }
}  // namespace sim
