// Calendar and time-of-day arithmetic, and writing the DOS time from a tick count.
#pragma once
#include <cstdint>

#include "ground/clocksvc.h"

// Days in month m (1..12) of year y. Leap year: the Gregorian rule (every fourth year, but a
// century only when divisible by 400: 2000 is one, 2100 is not).
uint16_t monthlength(uint16_t m, uint16_t y);

// The date one day later / earlier, in place, with the same leap-year rule.
// A month outside 1..12 is not a date: it is left unchanged.
void nextday(uint16_t& d, uint16_t& m, uint16_t& y);
void prevday(uint16_t& d, uint16_t& m, uint16_t& y);

// The same on a DOS date (four-digit year): one day later for i_days +1, earlier for -1.
void stepdosdate(dosdate& s, int i_days);

// 1 when the two DOS dates are the same day.
int samedate(const dosdate& a, const dosdate& b);

// Days from date b to date a (a minus b), with the same leap-year rule.
int32_t daysbetween(const dosdate& a, const dosdate& b);

// Splits seconds into hours (not reduced modulo 24), minutes and seconds.
void convert(int32_t ss, uint16_t& h, uint16_t& m, uint16_t& s);

// Sets the DOS time to the start of tick x, floored to the hundredth. 0, or -1 when the clock
// could not be written.
int setdosticks(int32_t x);
