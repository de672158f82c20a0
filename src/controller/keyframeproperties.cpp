/*
 * Resolves property names to keyframe tracks, turns interface times into clip-local ones and
 * writes values under the auto-key rules. A name is first parsed as an effect parameter and,
 * failing that, looked up among the clip's own tracks. Writes end in writeAutoKeyValue, which sets
 * a keyframe, changes an existing one or refuses. The tracks and keyframes handed out point into
 * the clip, so they last only while its containers stay unchanged.
 */
#include "controller/keyframeproperties.h"

#include "controller/cliptiming.h"
#include "controller/interfacetime.h"

#include <algorithm>
#include <iterator>
#include <limits>
#include <utility>

namespace {

tovel::TimeUs distanceUs(tovel::TimeUs a, tovel::TimeUs b)
{
    const tovel::TimeUs d = cliptiming::subUs(a, b);
    if (d >= 0)
        return d;
    // Negating the smallest TimeUs would overflow, so its distance becomes the largest one.
    return d == std::numeric_limits<tovel::TimeUs>::min() ? std::numeric_limits<tovel::TimeUs>::max() : -d;
}

// One body serves const and mutable clips: the return type is the address of a member, so its
// constness follows ClipT. All the tracks returned here must share the type of opacity.
template <typename ClipT>
auto transformTrack(ClipT &clip, const QString &name) -> decltype(&clip.opacity)
{
    if (name == QLatin1String("opacity"))
        return &clip.opacity;
    if (name == QLatin1String("x") || name == QLatin1String("posX"))
        return &clip.x;
    if (name == QLatin1String("y") || name == QLatin1String("posY"))
        return &clip.y;
    if (name == QLatin1String("width") || name == QLatin1String("scale"))
        return &clip.width;
    if (name == QLatin1String("height"))
        return &clip.height;
    if (name == QLatin1String("rotation"))
        return &clip.rotation;
    if (name == QLatin1String("volume"))
        return &clip.volume;
    return nullptr;
}

} // namespace

std::optional<EffectParamProperty> parseEffectParamProperty(const QString &name)
{
    if (!name.startsWith(QLatin1String("fx.")))
        return std::nullopt;
    // The search starts behind the three characters of the prefix. In "fx.2.blur.x" the index is 2
    // and the key "blur.x", as later dots belong to the key.
    const qsizetype dot = name.indexOf(QLatin1Char('.'), 3);
    if (dot <= 3 || dot + 1 >= name.size())
        return std::nullopt;
    bool ok = false;
    const int index = name.mid(3, dot - 3).toInt(&ok, 10);
    // ok is false for text that is not a number and for one too large for an int; "fx.-1.a"
    // converts but fails on the sign.
    if (!ok || index < 0)
        return std::nullopt;
    return EffectParamProperty{index, name.mid(dot + 1)};
}

tovel::KeyframeTrack *transformTrackFor(tovel::Clip &clip, const QString &name)
{
    return transformTrack(clip, name);
}

const tovel::KeyframeTrack *transformTrackFor(const tovel::Clip &clip, const QString &name)
{
    return transformTrack(clip, name);
}

tovel::KeyframeTrack *keyframeTrackFor(tovel::Clip &clip, const QString &name, bool create)
{
    const std::optional<EffectParamProperty> param = parseEffectParamProperty(name);
    if (!param)
        return transformTrackFor(clip, name);
    // Only the upper bound is tested, because parsing has already refused negative indexes.
    if (param->index >= clip.effects.size())
        return nullptr;
    tovel::EffectInstance &effect = clip.effects[param->index];
    // operator[] inserts an empty track for a missing key, whereas the find below adds nothing.
    if (create)
        return &effect.paramKeyframes[param->key];
    const auto it = effect.paramKeyframes.find(param->key);
    return it == effect.paramKeyframes.end() ? nullptr : &it.value();
}

const tovel::KeyframeTrack *keyframeTrackFor(const tovel::Clip &clip, const QString &name)
{
    const std::optional<EffectParamProperty> param = parseEffectParamProperty(name);
    if (!param)
        return transformTrackFor(clip, name);
    if (param->index >= clip.effects.size())
        return nullptr;
    const QMap<QString, tovel::KeyframeTrack> &tracks = clip.effects.at(param->index).paramKeyframes;
    const auto it = tracks.constFind(param->key);
    return it == tracks.constEnd() ? nullptr : &it.value();
}

QString normalizedPropertyName(const QString &name)
{
    const QString trimmed = name.trimmed();
    return trimmed.startsWith(QLatin1String("fx.")) ? trimmed : trimmed.toLower();
}

std::optional<tovel::TimeUs> nearestKeyframeTime(const tovel::KeyframeTrack &track, tovel::TimeUs time, tovel::TimeUs tolerance)
{
    const QMap<tovel::TimeUs, tovel::Keyframe> &keys = track.keyframes;
    // In a sorted map only two keys can be nearest: the first at or after time, and the one just
    // before it. An exact hit is next, at distance 0. With keys 0 and 40000, time 20000 is a tie
    // and gives 0.
    const auto next = keys.lowerBound(time);
    bool found = false;
    tovel::TimeUs best = 0;
    tovel::TimeUs bestDistance = 0;
    if (next != keys.cbegin()) {
        found = true;
        best = std::prev(next).key();
        bestDistance = distanceUs(time, best);
    }
    // The earlier key wins a tie, so the later one must be strictly nearer.
    if (next != keys.cend() && (!found || distanceUs(next.key(), time) < bestDistance)) {
        found = true;
        best = next.key();
        bestDistance = distanceUs(next.key(), time);
    }
    if (!found || bestDistance > tolerance)
        return std::nullopt;
    return best;
}

tovel::TimeUs clipLocalUs(const tovel::Clip &clip, double timelineSeconds)
{
    // Times from the interface may be anything: the difference saturates.
    return cliptiming::subUs(secondsToUs(timelineSeconds), clip.timelineStartUs);
}

tovel::TimeUs clipLocalUsFromStart(const tovel::Clip &clip, double timelineSeconds)
{
    return std::max<tovel::TimeUs>(clipLocalUs(clip, timelineSeconds), 0);
}

bool writeAutoKeyValue(tovel::KeyframeTrack &track, tovel::TimeUs local, double value, bool autoKey, bool force)
{
    QMap<tovel::TimeUs, tovel::Keyframe> &keys = track.keyframes;
    if (!track.enabled && !keys.isEmpty()) {
        // With keyframes switched off the first keyframe is the base value.
        if (force)
            tovel::setKeyframe(keys, local, value);
        else
            keys.begin().value().value = value;
        return true;
    }
    if (force || autoKey) {
        tovel::setKeyframe(keys, local, value);
        return true;
    }
    // Auto keyframes off: the base value of a still property changes, an animated one only at a
    // keyframe the playhead stands on.
    if (keys.isEmpty()) {
        // The base value of an empty track is kept as a key at time 0, wherever local is.
        tovel::setKeyframe(keys, 0, value);
        return true;
    }
    // A single keyframe counts as still wherever it sits: its value changes and its time stays.
    if (keys.size() == 1) {
        keys.begin().value().value = value;
        return true;
    }
    // With keys at 0 and 1000000, local 1020000 is 20000 us away and changes the second key; local
    // 1050000 is 50000 away, beyond the tolerance, and is refused.
    const std::optional<tovel::TimeUs> at = nearestKeyframeTime(track, local, kKeyframeToleranceUs);
    if (!at)
        return false;
    // Changed in place, so the keyframe keeps its handles and hold. The find cannot miss, since
    // the time is one of the track's own keys.
    keys.find(*at).value().value = value;
    return true;
}

bool writeAutoKeyProperty(tovel::Clip &clip, const QString &name, tovel::TimeUs local, double value, bool autoKey,
                          bool force)
{
    const std::optional<EffectParamProperty> param = parseEffectParamProperty(name);
    if (!param) {
        tovel::KeyframeTrack *track = transformTrackFor(clip, name);
        return track && writeAutoKeyValue(*track, local, value, autoKey, force);
    }
    if (param->index >= clip.effects.size())
        return false;
    tovel::EffectInstance &effect = clip.effects[param->index];
    // Looked up through a const view, so that the test neither detaches the map nor adds an empty
    // track.
    const auto existing = std::as_const(effect.paramKeyframes).constFind(param->key);
    const bool animated = existing != effect.paramKeyframes.constEnd() && !existing.value().keyframes.isEmpty();
    if (!animated && !force && !autoKey) {
        effect.parameters.insert(param->key, value);
        return true;
    }
    // operator[] may create the track here, but then force or autoKey is set and the write
    // succeeds. A refusal therefore comes only from a track that already had keyframes, and it
    // leaves the static value untouched.
    if (!writeAutoKeyValue(effect.paramKeyframes[param->key], local, value, autoKey, force))
        return false;
    effect.parameters.insert(param->key, value);
    return true;
}

std::optional<tovel::TimeUs> keyframeNear(const tovel::Clip &clip, const QString &name, double atSeconds)
{
    const tovel::KeyframeTrack *track = keyframeTrackFor(clip, name);
    if (!track || track->keyframes.isEmpty())
        return std::nullopt;
    return nearestKeyframeTime(*track, clipLocalUs(clip, atSeconds), kKeyframeNearToleranceUs);
}

tovel::Keyframe &keyframeAt(tovel::Clip &clip, const QString &name, tovel::TimeUs time)
{
    // Neither the track nor the find result is checked, so the time must come from a lookup such
    // as keyframeNear on a clip with the same keyframes.
    return keyframeTrackFor(clip, name, false)->keyframes.find(time).value();
}

void setKeyframeTangents(tovel::Keyframe &key, double inDxSeconds, double inDy, double outDxSeconds, double outDy,
                         bool corner)
{
    // An in-handle of -0.2 s is stored as -200000, while 0.2 s would point forward and becomes 0.
    key.inDx = double(std::min<tovel::TimeUs>(0, secondsToUs(inDxSeconds)));
    key.outDx = double(std::max<tovel::TimeUs>(0, secondsToUs(outDxSeconds)));
    key.inDy = inDy;
    key.outDy = outDy;
    key.corner = corner;
    key.hold = false;
}
