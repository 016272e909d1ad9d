// The three consumers of a call's samples. Every entry is filled: a consumer has no default.
#include "clock/consumer.h"
#include "clock/measurer.h"
#include "clock/setter.h"

const consumer setter = {
    .pcmidnight = setpcmidnight,
    .newdate = setnewdate,
    .first = setfirst,
    .pass = setpass,
    .timedout = settimedout,
    .timeoutend = settimeoutend,
    .escend = setescend,
    .hungupend = sethungupend,
};

const consumer measurer = {
    .pcmidnight = measurepcmidnight,
    .newdate = measurenewdate,
    .first = measurefirst,
    .pass = measurepass,
    .timedout = measuretimedout,
    .timeoutend = measuretimeoutend,
    .escend = measureescend,
    .hungupend = measurehungupend,
};

const consumer feeder = {
    .pcmidnight = measurepcmidnight,
    .newdate = measurenewdate,
    .first = measurefirst,
    .pass = feedpass,
    .timedout = measuretimedout,
    .timeoutend = feedtimeoutend,
    .escend = feedescend,
    .hungupend = feedhungupend,
};
