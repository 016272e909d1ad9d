// The PC clock's constants: the BIOS tick count runs 1573040 ticks a day, 0 to 1573039, and a
// day has 86400 seconds. Shared by the program, both platforms and the tests.
#pragma once
#include <cstdint>

constexpr uint32_t ul_ticksperday = 1573040;
constexpr uint32_t ul_secsperday = 86400;
constexpr double gd_tickspersec = double{ul_ticksperday} / ul_secsperday;  // 18.2064814...
