#pragma once

#include "model/timeus.h"

// Times cross the interface as double seconds.

// Seconds times 1 000 000, truncated toward zero; NaN gives 0 and values beyond the range of
// TimeUs saturate.
tovel::TimeUs secondsToUs(double seconds);
double usToSeconds(tovel::TimeUs us);

// A count of microseconds worked out in a double, to the nearest whole one (halves away from
// zero); NaN gives 0 and values beyond the range of TimeUs saturate.
tovel::TimeUs roundedUs(double us);
