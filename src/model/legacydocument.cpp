/*
 * Reads assets and clips of first-version documents and converts older clip transforms to the
 * current tracks. First-version entries get new ids and have their seconds turned into
 * microseconds. Clips refer to assets by position, so the new asset ids reach them through
 * assetOrder, which has to be filled before the clips are read. The transform conversion turns
 * fractions of the canvas into tracks with one keyframe each.
 */
#include "model/legacydocument.h"

#include "model/jsonfields.h"

#include <algorithm>
#include <cmath>

namespace tovel {

namespace {

using namespace tovel::json;

// 1.5 gives 1500000, and a missing or non-numeric value gives 0; the product is cut to the range
// that timeFromDouble allows.
TimeUs readSeconds(const QJsonObject &o, QLatin1String key)
{
    return timeFromDouble(o.value(key).toDouble(0.0) * 1000000.0);
}

// The older keys are fractions of the canvas. Beyond a million canvases they are cut there (and a
// value that is not a number takes the key's default), so that the pixels made from them stay
// finite: an infinite value would be written as null and read back as 1, moving the clip.
constexpr double kMaxLegacyFraction = 1e6;

double legacyFraction(const KeyframeTrack &track, double fallback)
{
    if (track.keyframes.isEmpty())
        return fallback;
    // A first keyframe after time 0 still supplies the value, because evaluation extends it
    // backwards.
    const double value = evaluateKeyframeTrack(track, 0);
    // NaN is tested first because std::clamp would let it through.
    return std::isnan(value) ? fallback : std::clamp(value, -kMaxLegacyFraction, kMaxLegacyFraction);
}

} // namespace

Asset assetFromJsonV1(const QJsonObject &o)
{
    Asset a;
    a.id = newId();
    a.name = readString(o, QLatin1String("name"), a.name);
    a.kind = assetKindFromString(o.value(QLatin1String("kind")).toString());
    a.duration = readString(o, QLatin1String("duration"), a.duration);
    a.durationUs = readSeconds(o, QLatin1String("durationSeconds"));
    a.path = readString(o, QLatin1String("path"), a.path);
    a.thumbnailPath = readString(o, QLatin1String("thumbnailPath"), a.thumbnailPath);
    a.filmstripPath = readString(o, QLatin1String("filmstripPath"), a.filmstripPath);
    return a;
}

Clip clipFromJsonV1(const QJsonObject &o, const QStringList &assetOrder)
{
    Clip c;
    c.id = newId();
    c.name = readString(o, QLatin1String("name"), c.name);
    c.path = readString(o, QLatin1String("path"), c.path);
    c.type = clipTypeFromString(o.value(QLatin1String("kind")).toString());
    c.textContent = readString(o, QLatin1String("textContent"), c.textContent);
    c.thumbnailPath = readString(o, QLatin1String("thumbnailPath"), c.thumbnailPath);
    c.filmstripPath = readString(o, QLatin1String("filmstripPath"), c.filmstripPath);
    c.timelineStartUs = readSeconds(o, QLatin1String("start"));
    c.timelineDurationUs = readSeconds(o, QLatin1String("duration"));
    c.srcInUs = readSeconds(o, QLatin1String("inPoint"));
    c.srcOutUs = readSeconds(o, QLatin1String("outPoint"));
    // A missing, fractional or out-of-range index leaves assetId at its default.
    const int index = readInt(o, QLatin1String("assetIndex"), -1);
    if (index >= 0 && index < assetOrder.size())
        c.assetId = assetOrder.at(index);
    return c;
}

KeyframeTrack constantKeyframeTrack(double value)
{
    KeyframeTrack track;
    setKeyframe(track.keyframes, 0, value);
    return track;
}

void convertLegacyClipTransform(Clip &clip, const KeyframeTrack &posX, const KeyframeTrack &posY,
                                const KeyframeTrack &scale, int canvasWidth, int canvasHeight)
{
    // On a 1920 by 1080 canvas, posX 0.25, posY 0.5 and scale 0.5 give a width of 960 and a height
    // of 540, then x = 480 - 480 = 0 and y = 540 - 270 = 270.
    const double W = canvasWidth;
    const double H = canvasHeight;
    const double px = legacyFraction(posX, 0.5);
    const double py = legacyFraction(posY, 0.5);
    const double s = legacyFraction(scale, 1.0);
    // A zero or negative scale still leaves one pixel, and the corner is computed from this raised
    // size so that the centre stays put.
    const double w = std::max(W * s, 1.0);
    const double h = std::max(H * s, 1.0);
    clip.x = constantKeyframeTrack(W * px - w * 0.5);
    clip.y = constantKeyframeTrack(H * py - h * 0.5);
    clip.width = constantKeyframeTrack(w);
    clip.height = constantKeyframeTrack(h);
    // posX alone decides the hold flag for the four tracks; each has exactly the keyframe made
    // above, so begin() is valid.
    if (!posX.keyframes.isEmpty() && posX.keyframes.cbegin().value().hold) {
        for (KeyframeTrack *track : {&clip.x, &clip.y, &clip.width, &clip.height})
            track->keyframes.begin().value().hold = true;
    }
}

} // namespace tovel
