// A PC kept in UTC for a source that sends UTC, seen in the host's zone: the times shown are the
// local ones the user reads, and a change of the zone during the call is said once.
#pragma once
#include <cstdint>

#include "ground/clocksvc.h"

// The PC's seconds of day ul_secs (0..86399) and the date s_d that goes with them, moved into
// the host's zone now when i_utc (the PC is kept in UTC); unchanged otherwise.
void shownlocal(int i_utc, uint32_t& ul_secs, dosdate& s_d);

// The same for seconds of day alone.
uint32_t shownsecs(int i_utc, uint32_t ul_secs);

// Says, once for each change, that the host's zone is no longer l_zone (seconds east of UTC),
// and makes l_zone the new one. Nothing when i_utc is 0: a local source's times are its own.
void notezonechange(int i_utc, int32_t& l_zone);
