// Placeholder definitions so that the tree links while the real ones are written.
#include "clock/datespp.h"
#include "clock/setting.h"
#include "control/tidyup.h"

const uint16_t md[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
void nextday(uint16_t&, uint16_t&, uint16_t&) {}
void prevday(uint16_t&, uint16_t&, uint16_t&) {}
void convert(int32_t, uint16_t&, uint16_t&, uint16_t&) {}
uint32_t loctime(uint32_t ul_s, int& i_carry) { i_carry = 0; return ul_s; }
uint16_t fullyear(uint16_t y) { return y; }
void setdosticks(int32_t) {}
void displ(double) {}
void initialsetting(callstate&) {}
void convergenceloop(callstate& cs) { tidyup(cs.tstart, cs.f_connecttime, 0); }
