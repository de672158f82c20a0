#pragma once

#include "support/standinmodels.h"

#include <QDir>
#include <QFile>
#include <QtEndian>

#include <bit>
#include <cmath>
#include <cstdint>
#include <vector>

namespace denoisefixtures {

// The arrays of a stand-in's deepfilter-auxiliary.bin, read here independently of the engine.
struct Auxiliary {
    std::vector<float> filterbank; // 481 x 32
    std::vector<float> inverse;    // 32 x 481
    std::vector<float> window;     // 960
};

inline Auxiliary readAuxiliary(const QString &standin = QStringLiteral("deepfilternet3"))
{
    QFile f(QDir(tovel::test::standinModelDir(standin)).filePath(QStringLiteral("deepfilter-auxiliary.bin")));
    Auxiliary aux;
    if (!f.open(QIODevice::ReadOnly))
        return aux;
    const QByteArray bytes = f.readAll();
    const auto take = [&](int offsetFloats, int count) {
        std::vector<float> out(count);
        for (int i = 0; i < count && (offsetFloats + i + 1) * 4 <= bytes.size(); ++i)
            out[i] = std::bit_cast<float>(qFromLittleEndian<quint32>(bytes.constData() + 4 * (offsetFloats + i)));
        return out;
    };
    aux.filterbank = take(0, 481 * 32);
    aux.inverse = take(481 * 32, 32 * 481);
    aux.window = take(2 * 481 * 32, 960);
    return aux;
}

// A reproducible signal: a voiced-like tone whose level swells and fades over seconds (so that the
// running normalisations move) plus a little noise, at 48 kHz.
inline std::vector<float> testSignal(size_t n, uint32_t seed = 1)
{
    std::vector<float> x(n);
    uint32_t state = seed;
    for (size_t i = 0; i < n; ++i) {
        state = state * 1664525u + 1013904223u;
        const double noise = (static_cast<double>(state >> 8) / 16777216.0) - 0.5;
        const double t = static_cast<double>(i) / 48000.0;
        const double level = 0.5 + 0.45 * std::sin(2.0 * M_PI * 0.37 * t);
        x[i] = static_cast<float>(level * (0.3 * std::sin(2.0 * M_PI * 180.0 * t) + 0.12 * std::sin(2.0 * M_PI * 710.0 * t))
                                  + 0.05 * noise);
    }
    return x;
}

// Samples that make F frames: the largest count with (n + 959) / 480 + 1 == F.
inline size_t samplesForFrames(long frames)
{
    return static_cast<size_t>((frames - 1) * 480 + 479 - 959);
}

} // namespace denoisefixtures
