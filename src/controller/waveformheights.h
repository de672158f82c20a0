#pragma once

#include <QList>
#include <QVariantList>

// Drawing heights from peak values: count buckets over values[from, to), each the loudest value it
// covers on a 48 dB scale (1 full scale, the floor 0.05 for -48 dBFS, quieter sound and silence),
// 0 where nothing is decoded yet (values below 0). Empty without values, buckets or range.
QVariantList resampleWaveformPeaks(const QList<float> &values, int from, int to, int count);
