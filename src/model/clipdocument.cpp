/*
 * Converts clips to JSON objects and back, together with the keyframe tracks, effects, masks and
 * subtitle cues nested in them. clipToJson and clipFromJson call the smaller converters, and the
 * effect pair calls the keyframe pair again for animated parameters. Writing uses one current
 * form, while reading also takes older ones: a plain number as volume, one interpolation name for
 * a whole track, and a posX, posY and scale transform that becomes canvas pixels. Missing or
 * mistyped values end as defaults instead of errors.
 */
#include "model/clipdocument.h"

#include "model/jsonfields.h"
#include "model/legacydocument.h"
#include "model/subtitlecues.h"

#include <algorithm>
#include <cmath>

namespace tovel {

namespace {

using namespace tovel::json;

// A keyframe whose four handle offsets all lie within this bound is written without them.
// evaluateKeyframeTrack uses an equal bound to choose a straight line, so a straight segment is
// still straight after loading.
constexpr double kZeroHandle = 1e-12;

// A mask feather in pixels of the mask picture. Beyond a picture's size a feather blurs no
// further, so a document's value is bounded on reading rather than handed on to the rasterizer.
constexpr double kMaxMaskFeather = 8192;

// A missing or non-object member gives an empty, enabled track, which leaves the value to the
// property's default.
KeyframeTrack trackMember(const QJsonObject &o, QLatin1String key)
{
    return keyframeTrackFromJson(o.value(key).toObject());
}

// The older whole-track interpolation: "hold" makes every key a hold key, "ease" gives every key
// flat handles reaching a third of the way to its neighbours.
void applyInterpolation(KeyframeTrack &track, const QString &interpolation)
{
    const bool hold = interpolation == QLatin1String("hold");
    const bool ease = interpolation == QLatin1String("ease");
    if (!hold && !ease)
        return;
    QMap<TimeUs, Keyframe> &keys = track.keyframes;
    // Both modes overwrite what the keyframe carried itself, so a stored corner or handle does not
    // survive an older interpolation name.
    for (auto it = keys.begin(); it != keys.end(); ++it) {
        Keyframe &k = it.value();
        k.hold = hold;
        k.corner = false;
        k.inDy = 0.0;
        k.outDy = 0.0;
        k.inDx = 0.0;
        k.outDx = 0.0;
        if (ease) {
            // The outermost sides have no neighbour and keep a zero handle. With ease and keys at
            // 0, 3000000 and 9000000, the middle key gets inDx -1000000 and outDx 2000000; with
            // both dy at 0 the curve enters and leaves it level.
            if (it != keys.begin())
                k.inDx = -double(it.key() - std::prev(it).key()) / 3.0;
            const auto next = std::next(it);
            if (next != keys.end())
                k.outDx = double(next.key() - it.key()) / 3.0;
        }
    }
}

} // namespace

// Leaves out zero handles, a corner or hold that is off and an enabled flag that is on, because
// keyframeTrackFromJson assumes exactly these for missing keys. A default changed on one side has
// to change on the other too.
QJsonObject keyframeTrackToJson(const KeyframeTrack &track)
{
    QJsonArray keys;
    for (auto it = track.keyframes.cbegin(); it != track.keyframes.cend(); ++it) {
        const Keyframe &k = it.value();
        QJsonObject o{{QLatin1String("timeUs"), timeValue(it.key())}, {QLatin1String("value"), k.value}};
        if (std::abs(k.inDx) > kZeroHandle || std::abs(k.inDy) > kZeroHandle || std::abs(k.outDx) > kZeroHandle
            || std::abs(k.outDy) > kZeroHandle) {
            o.insert(QLatin1String("inDx"), k.inDx);
            o.insert(QLatin1String("inDy"), k.inDy);
            o.insert(QLatin1String("outDx"), k.outDx);
            o.insert(QLatin1String("outDy"), k.outDy);
        }
        if (k.corner)
            o.insert(QLatin1String("corner"), true);
        if (k.hold)
            o.insert(QLatin1String("hold"), true);
        keys.append(o);
    }
    QJsonObject o{{QLatin1String("keyframes"), keys}};
    if (!track.enabled)
        o.insert(QLatin1String("enabled"), false);
    return o;
}

KeyframeTrack keyframeTrackFromJson(const QJsonObject &o)
{
    KeyframeTrack track;
    track.enabled = readBool(o, QLatin1String("enabled"), true);
    const QString interpolation = o.value(QLatin1String("interpolation")).toString();
    const QJsonArray keys = o.value(QLatin1String("keyframes")).toArray();
    for (const QJsonValue &element : keys) {
        const QJsonObject ko = element.toObject();
        Keyframe k;
        // A missing value becomes 1.0, not the 0 of a fresh Keyframe.
        k.value = readDouble(ko, QLatin1String("value"), 1.0);
        k.inDx = readDouble(ko, QLatin1String("inDx"), 0.0);
        k.inDy = readDouble(ko, QLatin1String("inDy"), 0.0);
        k.outDx = readDouble(ko, QLatin1String("outDx"), 0.0);
        k.outDy = readDouble(ko, QLatin1String("outDy"), 0.0);
        k.corner = readBool(ko, QLatin1String("corner"), false);
        k.hold = readBool(ko, QLatin1String("hold"), false);
        // The map orders by time, so the array may be unsorted. Of two elements with the same
        // time, the later one replaces the earlier.
        track.keyframes.insert(readTime(ko, QLatin1String("timeUs"), 0), k);
    }
    // Has to wait until the keyframes are all in the map, since the ease handles are measured to
    // the neighbours on both sides.
    applyInterpolation(track, interpolation);
    return track;
}

QJsonArray effectsToJson(const QList<EffectInstance> &effects)
{
    QJsonArray array;
    for (const EffectInstance &e : effects) {
        QJsonObject o{
            {QLatin1String("name"), e.name},
            {QLatin1String("catalogId"), e.catalogId},
            {QLatin1String("parameters"), variantMapToJson(e.parameters)},
        };
        QJsonObject tracks;
        for (auto it = e.paramKeyframes.cbegin(); it != e.paramKeyframes.cend(); ++it) {
            // A parameter whose track has no keyframes is dropped, along with that track's enabled
            // flag, and is absent from the map after reading.
            if (!it.value().keyframes.isEmpty())
                tracks.insert(it.key(), keyframeTrackToJson(it.value()));
        }
        if (!tracks.isEmpty())
            o.insert(QLatin1String("paramKeyframes"), tracks);
        array.append(o);
    }
    return array;
}

// Each array element yields one effect, a default one if the element is not an object, so the
// order and length of the list are kept.
QList<EffectInstance> effectsFromJson(const QJsonArray &array)
{
    QList<EffectInstance> effects;
    effects.reserve(array.size());
    for (const QJsonValue &element : array) {
        const QJsonObject o = element.toObject();
        EffectInstance e;
        e.name = readString(o, QLatin1String("name"), e.name);
        e.catalogId = readString(o, QLatin1String("catalogId"), e.catalogId);
        e.parameters = variantMapFromJson(o.value(QLatin1String("parameters")).toObject());
        const QJsonObject tracks = o.value(QLatin1String("paramKeyframes")).toObject();
        for (auto it = tracks.constBegin(); it != tracks.constEnd(); ++it)
            e.paramKeyframes.insert(it.key(), keyframeTrackFromJson(it.value().toObject()));
        effects.append(e);
    }
    return effects;
}

QJsonObject maskToJson(const ClipMask &m)
{
    QJsonArray points;
    for (const QPointF &p : m.points)
        points.append(QJsonArray{p.x(), p.y()});
    // matteSrcOffsetUs goes in as a 64-bit integer, where cue and keyframe times pass through
    // timeValue as doubles. Qt reports both as numbers, so readTime accepts either.
    return QJsonObject{
        {QLatin1String("shape"), maskShapeToString(m.shape)},
        {QLatin1String("x"), m.x},
        {QLatin1String("y"), m.y},
        {QLatin1String("w"), m.w},
        {QLatin1String("h"), m.h},
        {QLatin1String("rotation"), m.rotation},
        {QLatin1String("feather"), m.feather},
        {QLatin1String("invert"), m.invert},
        {QLatin1String("points"), points},
        {QLatin1String("mattePath"), m.mattePath},
        {QLatin1String("matteSrcOffsetUs"), QJsonValue(qint64(m.matteSrcOffsetUs))},
    };
}

ClipMask maskFromJson(const QJsonObject &o)
{
    ClipMask m;
    // Keeps the default mask whole. Going on would set its shape to None, the fallback for a
    // missing name, whatever the struct's own default is.
    if (o.isEmpty())
        return m;
    m.shape = maskShapeFromString(o.value(QLatin1String("shape")).toString());
    m.x = readDouble(o, QLatin1String("x"), m.x);
    m.y = readDouble(o, QLatin1String("y"), m.y);
    m.w = readDouble(o, QLatin1String("w"), m.w);
    m.h = readDouble(o, QLatin1String("h"), m.h);
    m.rotation = readDouble(o, QLatin1String("rotation"), m.rotation);
    // A feather of -5 becomes 0 and one of 20000 becomes 8192.
    m.feather = std::clamp(readDouble(o, QLatin1String("feather"), m.feather), 0.0, kMaxMaskFeather);
    m.invert = readBool(o, QLatin1String("invert"), m.invert);
    // Points are [x, y] pairs. An entry that is no array or has fewer than two values is skipped
    // and the later points move up; [3, 4, 5] gives (3, 4), and a coordinate that is not a number
    // counts as 0.
    for (const QJsonValue &element : o.value(QLatin1String("points")).toArray()) {
        if (!element.isArray())
            continue;
        const QJsonArray pair = element.toArray();
        if (pair.size() < 2)
            continue;
        m.points.append(QPointF(pair.at(0).toDouble(0.0), pair.at(1).toDouble(0.0)));
    }
    m.mattePath = readString(o, QLatin1String("mattePath"), m.mattePath);
    m.matteSrcOffsetUs = readTime(o, QLatin1String("matteSrcOffsetUs"), m.matteSrcOffsetUs);
    return m;
}

QJsonArray subtitleCuesToJson(const QList<SubtitleCue> &cues)
{
    QJsonArray array;
    for (const SubtitleCue &cue : cues) {
        array.append(QJsonObject{{QLatin1String("startUs"), timeValue(cue.startUs)},
                                 {QLatin1String("endUs"), timeValue(cue.endUs)},
                                 {QLatin1String("text"), cue.text}});
    }
    return array;
}

QList<SubtitleCue> subtitleCuesFromJson(const QJsonArray &array)
{
    QList<SubtitleCue> cues;
    cues.reserve(array.size());
    for (const QJsonValue &element : array) {
        const QJsonObject o = element.toObject();
        cues.append({readTime(o, QLatin1String("startUs"), 0), readTime(o, QLatin1String("endUs"), 0),
                     readString(o, QLatin1String("text"), QString())});
    }
    // The writer keeps the list's order, so sorting happens on reading, and the cues in a document
    // may stand in any order.
    sortSubtitleCues(cues);
    return cues;
}

// Writes the same members whatever the clip's type. The x, y, width and height tracks are written
// as objects even when they hold no keyframes, and clipFromJson depends on this: an object under x
// or width is how it recognises the current transform form. Omitting empty tracks here would send
// such a clip through the older conversion, which gives it a position and size of its own.
QJsonObject clipToJson(const Clip &c)
{
    return QJsonObject{
        {QLatin1String("id"), c.id},
        {QLatin1String("assetId"), c.assetId},
        {QLatin1String("linkId"), c.linkId},
        {QLatin1String("suppressEmbeddedAudio"), c.suppressEmbeddedAudio},
        {QLatin1String("type"), clipTypeToString(c.type)},
        {QLatin1String("name"), c.name},
        {QLatin1String("textContent"), c.textContent},
        {QLatin1String("textStyle"), textStyleToJson(c.textStyle)},
        {QLatin1String("subtitleCues"), subtitleCuesToJson(c.subtitleCues)},
        {QLatin1String("shapeStyle"), shapeStyleToJson(c.shapeStyle)},
        {QLatin1String("path"), c.path},
        {QLatin1String("thumbnailPath"), c.thumbnailPath},
        {QLatin1String("filmstripPath"), c.filmstripPath},
        {QLatin1String("emoji"), c.emoji},
        {QLatin1String("blendMode"), blendModeToString(c.blendMode)},
        {QLatin1String("speed"), c.speed},
        {QLatin1String("speedCurve"), speedCurveToJson(c.speedCurve)},
        {QLatin1String("reverse"), c.reverse},
        {QLatin1String("flipH"), c.flipH},
        {QLatin1String("flipV"), c.flipV},
        {QLatin1String("mask"), maskToJson(c.mask)},
        {QLatin1String("faceTrackPath"), c.faceTrackPath},
        {QLatin1String("faceTrackSrcOffsetUs"), QJsonValue(qint64(c.faceTrackSrcOffsetUs))},
        {QLatin1String("fadeInUs"), timeValue(c.fadeInUs)},
        {QLatin1String("fadeOutUs"), timeValue(c.fadeOutUs)},
        {QLatin1String("fadeCurve"), fadeCurveToString(c.fadeCurve)},
        {QLatin1String("timelineStartUs"), timeValue(c.timelineStartUs)},
        {QLatin1String("timelineDurationUs"), timeValue(c.timelineDurationUs)},
        {QLatin1String("srcInUs"), timeValue(c.srcInUs)},
        {QLatin1String("srcOutUs"), timeValue(c.srcOutUs)},
        {QLatin1String("volume"), keyframeTrackToJson(c.volume)},
        {QLatin1String("opacity"), keyframeTrackToJson(c.opacity)},
        {QLatin1String("x"), keyframeTrackToJson(c.x)},
        {QLatin1String("y"), keyframeTrackToJson(c.y)},
        {QLatin1String("width"), keyframeTrackToJson(c.width)},
        {QLatin1String("height"), keyframeTrackToJson(c.height)},
        {QLatin1String("rotation"), keyframeTrackToJson(c.rotation)},
        {QLatin1String("effects"), effectsToJson(c.effects)},
        {QLatin1String("audioEffects"), effectsToJson(c.audioEffects)},
    };
}

Clip clipFromJson(const QJsonObject &o, int canvasWidth, int canvasHeight)
{
    Clip c;
    // A stored id is kept even when it is an empty string; only a missing or non-string one is
    // replaced. The fresh id is an argument and so is created on every call, used or not.
    c.id = readString(o, QLatin1String("id"), newId());
    c.assetId = readString(o, QLatin1String("assetId"), c.assetId);
    c.linkId = readString(o, QLatin1String("linkId"), c.linkId);
    c.suppressEmbeddedAudio = readBool(o, QLatin1String("suppressEmbeddedAudio"), c.suppressEmbeddedAudio);
    // Unknown or missing names do not fail: the type falls back to video, and further down the
    // blend mode to normal and the fade curve to smooth.
    c.type = clipTypeFromString(o.value(QLatin1String("type")).toString());
    c.name = readString(o, QLatin1String("name"), c.name);
    c.textContent = readString(o, QLatin1String("textContent"), c.textContent);
    c.textStyle = textStyleFromJson(o.value(QLatin1String("textStyle")).toObject());
    c.subtitleCues = subtitleCuesFromJson(o.value(QLatin1String("subtitleCues")).toArray());
    c.shapeStyle = shapeStyleFromJson(o.value(QLatin1String("shapeStyle")).toObject());
    c.path = readString(o, QLatin1String("path"), c.path);
    c.thumbnailPath = readString(o, QLatin1String("thumbnailPath"), c.thumbnailPath);
    c.filmstripPath = readString(o, QLatin1String("filmstripPath"), c.filmstripPath);
    c.emoji = readString(o, QLatin1String("emoji"), c.emoji);
    c.blendMode = blendModeFromString(o.value(QLatin1String("blendMode")).toString());
    c.speed = readDouble(o, QLatin1String("speed"), c.speed);
    c.speedCurve = speedCurveFromJson(o.value(QLatin1String("speedCurve")).toArray());
    c.reverse = readBool(o, QLatin1String("reverse"), c.reverse);
    c.flipH = readBool(o, QLatin1String("flipH"), c.flipH);
    c.flipV = readBool(o, QLatin1String("flipV"), c.flipV);
    c.mask = maskFromJson(o.value(QLatin1String("mask")).toObject());
    c.faceTrackPath = readString(o, QLatin1String("faceTrackPath"), c.faceTrackPath);
    c.faceTrackSrcOffsetUs = readTime(o, QLatin1String("faceTrackSrcOffsetUs"), c.faceTrackSrcOffsetUs);
    c.fadeInUs = readTime(o, QLatin1String("fadeInUs"), c.fadeInUs);
    c.fadeOutUs = readTime(o, QLatin1String("fadeOutUs"), c.fadeOutUs);
    c.fadeCurve = fadeCurveFromString(o.value(QLatin1String("fadeCurve")).toString());
    c.timelineStartUs = readTime(o, QLatin1String("timelineStartUs"), c.timelineStartUs);
    c.timelineDurationUs = readTime(o, QLatin1String("timelineDurationUs"), c.timelineDurationUs);
    c.srcInUs = readTime(o, QLatin1String("srcInUs"), c.srcInUs);
    c.srcOutUs = readTime(o, QLatin1String("srcOutUs"), c.srcOutUs);

    // Older documents hold the volume as a plain number.
    const QJsonValue volume = o.value(QLatin1String("volume"));
    // A number such as 0.5 becomes a keyframe at time 0 with that value, and a missing volume
    // becomes 1.0 in the same way. An object without keyframes gives an empty track instead.
    if (volume.isObject())
        c.volume = keyframeTrackFromJson(volume.toObject());
    else
        setKeyframe(c.volume.keyframes, 0, volume.toDouble(1.0));

    c.opacity = trackMember(o, QLatin1String("opacity"));
    c.rotation = trackMember(o, QLatin1String("rotation"));
    c.effects = effectsFromJson(o.value(QLatin1String("effects")).toArray());
    c.audioEffects = effectsFromJson(o.value(QLatin1String("audioEffects")).toArray());

    // Either key holding an object settles the current form, and a missing track among the four is
    // then empty. Otherwise the older keys are read, even when the clip has no transform at all:
    // centre 0.5 and scale 1.0 then apply, which on a 1920 by 1080 canvas gives x 0, y 0, width
    // 1920 and height 1080.
    if (o.value(QLatin1String("x")).isObject() || o.value(QLatin1String("width")).isObject()) {
        c.x = trackMember(o, QLatin1String("x"));
        c.y = trackMember(o, QLatin1String("y"));
        c.width = trackMember(o, QLatin1String("width"));
        c.height = trackMember(o, QLatin1String("height"));
    } else {
        const KeyframeTrack scale = trackMember(o, QLatin1String("scale"));
        const KeyframeTrack posY = trackMember(o, QLatin1String("posY"));
        const KeyframeTrack posX = trackMember(o, QLatin1String("posX"));
        // Raises a canvas size of 0 or below to 1, the least the conversion expects. The three
        // tracks share one type, so a mistaken order of arguments would still compile: it is posX,
        // posY, scale.
        convertLegacyClipTransform(c, posX, posY, scale, std::max(canvasWidth, 1), std::max(canvasHeight, 1));
    }
    return c;
}

} // namespace tovel
