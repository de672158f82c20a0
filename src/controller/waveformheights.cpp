/*
 * Turns decoded peaks into bar heights by taking the maximum of each bucket and putting it on a
 * decibel scale.
 */
#include "controller/waveformheights.h"

#include <algorithm>
#include <cmath>

QVariantList resampleWaveformPeaks(const QList<float> &values, int from, int to, int count)
{
    const qint64 n = values.size();
    const qint64 begin = std::clamp<qint64>(from, 0, n);
    const qint64 end = std::min<qint64>(to, n);
    if (n == 0 || count < 1 || end <= begin)
        return {};
    const qint64 span = end - begin;
    QVariantList heights;
    heights.reserve(count);
    for (qint64 i = 0; i < count; ++i) {
        // Bounds come from the whole span, so rounding never accumulates: 10 values in 4 buckets
        // split at 0, 2, 5, 7, 10.
        const qint64 a = begin + (i * span) / count;
        qint64 b = begin + ((i + 1) * span) / count;
        // With more buckets than values, neighbours repeat a value instead of being empty.
        if (b <= a)
            b = std::min(end, a + 1);
        float m = -1.0f;
        for (qint64 k = a; k < b; ++k)
            m = std::max(m, values.at(k));
        double height = 0.0;
        if (m == 0.0f)
            height = 0.05;
        else if (m > 0.0f)
            height = std::max(0.05, std::clamp(1.0 + 20.0 * std::log10(double(m)) / 48.0, 0.0, 1.0));
        heights.append(height);
    }
    return heights;
}
