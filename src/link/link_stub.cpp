// Placeholder definitions so that the tree links while the real ones are written.
#include "link/dialogue.h"
#include "link/linksetup.h"

void putout(const char*, int) {}
void flush() {}
int getstr(char*, int) { return 0; }
int putoutandwaitfor(const char*, int, int, int, ...) { return 0; }
portrow portparams() { return {0x3F8, 12, 4}; }
void linksetup(callstate&) {}
void hangup() {}
