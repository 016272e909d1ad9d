// The measuring runs' parts, for their tables (consumers.cpp): the measurer (/Q) and the feeder
// (/N) share the first reading and the time-out, and differ in their passes and ends. Each is
// the consumer entry of that name.
#pragma once
#include "clock/consumer.h"

callresult measurepcmidnight(callstate& cs, pcmidnightstep& e_step);
callresult measurenewdate(const dosdate& s_d, const dosdate& s_shownpc, const dosdate& s_shown);
callresult measurefirst(callstate& cs, const firstreading& f);
int measuretimedout(const callstate& cs, int64_t t_entry);

callresult measurepass(callstate& cs, const sample& s);
callresult measuretimeoutend(callstate& cs);
callresult measureescend(callstate& cs);
callresult measurehungupend(callstate& cs);

callresult feedpass(callstate& cs, const sample& s);
callresult feedtimeoutend(callstate& cs);
callresult feedescend(callstate& cs);
callresult feedhungupend(callstate& cs);
