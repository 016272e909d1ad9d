#include "control/driver.h"

int main(int argc, char** argv) { zavmain(argc, argv); }
