/*
 * Scans a clip's frames for faces on a pool thread and attaches the resulting track file to the
 * clip. detectFacesForClip() checks the clip, marks m_faceDetect busy and queues scanFaces(),
 * which knows nothing of the controller and speaks through its report and stop callbacks. Progress
 * and the outcome are posted back through the job link; onFaceDetectionDone() ends the job and, on
 * success, has finalizeFaceDetection() write the file's path into the project as an undoable edit.
 * The clip is carried by id, because the project can change during the scan.
 */
#include "controller/appcontroller.h"

#include "ai/facetrack.h"
#include "controller/clipaddress.h"
#include "controller/clipframescan.h"
#include "controller/facetracksmoothing.h"
#include "controller/joblink.h"
#include "controller/joboutcome.h"

#include <QFile>
#include <QThreadPool>

#include <algorithm>

namespace {

// Follows the faces through every frame of the range and saves the smoothed track.
JobOutcome scanFaces(const ClipFrameScan &request, FaceEngine &engine,
                     const std::function<void(double, const QString &)> &report, const std::function<bool()> &stop)
{
    // Called on the worker, so loading the model does not hold up the thread that started the
    // scan.
    if (!engine.ensureLoaded())
        return jobFailure(engine.lastError());
    const qint64 frames = request.frameCount();
    if (frames <= 0)
        return jobFailure(QStringLiteral("Clip is too short to scan"));

    tovel::FaceTrack track;
    track.fps = request.fps;
    // Entry i of the track is the i-th scanned frame counted from this source time, which
    // finalizeFaceDetection() also stores on the clip.
    track.startSrcUs = request.srcInUs;
    qint64 visibleFrames = 0;
    QList<FaceLandmarks> previous;
    for (qint64 i = 0; i < frames; ++i) {
        // Asked once per frame, before decoding, so a cancel waits for at most one frame's work.
        // The false marks the outcome as no error, so the message is not shown as one.
        if (stop())
            return jobFailure(QStringLiteral("Face detection cancelled"), false);
        const QImage frame = request.decodeFrame(i);
        if (frame.isNull())
            return jobFailure(QStringLiteral("Could not decode frame %1").arg(i));
        // Each result is handed to the next call. The first frame passes null, and so does a frame
        // that follows an empty list; a list whose entries are all invalid is still passed on.
        previous = engine.track(frame, previous.isEmpty() ? nullptr : &previous);
        // Appended even when no face was found, since skipping a frame would shift all later
        // entries to the wrong time.
        track.frames.append(previous);
        if (std::any_of(previous.cbegin(), previous.cend(), [](const FaceLandmarks &f) { return f.valid; }))
            ++visibleFrames;
        // Counts finished frames: with 200 frames, i = 49 reports 0.25 and "frame 50 of 200".
        report(double(i + 1) / double(frames), QStringLiteral("Scanning frame %1 of %2\u2026").arg(i + 1).arg(frames));
    }
    if (visibleFrames == 0)
        return jobFailure(QStringLiteral("No faces found in this clip"));

    // Smoothing waits for the whole scan because it reads frames on both sides of each entry.
    smoothFaceTrack(track);
    const QString path = tovel::FaceTrack::newTrackPath();
    QString error;
    // An empty path skips save() and leaves the error empty, which is when the general message is
    // used.
    if (path.isEmpty() || !tovel::FaceTrack::save(path, track, &error))
        return jobFailure(error.isEmpty() ? QStringLiteral("Could not write the face track") : error);
    // With 180 of 200 frames showing a face the scan still succeeds, and the message gives both
    // numbers.
    const QString message = visibleFrames == frames
                                ? QStringLiteral("Face detection complete")
                                : QStringLiteral("Face detection complete \u2014 a face was visible in %1 of %2 frames")
                                      .arg(visibleFrames)
                                      .arg(frames);
    return {true, false, message, path};
}

} // namespace

const AppController::JobSignals AppController::kFaceDetectSignals{&AppController::faceDetectingChanged,
                                                                  &AppController::faceDetectProgressChanged,
                                                                  &AppController::faceDetectStatusChanged};

void AppController::detectFacesForClip(int trackIndex, int clipIndex)
{
    if (m_faceDetect.busy) {
        setLastMessage(QStringLiteral("Face detection already in progress"), true);
        return;
    }
    const tovel::Clip *found = clipAtAddress(m_project, trackIndex, clipIndex);
    if (!found)
        return;
    const tovel::Clip &clip = *found;
    if (clip.type != tovel::ClipType::Video && clip.type != tovel::ClipType::Image) {
        setLastMessage(QStringLiteral("Select a video clip to detect faces in"), true);
        return;
    }
    if (clip.path.isEmpty() || clip.srcOutUs <= clip.srcInUs) {
        setLastMessage(QStringLiteral("Clip has no video to scan"), true);
        return;
    }
    setPlaying(false);

    // What the job needs is taken out of the clip now: the reference points into m_project, and an
    // edit during the scan could leave it dangling.
    const ClipFrameScan request = ClipFrameScan::of(clip, m_project);
    const QString clipId = clip.id;
    startJobState(m_faceDetect, QStringLiteral("Getting ready\u2026"), kFaceDetectSignals);
    setLastMessage(QStringLiteral("Detecting faces..."));

    // Passed by pointer so that the running scan sees a cancel stored after it began.
    const std::atomic<int> *cancel = &m_faceDetect.cancel;
    QThreadPool::globalInstance()->start([this, link = m_jobLink, engine = m_ai.faces, request, clipId, cancel] {
        const auto report = [&](double progress, const QString &status) {
            link->post([this, progress, status] { onFaceDetectProgress(progress, status); });
        };
        const auto stop = [&] { return link->stopRequested(*cancel); };
        const JobOutcome outcome = scanFaces(request, *engine, report, stop);
        const tovel::TimeUs start = request.srcInUs;
        link->post([this, outcome, clipId, start] {
            onFaceDetectionDone(outcome.ok, outcome.error, outcome.message, outcome.path, clipId, start);
        });
    });
}

void AppController::cancelFaceDetection()
{
    // Relaxed order is enough because the flag stands alone and publishes no other data.
    if (m_faceDetect.busy)
        m_faceDetect.cancel.store(1, std::memory_order_relaxed);
}

bool AppController::faceDetectionAvailable() const
{
    return m_ai.faces->isModelInstalled();
}

void AppController::onFaceDetectProgress(double progress, const QString &status)
{
    setJobProgress(m_faceDetect, progress, status, kFaceDetectSignals);
}

void AppController::onFaceDetectionDone(bool ok, bool error, const QString &message, const QString &trackPath,
                                        const QString &clipId, tovel::TimeUs startSrcUs)
{
    endJobState(m_faceDetect, ok, QStringLiteral("Done"), message, kFaceDetectSignals);
    // The finalizing step runs only for a successful scan, so a failed or cancelled one leaves the
    // project untouched.
    if (ok && !finalizeFaceDetection(clipId, trackPath, startSrcUs)) {
        // The track went with its clip: saying the scan is complete would report a loss as success.
        const QString gone = QStringLiteral("Scanned clip no longer exists");
        setLastMessage(gone, true);
        emit faceDetectionFinished(false, gone);
        return;
    }
    setLastMessage(message, error);
    emit faceDetectionFinished(ok, message);
}

bool AppController::finalizeFaceDetection(const QString &clipId, const QString &trackPath, tovel::TimeUs startSrcUs)
{
    // Looked up afresh, as the clip may have moved to another track or index since the scan began.
    // If it is gone, nothing refers to the new file and it is deleted.
    const tovel::ClipLocation at = locateClip(clipId);
    if (at.first < 0) {
        QFile::remove(trackPath);
        return false;
    }
    // Copied before the clip is changed, so that undo returns to the earlier track path and offset
    // together.
    const tovel::Project before = m_project;
    tovel::Clip &clip = m_project.tracks[at.first].clips[at.second];
    clip.faceTrackPath = trackPath;
    clip.faceTrackSrcOffsetUs = startSrcUs;
    pushUndoSnapshot(before, QStringLiteral("Detect Faces"));
    finishEdit();
    selectClip(at.first, at.second);
    return true;
}

void AppController::clearFaceTrack(int trackIndex, int clipIndex)
{
    const tovel::Clip *clip = clipAtAddress(m_project, trackIndex, clipIndex);
    if (!clip || clip->faceTrackPath.isEmpty())
        return;
    // The file stays: undo may bring the reference back.
    editProject(QStringLiteral("Clear Face Track"), [&](tovel::Project &p) {
        tovel::Clip &clip = p.tracks[trackIndex].clips[clipIndex];
        clip.faceTrackPath.clear();
        clip.faceTrackSrcOffsetUs = 0;
        return true;
    });
}
