#pragma once

#include <cmath>

namespace tovel::audiofx {

// The modulation processors' oscillator: a phase in cycles in [0, 1) and a sine between 0 and 1.
// The phase is kept in double so that slow rates do not drift; the sine itself is taken in float,
// which is plenty for a control signal and about twice as fast.
inline double lfoValue(double phase)
{
    return (std::sin(static_cast<float>(2.0 * M_PI * phase)) + 1.0f) * 0.5f;
}

inline void advanceLfoPhase(double &phase, double increment)
{
    phase += increment;
    if (phase >= 1.0)
        phase -= std::floor(phase);
}

} // namespace tovel::audiofx
