/*
 * Works out which source time of a clip lies under the playhead and turns that picture into a
 * still image clip. freezeFrameAtPlayhead() picks the clip and the time, a pool thread extracts
 * the still, and addFreezeFrame() is posted back to place it in the project as one undoable edit.
 */
#include "controller/appcontroller.h"

#include "compositor/clipsourcetime.h"
#include "controller/interfacetime.h"
#include "controller/joblink.h"
#include "media/thumbnailcache.h"

#include <QThreadPool>
#include <QUuid>

namespace {

// Five seconds in microseconds, used for both the timeline length and the source range of the
// still.
constexpr tovel::TimeUs kFreezeFrameUs = 5000000;

} // namespace

double AppController::sourceTimeForClip(const QVariantMap &clip) const
{
    if (clip.isEmpty())
        return 0.0;
    // A ramped clip reaches its source through its speed curve, which the map does not carry: the
    // live clip of that id has it.
    const QString id = clip.value(QStringLiteral("id")).toString();
    if (!id.isEmpty() && clip.value(QStringLiteral("hasSpeedCurve")).toBool()) {
        for (const tovel::Track &track : m_project.tracks) {
            for (const tovel::Clip &c : track.clips) {
                // A curve of fewer than two points is passed over, and the constant speed below
                // applies.
                if (c.id == id && c.speedCurve.points.size() >= 2)
                    return usToSeconds(clipSourceUsAt(c, m_playheadUs));
            }
        }
    }
    const double start = clip.value(QStringLiteral("start")).toDouble();
    const double inPoint = clip.value(QStringLiteral("inPoint")).toDouble();
    const double outPoint = clip.value(QStringLiteral("outPoint")).toDouble();
    double speed = clip.value(QStringLiteral("speed"), 1.0).toDouble();
    // Written as a negation so that NaN is caught along with zero and negative speeds.
    if (!(speed > 0.0))
        speed = 1.0;
    const double offset = (usToSeconds(m_playheadUs) - start) * speed;
    // With start 10, in point 2, out point 8, speed 2 and the playhead at 11 seconds, the offset
    // is 2: forwards that gives 4, reversed 6.
    return clip.value(QStringLiteral("reverse")).toBool() ? outPoint - offset : inPoint + offset;
}

double AppController::sourceTimeAtPlayhead() const
{
    return sourceTimeForClip(activeVideoClipAtPlayhead());
}

void AppController::freezeFrameAtPlayhead()
{
    const QVariantMap clip = activeVideoClipAtPlayhead();
    if (clip.isEmpty() || clip.value(QStringLiteral("kind")).toString() != QLatin1String("video")) {
        setLastMessage(QStringLiteral("No video at the current time"), true);
        return;
    }
    const QString path = clip.value(QStringLiteral("path")).toString();
    // The still is the frame the preview shows there, which for a reversed clip is the one just
    // before its source time.
    double seconds = sourceTimeForClip(clip);
    const QString id = clip.value(QStringLiteral("id")).toString();
    for (const tovel::Track &track : m_project.tracks) {
        for (const tovel::Clip &c : track.clips) {
            // If no clip of the project has this id, the time worked out from the map stays in
            // use.
            if (c.id == id)
                seconds = usToSeconds(clipFrameSourceUsAt(c, m_playheadUs));
        }
    }
    if (path.isEmpty()) {
        setLastMessage(QStringLiteral("Couldn\u2019t capture a still frame"), true);
        return;
    }
    setLastMessage(QStringLiteral("Capturing freeze frame\u2026"));
    // Kept by value because the playhead may move while the still is being extracted, and the new
    // clip belongs where the user asked for it.
    const tovel::TimeUs at = m_playheadUs;
    QThreadPool::globalInstance()->start([this, link = m_jobLink, path, seconds, at] {
        const QString still = exactFrameStillFor(path, seconds);
        link->post([this, still, at] { addFreezeFrame(still, at); });
    });
}

void AppController::addFreezeFrame(const QString &still, tovel::TimeUs atUs)
{
    if (still.isEmpty()) {
        setLastMessage(QStringLiteral("Couldn\u2019t capture a still frame"), true);
        return;
    }
    // Taken before the track lookup, which may add a track, so that undo removes that track as
    // well as the clip.
    const tovel::Project before = m_project;
    const int trackIndex = tovel::findOrCreateTrackFor(m_project, tovel::ClipType::Image, false);
    // The reference is bound only after the lookup, since adding a track can move the list's
    // elements.
    tovel::Track &track = m_project.tracks[trackIndex];
    tovel::Clip clip;
    clip.id = QUuid::createUuid().toString(QUuid::WithoutBraces);
    clip.type = tovel::ClipType::Image;
    clip.name = QStringLiteral("Freeze frame");
    clip.path = still;
    clip.thumbnailPath = still;
    clip.filmstripPath = still;
    clip.timelineStartUs = tovel::findFreeClipStart(m_project, track, -1, atUs, kFreezeFrameUs, m_snapEnabled, atUs, {});
    clip.timelineDurationUs = kFreezeFrameUs;
    clip.srcInUs = 0;
    clip.srcOutUs = kFreezeFrameUs;
    track.clips.append(clip);
    pushUndoSnapshot(before, QStringLiteral("Freeze frame added"));
    finishEdit();
}
