/*
 * Turns keyframe tracks into the variant maps the interface reads. Each keyframe is looked at
 * together with its neighbours, because the gaps on both sides decide whether its tangents match a
 * preset or are custom. Key times are stored in clip-local microseconds and leave as timeline
 * seconds.
 */
#include "controller/keyframemaps.h"

#include "controller/interfacetime.h"
#include "controller/variantmapbuilder.h"

#include <QtGlobal>

#include <cmath>
#include <iterator>

namespace {

constexpr double kZero = 1e-12;

bool isZero(double v)
{
    return std::abs(v) <= kZero;
}

// Whether the tangents are other than plain linear, hold or the "ease" preset for these gaps to the
// neighbouring keyframes (0 where there is none).
bool customTangents(const tovel::Keyframe &key, double gapBefore, double gapAfter)
{
    if (key.hold)
        return false;
    if (!isZero(key.inDy) || !isZero(key.outDy))
        return true;
    if (isZero(key.inDx) && isZero(key.outDx))
        return false;
    // qFuzzyCompare is relative and unfit for values at 0, hence the 1 added to both sides. With
    // gaps of 300000 and 600000 us the preset is inDx -100000 and outDx 200000; once a neighbour
    // moves, the same handles read as custom.
    const bool ease =
        qFuzzyCompare(key.inDx + 1.0, 1.0 - gapBefore / 3.0) && qFuzzyCompare(key.outDx + 1.0, 1.0 + gapAfter / 3.0);
    return !ease;
}

QString easingName(const tovel::Keyframe &key)
{
    if (key.hold)
        return QStringLiteral("hold");
    // Flat handles of any length read as ease, and sloped ones fall through to linear, so the name
    // alone does not tell a preset from a custom curve.
    if (isZero(key.inDy) && isZero(key.outDy) && (!isZero(key.inDx) || !isZero(key.outDx)))
        return QStringLiteral("ease");
    return QStringLiteral("linear");
}

double tangentSeconds(double dxUs)
{
    // Cut towards zero to whole microseconds: -33333.3 gives -0.033333. Infinities and NaN pass
    // through unchanged.
    return std::isfinite(dxUs) ? std::trunc(dxUs) / 1e6 : dxUs;
}

} // namespace

QVariantList keyframesToList(const tovel::KeyframeTrack &track, tovel::TimeUs clipStartUs)
{
    const QMap<tovel::TimeUs, tovel::Keyframe> &keys = track.keyframes;
    QVariantList list;
    list.reserve(keys.size());
    for (auto it = keys.cbegin(); it != keys.cend(); ++it) {
        const tovel::Keyframe &key = it.value();
        // A missing neighbour counts as a gap of 0, which matches the zero handle that ease leaves
        // on that side.
        const double before = it == keys.cbegin() ? 0.0 : double(it.key() - std::prev(it).key());
        const auto after = std::next(it);
        const double gapAfter = after == keys.cend() ? 0.0 : double(after.key() - it.key());
        // In the order of the keys, which is the map's own.
        list.append(VariantMapBuilder()
                        .add(QStringLiteral("corner"), key.corner)
                        .add(QStringLiteral("custom"), customTangents(key, before, gapAfter))
                        .add(QStringLiteral("easing"), easingName(key))
                        .add(QStringLiteral("hold"), key.hold)
                        .add(QStringLiteral("inDx"), tangentSeconds(key.inDx))
                        .add(QStringLiteral("inDy"), key.inDy)
                        .add(QStringLiteral("outDx"), tangentSeconds(key.outDx))
                        .add(QStringLiteral("outDy"), key.outDy)
                        .add(QStringLiteral("seconds"), usToSeconds(clipStartUs + it.key()))
                        .add(QStringLiteral("value"), key.value)
                        .take());
    }
    return list;
}

QVariantMap keyframeTrackMap(const tovel::KeyframeTrack &track, tovel::TimeUs clipStartUs)
{
    // Most tracks of most clips are empty: they share one map.
    static const QVariantMap kEmpty{{QStringLiteral("points"), QVariantList()}};
    if (track.keyframes.isEmpty())
        return kEmpty;
    return QVariantMap{{QStringLiteral("points"), keyframesToList(track, clipStartUs)}};
}
