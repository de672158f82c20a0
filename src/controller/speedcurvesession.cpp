/*
 * Runs a session in which a clip's speed curve is edited on a copy, so the project stays as it is
 * until the curve is applied. beginSpeedCurveSession fills m_speedCurve and opens m_clipPreview on
 * the working clip, setSpeedCurvePoints changes the curve in both, and the getters read from these
 * two. applySpeedCurve puts the result into the project as a new clip, and endSpeedCurveSession
 * resets the state. clearClipSpeedCurve needs no session and edits the project directly.
 */
#include "controller/appcontroller.h"

#include "controller/clipaddress.h"
#include "controller/interfacetime.h"
#include "controller/keyframeretiming.h"
#include "model/speedcurve.h"

#include <QUuid>

#include <algorithm>
#include <cmath>

QSize AppController::speedCurveFrameSize() const
{
    return m_clipPreview.frameSize();
}

// The length of the source range used, which the curve does not change; speedCurveRetimedDuration
// gives the length as played.
double AppController::speedCurveSourceDuration() const
{
    return usToSeconds(m_speedCurve.workingClip.srcOutUs - m_speedCurve.workingClip.srcInUs);
}

double AppController::speedCurveRetimedDuration() const
{
    return usToSeconds(m_clipPreview.duration());
}

double AppController::speedCurvePosition() const
{
    return usToSeconds(m_clipPreview.position());
}

// A fraction of the source range, not seconds. The preview's position is mapped through the curve:
// at a constant speed of 2 over a span of 10,000,000, position 2,000,000 falls at source time
// 4,000,000 and gives 0.4.
double AppController::speedCurveSourcePosition() const
{
    const tovel::Clip &clip = m_speedCurve.workingClip;
    const tovel::TimeUs span = clip.srcOutUs - clip.srcInUs;
    // Also keeps the division below from a zero span.
    if (span < 1)
        return 0.0;
    return double(tovel::mapSpeedCurveTime(clip.speedCurve, m_clipPreview.position(), span)) / double(span);
}

bool AppController::speedCurvePlaying() const
{
    return m_clipPreview.isPlaying();
}

QString AppController::speedCurveClipName() const
{
    return m_speedCurve.workingClip.name;
}

QString AppController::speedCurveClipPath() const
{
    return m_speedCurve.workingClip.path;
}

QString AppController::speedCurveFilmstripPath() const
{
    return m_speedCurve.workingClip.filmstripPath;
}

// Rows have the keys that setSpeedCurvePoints reads, so an edited list can go straight back.
QVariantList AppController::speedCurvePoints() const
{
    QVariantList rows;
    for (const tovel::SpeedCurvePoint &p : m_speedCurve.workingClip.speedCurve.points) {
        rows.append(QVariantMap{{QStringLiteral("corner"), p.corner},
                                {QStringLiteral("inDx"), p.inDx},
                                {QStringLiteral("inDy"), p.inDy},
                                {QStringLiteral("outDx"), p.outDx},
                                {QStringLiteral("outDy"), p.outDy},
                                {QStringLiteral("pos"), p.pos},
                                {QStringLiteral("speed"), p.speed}});
    }
    return rows;
}

// The checks come before any state is written, so a refused start leaves a running session as it
// was.
void AppController::beginSpeedCurveSession(int trackIndex, int clipIndex)
{
    const tovel::Clip *found = clipAtAddress(m_project, trackIndex, clipIndex);
    if (!found)
        return;
    const tovel::Clip &clip = *found;
    if (clip.type != tovel::ClipType::Video && clip.type != tovel::ClipType::Audio) {
        setLastMessage(QStringLiteral("Custom speed works on video and audio clips"), true);
        return;
    }
    if (clip.path.isEmpty() || clip.srcOutUs <= clip.srcInUs) {
        setLastMessage(QStringLiteral("This clip has no media to speed up or slow down"), true);
        return;
    }
    // The timeline stops first, so that it does not play along with the clip preview.
    setPlaying(false);
    m_speedCurve.track = trackIndex;
    m_speedCurve.clip = clipIndex;
    m_speedCurve.workingClip = clip;
    // Fewer than two points count as no curve. The session then starts from a flat one at the
    // clip's constant speed, or at 1.0 when that speed is not positive.
    if (clip.speedCurve.points.size() < 2)
        m_speedCurve.workingClip.speedCurve = tovel::constantSpeedCurve(clip.speed > 0.0 ? clip.speed : 1.0);
    m_speedCurve.active = true;
    // Opened before the signals, since listeners read the duration and position from the preview.
    m_clipPreview.open(m_speedCurve.workingClip, m_project.sampleRate, m_project.fps);
    emit speedCurveSessionChanged();
    emit speedCurveChanged();
}

// Does nothing without a session, so a second call emits no signals. The working clip is emptied
// before the signals, so the getters no longer give the old clip's name or points.
void AppController::endSpeedCurveSession()
{
    if (!m_speedCurve.active)
        return;
    m_clipPreview.close();
    m_speedCurve.active = false;
    m_speedCurve.track = -1;
    m_speedCurve.clip = -1;
    m_speedCurve.workingClip = tovel::Clip();
    emit speedCurveSessionChanged();
    emit speedCurveChanged();
}

// Replaces the whole list of points. A key missing from a row takes the default given here:
// position 0, speed 1, handles of no length and no corner.
void AppController::setSpeedCurvePoints(const QVariantList &points)
{
    if (!m_speedCurve.active)
        return;
    QList<tovel::SpeedCurvePoint> list;
    list.reserve(points.size());
    for (const QVariant &element : points) {
        const QVariantMap row = element.toMap();
        tovel::SpeedCurvePoint p;
        p.pos = row.value(QStringLiteral("pos"), 0.0).toDouble();
        p.speed = row.value(QStringLiteral("speed"), 1.0).toDouble();
        p.inDx = row.value(QStringLiteral("inDx"), 0.0).toDouble();
        p.inDy = row.value(QStringLiteral("inDy"), 0.0).toDouble();
        p.outDx = row.value(QStringLiteral("outDx"), 0.0).toDouble();
        p.outDy = row.value(QStringLiteral("outDy"), 0.0).toDouble();
        p.corner = row.value(QStringLiteral("corner"), false).toBool();
        list.append(p);
    }
    tovel::setSpeedCurvePoints(m_speedCurve.workingClip.speedCurve, list);
    // Passes the curve as the model stored it, not the list read above, so the preview plays what
    // applySpeedCurve will use.
    m_clipPreview.setSpeedCurve(m_speedCurve.workingClip.speedCurve);
    emit speedCurveChanged();
}

void AppController::playSpeedCurvePreview()
{
    if (!m_speedCurve.active)
        return;
    setPlaying(false);
    m_clipPreview.play();
}

void AppController::pauseSpeedCurvePreview()
{
    m_clipPreview.pause();
}

void AppController::seekSpeedCurvePreview(double seconds)
{
    if (m_speedCurve.active)
        m_clipPreview.seek(secondsToUs(seconds));
}

// The way back from speedCurveSourcePosition: with a constant speed of 2 over a span of
// 10,000,000, 0.4 becomes source time 4,000,000 and seeks the preview to 2,000,000. Positions
// outside 0 to 1 are held at the ends.
void AppController::seekSpeedCurvePreviewAtSource(double position)
{
    if (!m_speedCurve.active)
        return;
    const tovel::Clip &clip = m_speedCurve.workingClip;
    const tovel::TimeUs span = clip.srcOutUs - clip.srcInUs;
    if (span < 1)
        return;
    const tovel::TimeUs s = tovel::TimeUs(std::clamp(position, 0.0, 1.0) * double(span));
    m_clipPreview.seek(tovel::mapSpeedCurveTimeInverse(clip.speedCurve, s, span));
}

// Adds a retimed copy on a new track and leaves the original clip in place. The session stays open
// here; speedCurveApplied tells listeners that the clip was added.
void AppController::applySpeedCurve()
{
    const int trackIndex = m_speedCurve.track;
    const tovel::Clip *found = clipAtAddress(m_project, trackIndex, m_speedCurve.clip);
    if (!m_speedCurve.active || !found)
        return;
    m_clipPreview.pause();
    // A copy, since inserting a track below can move the data that found points to.
    const tovel::Clip clip = *found;
    // The session remembers indices, and an edit in the meantime may have put another clip there;
    // the id shows whether it is still the same one.
    if (clip.id != m_speedCurve.workingClip.id) {
        setLastMessage(QStringLiteral("That clip moved \u2014 open Custom speed again"), true);
        return;
    }
    // Taken before the track is inserted, so that undo removes the track together with the clip.
    const tovel::Project before = m_project;
    tovel::Clip retimed = clip;
    // The original stays in the project under its own id, so the copy needs another.
    retimed.id = QUuid::createUuid().toString(QUuid::WithoutBraces);
    retimed.speedCurve = m_speedCurve.workingClip.speedCurve;
    if (retimed.speedCurve.points.size() >= 2)
        retimed.timelineDurationUs = std::max<tovel::TimeUs>(
            1, tovel::speedCurveTimelineDuration(retimed.speedCurve, retimed.srcOutUs - retimed.srcInUs));
    // Without this the copy would count as a member of the original's linked group.
    retimed.linkId.clear();
    retimed.suppressEmbeddedAudio = false;
    retimed.name = (clip.name.isEmpty() ? QStringLiteral("Clip") : clip.name) + QStringLiteral(" (retimed)");
    // Comes after the new curve and duration are set, with the untouched original passed beside
    // the copy.
    retimeClipKeyframes(retimed, clip);

    const int newTrack = tovel::insertTrackAt(m_project, trackIndex, clip.type);
    m_project.tracks[newTrack].clips.append(retimed);
    pushUndoSnapshot(before, QStringLiteral("Custom speed applied"));
    finishEdit();
    selectClip(newTrack, int(m_project.tracks.at(newTrack).clips.size()) - 1);
    emit speedCurveApplied();
}

// Gives the clip back its constant speed and the duration that follows from it: a source range of
// 10,000,000 at speed 2 lasts 5,000,000. A speed that is not positive counts as 1.0, and the
// result is at least 1.
void AppController::clearClipSpeedCurve(int trackIndex, int clipIndex)
{
    const tovel::Clip *clip = clipAtAddress(m_project, trackIndex, clipIndex);
    if (!clip || clip->speedCurve.points.size() < 2)
        return;
    editProject(QStringLiteral("Speed curve removed"), [&](tovel::Project &p) {
        tovel::Clip &clip = p.tracks[trackIndex].clips[clipIndex];
        tovel::clearSpeedCurve(clip.speedCurve);
        const double speed = clip.speed > 0.0 ? clip.speed : 1.0;
        clip.timelineDurationUs =
            std::max<tovel::TimeUs>(1, std::llround(double(clip.srcOutUs - clip.srcInUs) / speed));
        return true;
    });
}
