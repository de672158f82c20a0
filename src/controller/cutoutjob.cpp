/*
 * Cuts the subject out of a video clip in a background job and brings the resulting matte into the
 * project. segmentClip checks the clip and the clicks, copies what the job needs and starts it on
 * the thread pool. trackSubject seeds a tracker on the first frame, steps it through the rest and
 * writes one mask per frame. Progress and outcome come back as calls posted through the job link;
 * onSegmentationDone then ends the busy state and passes the matte to finishCutout or to a waiting
 * effect template, or has it deleted.
 */
#include "controller/appcontroller.h"

#include "ai/mattewriter.h"
#include "controller/clipaddress.h"
#include "controller/clipframescan.h"
#include "controller/joblink.h"
#include "controller/joboutcome.h"

#include <QFile>
#include <QThreadPool>
#include <QUuid>

namespace {

// What the worker reads, handed to it by value. points and labels run in parallel: label i is 1
// when click i includes and 0 when it excludes.
struct CutoutRequest {
    ClipFrameScan frames;
    QList<QPointF> points; // fractions of the frame
    QList<int> labels;
};

// Tracks the subject through every frame of the range into a matte file. report posts progress and
// a status text; stop tells whether the job is to end.
JobOutcome trackSubject(const CutoutRequest &request, CutoutEngine &engine,
                        const std::function<void(double, const QString &)> &report, const std::function<bool()> &stop)
{
    // The model, the length and the path are checked before the writer opens anything, so these
    // early exits leave no file to remove.
    if (!engine.ensureLoaded())
        return jobFailure(engine.lastError());
    const qint64 frames = request.frames.frameCount();
    // Also keeps 0 out of the divisor of the progress fraction below.
    if (frames <= 0)
        return jobFailure(QStringLiteral("Clip is too short to cut out"));
    const QString mattePath = MatteWriter::newMattePath();
    if (mattePath.isEmpty())
        return jobFailure(QStringLiteral("Could not create a cutout file"));

    // The writer removes its partial file on every way out but finish.
    MatteWriter writer;
    std::unique_ptr<CutoutTracker> tracker = engine.createTracker();
    if (!tracker)
        return jobFailure(engine.lastError());

    QString error;
    // Counts the frames on which the tracker saw the subject: 0 fails the job, and fewer than all
    // of them changes the closing message.
    qint64 subjectFrames = 0;
    for (qint64 i = 0; i < frames; ++i) {
        // Asked once per frame, so a cancel takes effect when the frame in hand is done.
        if (stop()) {
            writer.abort();
            return jobFailure(QStringLiteral("Cutout cancelled"), false);
        }
        const QImage frame = request.frames.decodeFrame(i);
        if (frame.isNull()) {
            writer.abort();
            return jobFailure(QStringLiteral("Could not decode frame %1").arg(i));
        }
        // Opened only now because the matte takes its size from the first decoded frame.
        if (i == 0 && !writer.open(mattePath, frame.size(), request.frames.fps, 1, &error))
            return jobFailure(error);
        const Sam2Embedding embedding = engine.encodeFrame(frame);
        if (!embedding.valid) {
            writer.abort();
            return jobFailure(engine.lastError());
        }
        Sam2MaskResult result;
        // Only frame 0 gets the clicks. Every later mask rests on what the tracker carries over
        // from the frames before, so frames go in order and none is skipped.
        if (i == 0) {
            Sam2Prompt prompt;
            // Fractions become pixels of the decoded frame: x 0.5 on a frame 1280 wide gives 640.
            for (const QPointF &p : request.points)
                prompt.points.append(QPointF(p.x() * frame.width(), p.y() * frame.height()));
            prompt.labels = request.labels;
            result = tracker->seed(embedding, prompt);
        } else {
            result = tracker->step(embedding);
        }
        if (!result.valid) {
            writer.abort();
            return jobFailure(result.error);
        }
        // An absent subject is a valid result and not an error: its mask is still written, so the
        // matte keeps one mask for each frame.
        if (!result.objectAbsent)
            ++subjectFrames;
        if (!writer.writeFrame(result.mask, &error)) {
            writer.abort();
            return jobFailure(error);
        }
        // The frame just written counts as done: with 4 frames the fractions are 0.25, 0.5, 0.75
        // and 1.
        report(double(i + 1) / double(frames),
               QStringLiteral("Processing frame %1 of %2\u2026").arg(i + 1).arg(frames));
    }
    // A matte that hides the whole clip is no cut-out.
    if (subjectFrames == 0) {
        writer.abort();
        return jobFailure(QStringLiteral("Subject not found in this clip"));
    }
    if (!writer.finish(&error)) {
        writer.abort();
        return jobFailure(error);
    }
    const QString message = subjectFrames == frames
        ? QStringLiteral("Cutout complete")
        : QStringLiteral("Cutout complete \u2014 subject cut out on %1 of %2 frames").arg(subjectFrames).arg(frames);
    // The path is handed on with the outcome; from here the receiver must either store the file in
    // a mask or delete it.
    return {true, false, message, mattePath};
}

// srcInUs is the source time at which the scan began. It travels with the job and is not read from
// the clip again, because the in point may have been trimmed during the run.
tovel::ClipMask matteMask(const QString &mattePath, tovel::TimeUs srcInUs, bool invert)
{
    tovel::ClipMask mask;
    mask.shape = tovel::MaskShape::Matte;
    mask.invert = invert;
    mask.mattePath = mattePath;
    mask.matteSrcOffsetUs = srcInUs;
    return mask;
}

// The copy gets an id of its own so that a lookup by id finds one clip, and it leaves the link
// group of the original. A clip without a name becomes "Clip (foreground)" or "Clip (background)".
tovel::Clip makeCutoutClip(const tovel::Clip &clip, const tovel::ClipMask &mask, const QString &suffix)
{
    tovel::Clip copy = clip;
    copy.id = QUuid::createUuid().toString(QUuid::WithoutBraces);
    copy.linkId.clear();
    copy.mask = mask;
    copy.name = (clip.name.isEmpty() ? QStringLiteral("Clip") : clip.name) + suffix;
    return copy;
}

} // namespace

const AppController::JobSignals AppController::kSegmentSignals{
    &AppController::segmentingChanged, &AppController::segmentProgressChanged, &AppController::segmentStatusChanged};

// A call refused by one of the checks sets at most a message: the job state stays as it was and
// segmentationFinished is not emitted. An empty outputMode means "clips"; finishCutout treats
// whatever is not "mask" the same way.
void AppController::segmentClip(int trackIndex, int clipIndex, const QVariantList &points, const QString &outputMode)
{
    if (m_segment.busy) {
        setLastMessage(QStringLiteral("Cutout is already running"), true);
        return;
    }
    const tovel::Clip *found = clipAtAddress(m_project, trackIndex, clipIndex);
    if (!found)
        return;
    const tovel::Clip &clip = *found;
    if (clip.type != tovel::ClipType::Video) {
        setLastMessage(QStringLiteral("Select a video clip to cut out"), true);
        return;
    }
    if (clip.path.isEmpty() || clip.srcOutUs <= clip.srcInUs) {
        setLastMessage(QStringLiteral("This clip has no video to cut out"), true);
        return;
    }
    if (points.isEmpty()) {
        setLastMessage(QStringLiteral("Click the subject first"), true);
        return;
    }

    CutoutRequest request;
    request.frames = ClipFrameScan::of(clip, m_project);
    // A point map without "include" counts as an including click, and a missing coordinate reads
    // as 0.
    for (const QVariant &element : points) {
        const QVariantMap point = element.toMap();
        request.points.append(QPointF(point.value(QStringLiteral("x"), 0.0).toDouble(),
                                      point.value(QStringLiteral("y"), 0.0).toDouble()));
        request.labels.append(point.value(QStringLiteral("include"), true).toBool() ? 1 : 0);
    }
    const QString mode = outputMode.isEmpty() ? QStringLiteral("clips") : outputMode;
    // The job remembers the id and not the indices, since edits made while it runs can move the
    // clip.
    const QString clipId = clip.id;

    setPlaying(false);
    startJobState(m_segment, QStringLiteral("Getting ready\u2026"), kSegmentSignals);
    setLastMessage(QStringLiteral("Cutting out subject..."));

    // One flag is shared between the threads: cancelSegmentation sets it while the worker polls
    // it, hence the atomic.
    const std::atomic<int> *cancel = &m_segment.cancel;
    QThreadPool::globalInstance()->start([this, link = m_jobLink, engine = m_ai.cutout, request, mode, clipId, cancel] {
        // The helpers may capture by reference because they live inside the job, but the posted
        // lambdas copy their values, as they can run after the job has moved on.
        const auto report = [&](double progress, const QString &status) {
            link->post([this, progress, status] { onSegmentProgress(progress, status); });
        };
        const auto stop = [&] { return link->stopRequested(*cancel); };
        const JobOutcome outcome = trackSubject(request, *engine, report, stop);
        const tovel::TimeUs srcIn = request.frames.srcInUs;
        link->post([this, outcome, clipId, srcIn, mode] {
            onSegmentationDone(outcome.ok, outcome.error, outcome.message, outcome.path, clipId, srcIn, mode);
        });
    });
}

// Only raises the flag. The busy state lasts until the worker notices it and its outcome arrives
// in onSegmentationDone. Relaxed order is enough, since no other data is passed along with the
// flag.
void AppController::cancelSegmentation()
{
    if (m_segment.busy)
        m_segment.cancel.store(1, std::memory_order_relaxed);
}

void AppController::onSegmentProgress(double progress, const QString &status)
{
    setJobProgress(m_segment, progress, status, kSegmentSignals);
}

// Each way out ends the job state first, then sets the message, then emits segmentationFinished,
// so listeners to that signal find the job already over.
void AppController::onSegmentationDone(bool ok, bool error, const QString &message, const QString &mattePath,
                                       const QString &clipId, tovel::TimeUs srcInUs, const QString &outputMode)
{
    if (ok && outputMode == QLatin1String("template") && !m_pendingEffectTemplate.usable()) {
        // Closing the window mid-way gave the template up: nothing is applied, so the run ends as
        // a cancelled one and its matte goes.
        QFile::remove(mattePath);
        const QString cancelled = QStringLiteral("Cutout cancelled");
        endJobState(m_segment, false, QStringLiteral("Done"), cancelled, kSegmentSignals);
        setLastMessage(cancelled);
        emit segmentationFinished(false, cancelled);
        return;
    }
    endJobState(m_segment, ok, QStringLiteral("Done"), message, kSegmentSignals);
    bool clipGone = false;
    if (ok && outputMode == QLatin1String("template")) {
        // Has to be worked out before the resume call, which clears the pending template; after
        // that the location would be {-1, -1} even for a clip that is still there.
        clipGone = m_pendingEffectTemplate.usable() && pendingEffectTemplateLocation().first < 0;
        if (!resumeEffectTemplateWithMatte(mattePath, srcInUs))
            QFile::remove(mattePath);
    } else if (ok) {
        // On failure finishCutout has already removed the matte, so only the message is left to do
        // here.
        clipGone = !finishCutout(clipId, mattePath, srcInUs, outputMode);
    }
    if (clipGone) {
        // The matte went with its clip: saying the cut-out is complete would report a loss as success.
        const QString gone = QStringLiteral("That clip no longer exists");
        setLastMessage(gone, true);
        emit segmentationFinished(false, gone);
        return;
    }
    setLastMessage(message, error);
    emit segmentationFinished(ok, message);
}

// Puts the matte into the project as one undo step. "mask" sets it on the clip itself; other modes
// leave the clip alone and add two masked copies on new tracks. Returns false, with the file
// deleted, when the clip is gone.
bool AppController::finishCutout(const QString &clipId, const QString &mattePath, tovel::TimeUs srcInUs,
                                 const QString &outputMode)
{
    const tovel::ClipLocation at = locateClip(clipId);
    if (at.first < 0) {
        QFile::remove(mattePath);
        return false;
    }
    const tovel::Project before = m_project;
    tovel::Clip &clip = m_project.tracks[at.first].clips[at.second];
    tovel::ClipLocation selected = at;
    if (outputMode == QLatin1String("mask")) {
        clip.mask = matteMask(mattePath, srcInUs, false);
    } else {
        // A copy, because inserting tracks changes the list that the reference clip points into.
        const tovel::Clip source = clip;
        // The background goes in first and the foreground then pushes it down. A clip on track 1
        // ends on track 3, with the foreground on 0 and the background on 1.
        tovel::insertTrackAt(m_project, 0, tovel::ClipType::Video);
        m_project.tracks[0].clips.append(
            makeCutoutClip(source, matteMask(mattePath, srcInUs, true), QStringLiteral(" (background)")));
        tovel::insertTrackAt(m_project, 0, tovel::ClipType::Video);
        m_project.tracks[0].clips.append(
            makeCutoutClip(source, matteMask(mattePath, srcInUs, false), QStringLiteral(" (foreground)")));
        selected = {0, int(m_project.tracks.at(0).clips.size()) - 1};
    }
    pushUndoSnapshot(before, QStringLiteral("Cut out subject"));
    finishEdit();
    // Selected last, with indices that match the new track layout.
    selectClip(selected.first, selected.second);
    return true;
}
