// The program on Linux: the platform is put in place (stdout unbuffered, the exit guard and
// its signal handlers, the terminal in key mode), then the program runs; it never returns.
#include "driver/driver.h"
#include "platform/exitguard_posix.h"

int main(int argc, char** argv) {
  platform_start();
  zavmain(argc, argv);
}
