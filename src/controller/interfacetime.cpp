#include "controller/interfacetime.h"

#include <cmath>
#include <limits>

tovel::TimeUs secondsToUs(double seconds)
{
    const double us = seconds * 1000000.0;
    if (std::isnan(us))
        return 0;
    // The largest double below 2^63 keeps the conversion defined.
    constexpr double kLimit = 9223372036854774784.0;
    if (us >= kLimit)
        return std::numeric_limits<tovel::TimeUs>::max();
    if (us <= -kLimit)
        return std::numeric_limits<tovel::TimeUs>::min();
    return tovel::TimeUs(us);
}

double usToSeconds(tovel::TimeUs us)
{
    return double(us) / 1000000.0;
}
