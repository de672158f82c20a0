/*
 * Carries keyframes over a change of clip timing by way of the source offset each one stands on.
 * Times are read from the old clip's tracks and written to the new clip's, first for the clip's
 * own tracks and then for those of its effects.
 */
#include "controller/keyframeretiming.h"

#include "controller/cliptiming.h"
#include "model/speedcurve.h"

#include <cmath>

void retimeKeyframeTrack(tovel::KeyframeTrack &target, const tovel::KeyframeTrack &source, const tovel::Clip &oldClip,
                         const tovel::Clip &newClip)
{
    if (source.keyframes.isEmpty())
        return;
    const tovel::TimeUs span = oldClip.srcOutUs - oldClip.srcInUs;
    // A speed that is not above zero counts as 1.
    const double speed = oldClip.speed > 0.0 ? oldClip.speed : 1.0;
    // Built apart from the target, so the source is not altered while it is being read, even if
    // both are the same track.
    tovel::KeyframeTrack retimed;
    for (auto it = source.keyframes.constBegin(); it != source.keyframes.constEnd(); ++it) {
        // An active curve takes the place of the constant speed. Without one, a key at 1000000 us
        // at speed 2 stands on offset 2000000.
        const tovel::TimeUs offset = cliptiming::hasActiveSpeedCurve(oldClip)
            ? tovel::mapSpeedCurveTime(oldClip.speedCurve, it.key(), span)
            : tovel::TimeUs(std::llround(double(it.key()) * speed));
        const tovel::TimeUs at = cliptiming::hasActiveSpeedCurve(newClip)
            ? tovel::mapSpeedCurveTimeInverse(newClip.speedCurve, offset, span)
            : offset;
        retimed.keyframes.insert(at, it.value());
    }
    retimed.enabled = true;
    target = retimed;
}

void retimeClipKeyframes(tovel::Clip &newClip, const tovel::Clip &oldClip)
{
    tovel::KeyframeTrack tovel::Clip::*const tracks[] = {
        &tovel::Clip::opacity, &tovel::Clip::x,        &tovel::Clip::y,     &tovel::Clip::width,
        &tovel::Clip::height,  &tovel::Clip::rotation, &tovel::Clip::volume};
    for (tovel::KeyframeTrack tovel::Clip::*track : tracks)
        retimeKeyframeTrack(newClip.*track, oldClip.*track, oldClip, newClip);
    // Effects present on only one side are left as they are.
    for (int i = 0; i < newClip.effects.size() && i < oldClip.effects.size(); ++i) {
        const QMap<QString, tovel::KeyframeTrack> &source = oldClip.effects.at(i).paramKeyframes;
        QMap<QString, tovel::KeyframeTrack> &target = newClip.effects[i].paramKeyframes;
        // operator[] adds a track for each source parameter the new effect lacks, even when the
        // source track is empty.
        for (auto it = source.constBegin(); it != source.constEnd(); ++it)
            retimeKeyframeTrack(target[it.key()], it.value(), oldClip, newClip);
    }
}
