#pragma once

#include "model/keyframetrack.h"
#include "model/project.h"
#include "model/timeus.h"

#include <QString>

#include <optional>

// The names through which the interface addresses a clip's animated properties, and the rules that
// find a keyframe by time. "opacity", "x" (also "posX"), "y" (also "posY"), "width" (also "scale"),
// "height", "rotation" and "volume" name the clip's own tracks; "fx.<index>.<key>" names the
// parameter key of the video effect at that index of the clip's effect list.

// Keyframes looked up by time: one frame at 30 frames per second, and half of it.
constexpr tovel::TimeUs kKeyframeToleranceUs = 33333;
constexpr tovel::TimeUs kKeyframeNearToleranceUs = 16666;

struct EffectParamProperty {
    int index = 0;
    QString key;
};

// "fx.", a non-negative decimal index that fits an int, ".", and a key of at least one character;
// nothing for any other name.
std::optional<EffectParamProperty> parseEffectParamProperty(const QString &name);

// The clip's own track of the seven transform and level names (exact comparison, aliases
// included); null for any other name.
tovel::KeyframeTrack *transformTrackFor(tovel::Clip &clip, const QString &name);
const tovel::KeyframeTrack *transformTrackFor(const tovel::Clip &clip, const QString &name);

// The track of any property name: an effect parameter's track (made empty when create is set and it
// is missing; null when the index is past the clip's video effects), or the transform track.
tovel::KeyframeTrack *keyframeTrackFor(tovel::Clip &clip, const QString &name, bool create);
const tovel::KeyframeTrack *keyframeTrackFor(const tovel::Clip &clip, const QString &name);

// Trimmed; an effect parameter name keeps its letter case, any other is lower-cased.
QString normalizedPropertyName(const QString &name);

// The key nearest to time when at most tolerance away (the earlier one on a tie); nothing when none.
std::optional<tovel::TimeUs> nearestKeyframeTime(const tovel::KeyframeTrack &track, tovel::TimeUs time, tovel::TimeUs tolerance);

// A time in timeline seconds as clip-local microseconds.
tovel::TimeUs clipLocalUs(const tovel::Clip &clip, double timelineSeconds);
// The same, raised to 0 when it falls before the clip.
tovel::TimeUs clipLocalUsFromStart(const tovel::Clip &clip, double timelineSeconds);

// Writes a value at clip-local time under the "Auto keyframes" rules; false when the rule refuses
// (keyframes on, Auto keyframes off and no keyframe within a frame of the time). With force the
// value always lands at that time.
bool writeAutoKeyValue(tovel::KeyframeTrack &track, tovel::TimeUs local, double value, bool autoKey, bool force);

// The same for a property name. An effect parameter without keyframes takes the value as its static
// value unless keyframes are asked for (force or autoKey); with keyframes the static value follows
// each write. False for a name without a track and for an effect index out of range.
bool writeAutoKeyProperty(tovel::Clip &clip, const QString &name, tovel::TimeUs local, double value, bool autoKey,
                          bool force);

// The time of the keyframe of the property's track nearest to timeline seconds (not raised to the
// clip's start) within half a frame; nothing when the track is missing or empty or none is that near.
std::optional<tovel::TimeUs> keyframeNear(const tovel::Clip &clip, const QString &name, double atSeconds);

// The keyframe at exactly that time of the property's track, which must hold one, for changing it.
tovel::Keyframe &keyframeAt(tovel::Clip &clip, const QString &name, tovel::TimeUs time);

// The tangents of a curve edit, dx in seconds: in-handles point back and out-handles forward (each
// dx rounded to whole microseconds and held on its side of the keyframe), hold ends.
void setKeyframeTangents(tovel::Keyframe &key, double inDxSeconds, double inDy, double outDxSeconds, double outDy,
                         bool corner);
