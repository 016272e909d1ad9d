// The four-digit year of a two-digit one, in a window of a hundred years fixed when the program
// is built: from twenty years before the build's year (so a build of 2026 reads 06..99 as
// 2006..2099 and 00..05 as 2100..2105). Every reader of a two-digit year uses it.
#pragma once
#include <cstdint>

// The first year of the window: the build's year less twenty.
extern const uint16_t gu_firstyear;

// The year that two-digit year y (0..99) names in the window starting at u_first. A year stepped
// past the ends of its century (100 after 99, -1 as 65535 before 0) is the year after the 99's
// or the year before the 00's.
uint16_t yearinwindow(uint16_t y, uint16_t u_first);

// yearinwindow(y, gu_firstyear).
uint16_t fullyear(uint16_t y);
