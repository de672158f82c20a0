/*
 * Turns an effect template into changes on a clip: effects with keyed pulses, an opacity key and a
 * speed curve. templatePulseTimes picks the pulse moments, counted from the clip's start, and
 * applyTemplateTrack uses them for the effect layers and then for the speed pulse. Other functions
 * make masked clones of a clip, reset them and find them again. Such parts are recognised by a
 * name suffix together with the same source file and times, not by a stored link.
 */
#include "controller/templaterecipe.h"

#include "compositor/effectcatalog.h"
#include "controller/effectinstances.h"
#include "controller/interfacetime.h"
#include "model/keyframetrack.h"
#include "model/speedcurve.h"

#include <QUuid>

#include <algorithm>
#include <cmath>

namespace {

// These suffixes are the mark by which parts are recognised, so a part that is renamed, or named
// with a different suffix, is no longer found.
const QString kForegroundSuffix = QStringLiteral(" (fg)");
const QString kBackgroundSuffix = QStringLiteral(" (bg)");
const QString kCloneSuffix = QStringLiteral(" (clone)");

bool fuzzySame(double a, double b)
{
    // The tolerance is relative, about one part in 10^12 of the smaller value. Zero therefore
    // equals only zero.
    return std::abs(a - b) * 1000000000000.0 <= std::min(std::abs(a), std::abs(b));
}

// Once across the whole clip rather than once per pulse.
bool pulsesAcrossClip(const TemplateTiming &timing)
{
    return timing.sync == QLatin1String("clip") && timing.pulses.size() >= 2;
}

// Sets the plain parameter as well as the key, so after a series of calls the parameter holds the
// last value written.
void writePulseKey(tovel::EffectInstance &effect, const QString &param, tovel::TimeUs at, double value)
{
    tovel::setKeyframe(effect.paramKeyframes[param].keyframes, at, value);
    effect.parameters.insert(param, value);
}

void addSpeedPulsePoint(QList<tovel::SpeedCurvePoint> &points, double position, double speed)
{
    position = std::clamp(position, 0.0, 1.0);
    for (tovel::SpeedCurvePoint &p : points) {
        if (fuzzySame(p.pos, position)) {
            p.speed = speed;
            return;
        }
    }
    tovel::SpeedCurvePoint p;
    p.pos = position;
    p.speed = speed;
    p.corner = true;
    points.append(p);
}

// Makes the timeline length follow from the source range played through the curve, at least 1
// microsecond. With fewer than two points the length stays as it is.
void fitLengthToCurve(tovel::Clip &clip)
{
    if (clip.speedCurve.points.size() >= 2)
        clip.timelineDurationUs = std::max<tovel::TimeUs>(
            1, tovel::speedCurveTimelineDuration(clip.speedCurve, clip.srcOutUs - clip.srcInUs));
}

} // namespace

// A sync of "clip" gives the clip's start and end, "onset" the onsets, "bar" the first beat of
// each bar, and any other value each beat. Beats count only from the start up to, not including,
// the end: in a clip at 10 s lasting 4 s, a beat at 11.5 s becomes 1.5 s and one at 14 s is
// dropped.
QList<tovel::TimeUs> templatePulseTimes(const QString &sync, const OnsetAnalysis &beats, tovel::TimeUs clipStartUs,
                                        tovel::TimeUs clipDurationUs)
{
    QList<tovel::TimeUs> pulses;
    if (sync == QLatin1String("clip")) {
        pulses.append(0);
        if (clipDurationUs > 0)
            pulses.append(clipDurationUs);
        return pulses;
    }
    const tovel::TimeUs end = clipStartUs + clipDurationUs;
    const auto take = [&](double seconds) {
        const tovel::TimeUs t = secondsToUs(seconds);
        if (t >= clipStartUs && t < end)
            pulses.append(t - clipStartUs);
    };
    if (sync == QLatin1String("onset")) {
        for (const OnsetEvent &onset : beats.onsets)
            take(onset.seconds);
        return pulses;
    }
    const bool bars = sync == QLatin1String("bar");
    const int beatsPerBar = std::max(1, beats.beatsPerBar);
    for (int i = 0; i < beats.beats.size(); ++i) {
        // With the first downbeat at index 2 and four beats a bar, beats 2, 6 and 10 are taken.
        // Beats before it need their own test, since -4 % 4 is also 0.
        const int k = i - beats.firstDownbeat;
        if (bars && (k < 0 || k % beatsPerBar != 0))
            continue;
        take(beats.beats.at(i));
    }
    return pulses;
}

void applyTemplateLayers(tovel::Clip &clip, const QList<EffectTemplateLayer> &layers, const TemplateTiming &timing)
{
    const int base = int(clip.effects.size());
    for (const EffectTemplateLayer &layer : layers) {
        if (const std::shared_ptr<const EffectPackage> package = EffectCatalog::find(layer.effectId))
            clip.effects.append(newEffectInstance(*package, layer.params));
    }
    for (int i = 0; i < layers.size(); ++i) {
        const EffectTemplatePulse &pulse = layers.at(i).pulse;
        const int j = base + i;
        if (!pulse.enabled || j >= clip.effects.size())
            continue;
        tovel::EffectInstance &effect = clip.effects[j];
        const tovel::TimeUs decayUs = tovel::TimeUs(std::max(0, pulse.decayMs)) * 1000;
        if (pulsesAcrossClip(timing)) {
            // One fall over the whole clip, from the peak at its start to the rest value at its
            // end; the decay time is not used.
            writePulseKey(effect, pulse.param, timing.pulses.first(), pulse.peak);
            writePulseKey(effect, pulse.param, timing.pulses.last(), pulse.rest);
            continue;
        }
        for (tovel::TimeUs p : timing.pulses) {
            // Each pulse jumps to the peak and reaches the rest value after the decay: a pulse at
            // 2 s with a decay of 300 ms has keys at 2.0 s and 2.3 s.
            writePulseKey(effect, pulse.param, p, pulse.peak);
            writePulseKey(effect, pulse.param, p + decayUs, pulse.rest);
        }
    }
}

void applyTemplateSpeedPulse(tovel::Clip &clip, const EffectTemplateSpeedPulse &pulse, const TemplateTiming &timing)
{
    if (!pulse.enabled || clip.timelineDurationUs < 1)
        return;
    const double base = clip.speed > 0.0 ? clip.speed : 1.0;
    // The curve is built anew from a constant base speed, with a point at each end for the pulses
    // to change.
    QList<tovel::SpeedCurvePoint> points(2);
    points[0].pos = 0.0;
    points[0].speed = base;
    points[1].pos = 1.0;
    points[1].speed = base;
    // Positions are shares of the length before the curve applies, so it is read before
    // fitLengthToCurve changes it. In a 10 s clip a pulse at 2 s with a decay of 500 ms gives
    // points at 0.2 and 0.25.
    const double length = double(clip.timelineDurationUs);
    const double decayUs = double(std::max(0, pulse.decayMs)) * 1000.0;
    if (pulsesAcrossClip(timing)) {
        addSpeedPulsePoint(points, 0.0, pulse.peak);
        addSpeedPulsePoint(points, double(timing.pulses.last()) / length, pulse.rest);
    } else {
        for (tovel::TimeUs p : timing.pulses) {
            addSpeedPulsePoint(points, double(p) / length, pulse.peak);
            addSpeedPulsePoint(points, (double(p) + decayUs) / length, pulse.rest);
        }
    }
    tovel::setSpeedCurvePoints(clip.speedCurve, points);
    fitLengthToCurve(clip);
}

void applyTemplateTrack(tovel::Clip &clip, const EffectTemplateTrack &track, const TemplateTiming &timing)
{
    applyTemplateLayers(clip, track.layers, timing);
    // A track at practically full opacity writes no key and leaves the clip's own opacity alone.
    if (track.opacity < 0.999)
        tovel::setKeyframe(clip.opacity.keyframes, 0, track.opacity);
    applyTemplateSpeedPulse(clip, track.speedPulse, timing);
}

const EffectTemplateTrack *findTemplateTrack(const EffectTemplate &tpl, const QString &role)
{
    for (const EffectTemplateTrack &track : tpl.tracks) {
        if (track.role == role)
            return &track;
    }
    return nullptr;
}

bool isTemplatePartName(const QString &name)
{
    return name.endsWith(kForegroundSuffix) || name.endsWith(kBackgroundSuffix) || name.endsWith(kCloneSuffix);
}

// The match is exact, so a part that was moved, trimmed or changed in length no longer belongs to
// its source.
bool sameClipSegment(const tovel::Clip &a, const tovel::Clip &b)
{
    return a.path == b.path && a.timelineStartUs == b.timelineStartUs && a.timelineDurationUs == b.timelineDurationUs
        && a.srcInUs == b.srcInUs && a.srcOutUs == b.srcOutUs;
}

// The copy keeps the source's path and times, which findTemplateParts relies on. It gets its own
// id and no link, and starts without effects. The invert argument replaces the one in the mask,
// and a source without a name gives "Clip" plus the suffix.
tovel::Clip makeTemplateClone(const tovel::Clip &source, const tovel::ClipMask &mask, bool invert,
                              const QString &suffix)
{
    tovel::Clip clone = source;
    clone.id = QUuid::createUuid().toString(QUuid::WithoutBraces);
    clone.linkId.clear();
    clone.effects.clear();
    clone.audioEffects.clear();
    clone.mask = mask;
    clone.mask.invert = invert;
    clone.name = (source.name.isEmpty() ? QStringLiteral("Clip") : source.name) + suffix;
    return clone;
}

// Brings a part back to no effects, the given opacity at its start and normal speed, then refits
// its length, since an earlier speed pulse may have changed it.
void resetTemplatePart(tovel::Clip &clip, double opacity)
{
    clip.effects.clear();
    tovel::setKeyframe(clip.opacity.keyframes, 0, opacity);
    clip.speedCurve = tovel::constantSpeedCurve(1.0);
    fitLengthToCurve(clip);
}

// If several clips match, the last foreground and background win, while clones are all collected
// in track order. The results are indexes, valid only until tracks or clips are added, removed or
// moved.
TemplateParts findTemplateParts(const tovel::Project &project, const tovel::Clip &source)
{
    TemplateParts parts;
    for (int t = 0; t < project.tracks.size(); ++t) {
        const QList<tovel::Clip> &clips = project.tracks.at(t).clips;
        for (int c = 0; c < clips.size(); ++c) {
            const tovel::Clip &clip = clips.at(c);
            if (!sameClipSegment(clip, source))
                continue;
            if (clip.name.endsWith(kForegroundSuffix))
                parts.foreground = {t, c};
            else if (clip.name.endsWith(kBackgroundSuffix))
                parts.background = {t, c};
            else if (clip.name.endsWith(kCloneSuffix))
                parts.clones.append({t, c});
        }
    }
    return parts;
}
