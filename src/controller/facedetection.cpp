#include "controller/appcontroller.h"

#include "ai/facetrack.h"
#include "controller/facetracksmoothing.h"
#include "controller/joblink.h"
#include "media/clipreaderregistry.h"

#include <QFile>
#include <QThreadPool>

#include <algorithm>

namespace {

struct FaceScanRequest {
    QString path;
    tovel::TimeUs srcInUs = 0;
    tovel::TimeUs srcOutUs = 0;
    int fps = 1;
    int width = 0;
    int height = 0;
};

struct FaceScanOutcome {
    bool ok = false;
    bool error = false; // a failure, not a cancel
    QString message;
    QString trackPath;
};

FaceScanOutcome scanFailure(const QString &message, bool error = true)
{
    return {false, error, message, {}};
}

// Follows the faces through every frame of the range and saves the smoothed track.
FaceScanOutcome scanFaces(const FaceScanRequest &request, FaceEngine &engine,
                          const std::function<void(double, const QString &)> &report, const std::function<bool()> &stop)
{
    if (!engine.ensureLoaded())
        return scanFailure(engine.lastError());
    const tovel::TimeUs period = 1000000 / request.fps;
    const tovel::TimeUs frames = (request.srcOutUs - request.srcInUs + period - 1) / period;
    if (frames <= 0)
        return scanFailure(QStringLiteral("Clip is too short to scan"));

    tovel::FaceTrack track;
    track.fps = request.fps;
    track.startSrcUs = request.srcInUs;
    qint64 visibleFrames = 0;
    QList<FaceLandmarks> previous;
    for (qint64 i = 0; i < frames; ++i) {
        if (stop())
            return scanFailure(QStringLiteral("Face detection cancelled"), false);
        const QImage frame = ClipReaderRegistry::instance().decodeVideo(request.path, request.srcInUs + i * period,
                                                                         request.width, request.height);
        if (frame.isNull())
            return scanFailure(QStringLiteral("Could not decode frame %1").arg(i));
        previous = engine.track(frame, previous.isEmpty() ? nullptr : &previous);
        track.frames.append(previous);
        if (std::any_of(previous.cbegin(), previous.cend(), [](const FaceLandmarks &f) { return f.valid; }))
            ++visibleFrames;
        report(double(i + 1) / double(frames), QStringLiteral("Scanning frame %1 of %2\u2026").arg(i + 1).arg(frames));
    }
    if (visibleFrames == 0)
        return scanFailure(QStringLiteral("No faces found in this clip"));

    smoothFaceTrack(track);
    const QString path = tovel::FaceTrack::newTrackPath();
    QString error;
    if (path.isEmpty() || !tovel::FaceTrack::save(path, track, &error))
        return scanFailure(error.isEmpty() ? QStringLiteral("Could not write the face track") : error);
    const QString message = visibleFrames == frames
        ? QStringLiteral("Face detection complete")
        : QStringLiteral("Face detection complete \u2014 a face was visible in %1 of %2 frames").arg(visibleFrames).arg(frames);
    return {true, false, message, path};
}

} // namespace

void AppController::detectFacesForClip(int trackIndex, int clipIndex)
{
    if (m_faceDetect.busy) {
        setLastMessage(QStringLiteral("Face detection already in progress"));
        return;
    }
    if (trackIndex < 0 || trackIndex >= m_project.tracks.size() || clipIndex < 0
        || clipIndex >= m_project.tracks.at(trackIndex).clips.size())
        return;
    const tovel::Clip &clip = m_project.tracks.at(trackIndex).clips.at(clipIndex);
    if (clip.type != tovel::ClipType::Video && clip.type != tovel::ClipType::Image) {
        setLastMessage(QStringLiteral("Select a video clip to detect faces in"));
        return;
    }
    if (clip.path.isEmpty() || clip.srcOutUs <= clip.srcInUs) {
        setLastMessage(QStringLiteral("Clip has no video to scan"));
        return;
    }
    setPlaying(false);

    FaceScanRequest request;
    request.path = clip.path;
    request.srcInUs = clip.srcInUs;
    request.srcOutUs = clip.srcOutUs;
    request.fps = std::max(1, m_project.fps);
    request.width = m_project.width;
    request.height = m_project.height;
    const QString clipId = clip.id;

    m_faceDetect.cancel.store(0, std::memory_order_relaxed);
    m_faceDetect.progress = 0.0;
    emit faceDetectProgressChanged();
    m_faceDetect.status = QStringLiteral("Getting ready\u2026");
    emit faceDetectStatusChanged();
    m_faceDetect.busy = true;
    emit faceDetectingChanged();
    setLastMessage(QStringLiteral("Detecting faces..."));

    const std::atomic<int> *cancel = &m_faceDetect.cancel;
    QThreadPool::globalInstance()->start([this, link = m_jobLink, engine = m_ai.faces, request, clipId, cancel] {
        const auto report = [&](double progress, const QString &status) {
            link->post([this, progress, status] { onFaceDetectProgress(progress, status); });
        };
        const auto stop = [&] { return link->stopRequested(*cancel); };
        const FaceScanOutcome outcome = scanFaces(request, *engine, report, stop);
        const tovel::TimeUs start = request.srcInUs;
        link->post([this, outcome, clipId, start] {
            onFaceDetectionDone(outcome.ok, outcome.error, outcome.message, outcome.trackPath, clipId, start);
        });
    });
}

void AppController::cancelFaceDetection()
{
    if (m_faceDetect.busy)
        m_faceDetect.cancel.store(1, std::memory_order_relaxed);
}

bool AppController::faceDetectionAvailable() const
{
    return m_ai.faces->isModelInstalled();
}

void AppController::onFaceDetectProgress(double progress, const QString &status)
{
    m_faceDetect.progress = progress;
    emit faceDetectProgressChanged();
    if (!status.isEmpty() && status != m_faceDetect.status) {
        m_faceDetect.status = status;
        emit faceDetectStatusChanged();
    }
}

void AppController::onFaceDetectionDone(bool ok, bool error, const QString &message, const QString &trackPath,
                                        const QString &clipId, tovel::TimeUs startSrcUs)
{
    m_faceDetect.busy = false;
    emit faceDetectingChanged();
    m_faceDetect.progress = ok ? 1.0 : 0.0;
    emit faceDetectProgressChanged();
    m_faceDetect.status = ok ? QStringLiteral("Done") : message;
    emit faceDetectStatusChanged();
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
    const tovel::ClipLocation at = locateClip(clipId);
    if (at.first < 0) {
        QFile::remove(trackPath);
        return false;
    }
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
    if (trackIndex < 0 || trackIndex >= m_project.tracks.size() || clipIndex < 0
        || clipIndex >= m_project.tracks.at(trackIndex).clips.size())
        return;
    if (m_project.tracks.at(trackIndex).clips.at(clipIndex).faceTrackPath.isEmpty())
        return;
    // The file stays: undo may bring the reference back.
    editProject(QStringLiteral("Clear Face Track"), [&](tovel::Project &p) {
        tovel::Clip &clip = p.tracks[trackIndex].clips[clipIndex];
        clip.faceTrackPath.clear();
        clip.faceTrackSrcOffsetUs = 0;
        return true;
    });
}
