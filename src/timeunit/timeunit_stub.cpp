// Placeholder definitions so that the tree links while the real ones are written.
#include "timeunit/timeunit.h"

void statuscheck(callstate&) {}
int getthedate(uint32_t&, uint16_t&, uint16_t&, uint16_t&) { return 0; }
int measure(double&) { return 1; }
void loopdelay(callstate&) {}
int gettim(double&, uint32_t&) { return 0; }
