/*
 * Changes single properties of one clip: speed, direction, fades, blending, flip, rotation,
 * transform and text. Each setter checks the address with clipAtAddress, and most also turn away
 * clip types the property does not suit or values that change nothing. The change itself runs
 * inside editProject under a label, where the clip is fetched again from the project passed in;
 * the const pointer from the check is only for reading. Values are clamped or converted before
 * they are stored.
 */
#include "controller/appcontroller.h"

#include "controller/clipaddress.h"
#include "controller/clipnames.h"
#include "controller/cliptiming.h"
#include "controller/interfacetime.h"
#include "model/keyframetrack.h"

#include <algorithm>
#include <cmath>

namespace {

// An angle in (-180, 180].
double halfTurnAngle(double degrees)
{
    // fmod keeps the sign and leaves a value strictly between -360 and 360, so one turn added or
    // taken away is enough: 270 becomes -90, 540 becomes 180, and -180 becomes 180.
    double a = std::fmod(degrees, 360.0);
    if (a > 180.0)
        a -= 360.0;
    else if (a <= -180.0)
        a += 360.0;
    return a;
}

// Drops the whole animation and switches the track on again, so a track that was disabled does not
// stay so after a reset.
void clearTrack(tovel::KeyframeTrack &track)
{
    track.keyframes.clear();
    track.enabled = true;
}

} // namespace

void AppController::setClipSpeed(int trackIndex, int clipIndex, double speed)
{
    const tovel::Clip *clip = clipAtAddress(m_project, trackIndex, clipIndex);
    if (!clip || !cliptiming::isMediaClip(*clip))
        return;
    // The length of the source limits how far a faster clip can reach; refitSourceToSpeed shortens
    // the clip when the media runs out.
    const tovel::TimeUs available = tovel::clipSourceDurationUs(m_project, *clip);
    editProject(QStringLiteral("Speed changed"), [&](tovel::Project &p) {
        tovel::Clip &c = p.tracks[trackIndex].clips[clipIndex];
        // The speed has to be stored before the refit, which reads it back from the clip.
        c.speed = cliptiming::clampedSpeed(speed);
        cliptiming::refitSourceToSpeed(c, available);
        return true;
    });
}

void AppController::setClipReverse(int trackIndex, int clipIndex, bool reverse)
{
    const tovel::Clip *clip = clipAtAddress(m_project, trackIndex, clipIndex);
    // Setting the direction it already has returns here, before editProject is reached.
    if (!clip || !cliptiming::isMediaClip(*clip) || clip->reverse == reverse)
        return;
    // The source range stays: the same media plays the other way.
    editProject(reverse ? QStringLiteral("Reverse on") : QStringLiteral("Reverse off"), [&](tovel::Project &p) {
        p.tracks[trackIndex].clips[clipIndex].reverse = reverse;
        return true;
    });
}

void AppController::setClipFade(int trackIndex, int clipIndex, double fadeInSeconds, double fadeOutSeconds)
{
    const tovel::Clip *clip = clipAtAddress(m_project, trackIndex, clipIndex);
    if (!clip)
        return;
    // Together never longer than the clip; the fade-in comes first.
    const tovel::TimeUs length = std::max<tovel::TimeUs>(clip->timelineDurationUs, 0);
    // The length was raised to at least 0 above because std::clamp needs its lower bound not to
    // exceed the upper one.
    const tovel::TimeUs in = std::clamp<tovel::TimeUs>(secondsToUs(fadeInSeconds), 0, length);
    // The fade-out gets only what the fade-in leaves: on a 4 s clip, 3 s in and 2 s out become 3 s
    // and 1 s.
    const tovel::TimeUs out = std::clamp<tovel::TimeUs>(secondsToUs(fadeOutSeconds), 0, length - in);
    // Compared after clamping, so a request beyond the limits that ends at the present fades is no
    // edit either.
    if (in == clip->fadeInUs && out == clip->fadeOutUs)
        return;
    editProject(QStringLiteral("Fade updated"), [&](tovel::Project &p) {
        tovel::Clip &c = p.tracks[trackIndex].clips[clipIndex];
        // Sound fading for the first time fades at equal power, which keeps a crossfade level.
        if (c.type == tovel::ClipType::Audio && c.fadeInUs < 1 && c.fadeOutUs < 1 && (in >= 1 || out >= 1))
            c.fadeCurve = tovel::FadeCurve::EqualPower;
        c.fadeInUs = in;
        c.fadeOutUs = out;
        return true;
    });
}

void AppController::setClipFadeCurve(int trackIndex, int clipIndex, const QString &curve)
{
    const tovel::Clip *clip = clipAtAddress(m_project, trackIndex, clipIndex);
    // The text is converted first, so the comparison below is between curve values and not between
    // spellings.
    const tovel::FadeCurve value = tovel::fadeCurveFromString(curve);
    if (!clip || clip->fadeCurve == value)
        return;
    editProject(QStringLiteral("Fade curve changed"), [&](tovel::Project &p) {
        p.tracks[trackIndex].clips[clipIndex].fadeCurve = value;
        return true;
    });
}

void AppController::setClipBlendMode(int trackIndex, int clipIndex, const QString &mode)
{
    if (!clipAtAddress(m_project, trackIndex, clipIndex))
        return;
    const tovel::BlendMode value = tovel::blendModeFromString(mode);
    editProject(QStringLiteral("Blend mode changed"), [&](tovel::Project &p) {
        p.tracks[trackIndex].clips[clipIndex].blendMode = value;
        return true;
    });
}

void AppController::setClipFlip(int trackIndex, int clipIndex, bool flipH, bool flipV)
{
    const tovel::Clip *clip = clipAtAddress(m_project, trackIndex, clipIndex);
    // Audio clips have no picture to mirror; for the others, at least one of the two flags must
    // differ.
    if (!clip || clip->type == tovel::ClipType::Audio || (clip->flipH == flipH && clip->flipV == flipV))
        return;
    editProject(QStringLiteral("Flip changed"), [&](tovel::Project &p) {
        tovel::Clip &c = p.tracks[trackIndex].clips[clipIndex];
        c.flipH = flipH;
        c.flipV = flipV;
        return true;
    });
}

void AppController::setClipRotationSnap(int trackIndex, int clipIndex, double degrees)
{
    const tovel::Clip *clip = clipAtAddress(m_project, trackIndex, clipIndex);
    // An angle that is no number has no place to snap to.
    if (!clip || clip->type == tovel::ClipType::Audio || !std::isfinite(degrees))
        return;
    const double angle = halfTurnAngle(degrees);
    editProject(QStringLiteral("Rotation snapped"), [&](tovel::Project &p) {
        tovel::KeyframeTrack &rotation = p.tracks[trackIndex].clips[clipIndex].rotation;
        // Existing rotation keyframes go first, or the clip would still turn through them; the
        // single keyframe at 0 then holds the snapped angle for the whole clip.
        clearTrack(rotation);
        tovel::setKeyframe(rotation.keyframes, 0, angle);
        return true;
    });
}

void AppController::resetClipTransform(int trackIndex, int clipIndex)
{
    const tovel::Clip *clip = clipAtAddress(m_project, trackIndex, clipIndex);
    if (!clip || clip->type == tovel::ClipType::Audio)
        return;
    editProject(QStringLiteral("Reset transform"), [&](tovel::Project &p) {
        tovel::Clip &c = p.tracks[trackIndex].clips[clipIndex];
        // Position and size are filled again by setClipGeometry below. Opacity and rotation get no
        // new keyframe in this function.
        for (tovel::KeyframeTrack *track : {&c.opacity, &c.x, &c.y, &c.width, &c.height, &c.rotation})
            clearTrack(*track);
        c.flipH = false;
        c.flipV = false;
        // The whole canvas; volume, mask, blending and effects stay.
        tovel::setClipGeometry(c, 0, 0, p.width, p.height);
        return true;
    });
}

void AppController::setClipTextContent(int trackIndex, int clipIndex, const QString &text)
{
    const tovel::Clip *clip = clipAtAddress(m_project, trackIndex, clipIndex);
    // Subtitle clips change through their cues.
    if (!clip || clip->type != tovel::ClipType::Text)
        return;
    // Text of nothing but spaces becomes empty, and the clip's name with it.
    const QString content = text.trimmed();
    editProject(QStringLiteral("Text updated"), [&](tovel::Project &p) {
        tovel::Clip &c = p.tracks[trackIndex].clips[clipIndex];
        c.textContent = content;
        // The name is taken from the text on every change, so a name the clip had before is
        // replaced.
        c.name = clipNameFromText(content);
        return true;
    });
}
