#pragma once

#include "model/timeus.h"

// Times cross the interface as double seconds.

// Seconds times 1 000 000, to the nearest whole microsecond (halves away from zero), so that every
// time given out as seconds comes back as the same microsecond; NaN gives 0 and values beyond the
// range of TimeUs saturate.
tovel::TimeUs secondsToUs(double seconds);
double usToSeconds(tovel::TimeUs us);

// A count of microseconds worked out in a double, to the nearest whole one (halves away from
// zero); NaN gives 0 and values beyond the range of TimeUs saturate.
tovel::TimeUs roundedUs(double us);
