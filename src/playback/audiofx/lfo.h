#pragma once

#include <cmath>

namespace tovel::audiofx {

// The modulation processors' oscillator: a phase in cycles in [0, 1) and a sine between 0 and 1.
inline double lfoValue(double phase)
{
    return (std::sin(2.0 * M_PI * phase) + 1.0) * 0.5;
}

inline void advanceLfoPhase(double &phase, double increment)
{
    phase += increment;
    if (phase >= 1.0)
        phase -= std::floor(phase);
}

} // namespace tovel::audiofx
