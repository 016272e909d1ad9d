// The setter's parts, for its table (consumers.cpp): the first setting (firstset.cpp) and the
// convergence's passes and ends (passset.cpp). Each is the consumer entry of that name.
#pragma once
#include "clock/consumer.h"

callresult setpcmidnight(callstate& cs, pcmidnightstep& e_step);
callresult setnewdate(const dosdate& s_d, const dosdate& s_shownpc, const dosdate& s_shown);
callresult setfirst(callstate& cs, const firstreading& f);

callresult setpass(callstate& cs, const sample& s);
int settimedout(const callstate& cs, int64_t t_entry);
callresult settimeoutend(callstate& cs);
callresult setescend(callstate& cs);
callresult sethungupend(callstate& cs);
