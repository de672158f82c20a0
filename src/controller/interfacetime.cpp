#include "controller/interfacetime.h"

#include <cmath>
#include <limits>

namespace {

// A whole number of microseconds held in a double, saturated into the range of TimeUs.
tovel::TimeUs saturatedUs(double us)
{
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

} // namespace

tovel::TimeUs secondsToUs(double seconds)
{
    // Rounded, not truncated: a time given out as us / 1e6 must come back as the same us, and
    // 8200000 / 1e6 * 1e6 is 8199999.999... in doubles.
    return saturatedUs(std::round(seconds * 1000000.0));
}

tovel::TimeUs roundedUs(double us)
{
    return saturatedUs(std::round(us));
}

double usToSeconds(tovel::TimeUs us)
{
    return double(us) / 1000000.0;
}
