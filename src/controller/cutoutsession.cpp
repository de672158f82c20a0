/*
 * Runs the interactive session in which the user marks a subject on one frame of a clip. Opening
 * it resets the shared m_segmentSession and asks for a frame, which is decoded and encoded in the
 * background. Each change of the points goes through requestSegmentationMask, which predicts a
 * mask from the stored embedding. frameGeneration and seedGeneration number the requests, so a
 * result that lands late is recognised and not shown. runSegmentationSession finally hands the
 * points to the cutout job for the whole clip.
 */
#include "controller/appcontroller.h"

#include "compositor/clipsourcetime.h"
#include "controller/clipaddress.h"
#include "controller/editorviews.h"
#include "controller/interfacetime.h"
#include "controller/joblink.h"
#include "media/clipreaderregistry.h"

#include <QThreadPool>

#include <algorithm>

// Searches all tracks in order and returns {-1, -1} for an unknown id. The indices hold only until
// the project next changes, so callers look the clip up again after waiting.
tovel::ClipLocation AppController::locateClip(const QString &clipId) const
{
    // Without this an empty id would match the first clip that has none.
    if (clipId.isEmpty())
        return {-1, -1};
    for (int t = 0; t < m_project.tracks.size(); ++t) {
        const QList<tovel::Clip> &clips = m_project.tracks.at(t).clips;
        for (int c = 0; c < clips.size(); ++c) {
            if (clips.at(c).id == clipId)
                return {t, c};
        }
    }
    return {-1, -1};
}

tovel::ClipLocation AppController::segmentSessionLocation() const
{
    return locateClip(m_segmentSession.clipId);
}

void AppController::beginSegmentationSession(int trackIndex, int clipIndex, double seconds, bool forTemplate)
{
    const tovel::Clip *clip = clipAtAddress(m_project, trackIndex, clipIndex);
    if (!clip)
        return;
    if (clip->type != tovel::ClipType::Video) {
        setLastMessage(QStringLiteral("Select a video clip to cut out"), true);
        return;
    }
    openSegmentationSession(trackIndex, clipIndex, seconds, forTemplate);
}

void AppController::beginSegmentationSession(int trackIndex, int clipIndex, double seconds)
{
    beginSegmentationSession(trackIndex, clipIndex, seconds, false);
}

// Expects the address of an existing video clip: the callers check it, and the lookup below does
// not.
void AppController::openSegmentationSession(int trackIndex, int clipIndex, double seconds, bool forTemplate)
{
    SegmentSession &s = m_segmentSession;
    // Whatever the previous session had in flight or on screen belongs to another clip: its frame
    // and mask results are made stale, and its picture, embedding and points go.
    ++s.frameGeneration;
    ++s.seedGeneration;
    // Cleared even if an older encode is still running; otherwise the setSegmentationFrame call at
    // the end would be refused. The older result fails the generation check and cannot disturb the
    // new one.
    s.encoding = false;
    s.frame = QImage();
    s.frameSize = QSize();
    s.embedding.reset();
    s.points.clear();
    if (m_views)
        m_views->clearSegmentImages();
    ++s.revision;

    s.clipId = m_project.tracks.at(trackIndex).clips.at(clipIndex).id;
    s.forTemplate = forTemplate;
    s.active = true;
    emit segmentSessionChanged();
    // Comes after active is set, because an inactive session ignores the request.
    setSegmentationFrame(seconds);
}

// A request made while a frame is being encoded is dropped, not queued. Changing the frame also
// discards the points, since they mark places on the old picture.
void AppController::setSegmentationFrame(double seconds)
{
    SegmentSession &s = m_segmentSession;
    if (!s.active || s.encoding)
        return;
    const tovel::ClipLocation at = segmentSessionLocation();
    if (at.first < 0)
        return;
    const tovel::Clip clip = m_project.tracks.at(at.first).clips.at(at.second);
    tovel::TimeUs t = secondsToUs(seconds);
    // The end of a clip is exclusive, so the last usable time is one microsecond before it: a
    // start of 2000000 and a length of 3000000 give 4999999.
    t = std::min(t, clip.timelineStartUs + clip.timelineDurationUs - 1);
    const tovel::TimeUs sourceUs = clipFrameSourceUsAt(clip, t);

    s.encoding = true;
    s.points.clear();
    // Points go with the frame, so a mask still being predicted for them is stale too.
    ++s.seedGeneration;
    const int generation = ++s.frameGeneration;
    emit segmentSessionChanged();

    // The size, path and source time are copied here so that the worker does not read the project
    // while it is being edited.
    const int width = m_project.width;
    const int height = m_project.height;
    QThreadPool::globalInstance()->start(
        [this, link = m_jobLink, engine = m_ai.cutout, path = clip.path, sourceUs, width, height, generation] {
            const QImage image = ClipReaderRegistry::instance().decodeVideo(path, sourceUs, width, height);
            // Stays null when decoding fails. It is shared so that a running prediction can keep
            // the embedding alive after the session has dropped it.
            std::shared_ptr<const Sam2Embedding> embedding;
            if (!image.isNull())
                embedding = std::make_shared<const Sam2Embedding>(engine->encodeFrame(image));
            const QString error = engine->lastError();
            link->post([this, image, embedding, error, generation] {
                onSegmentationFrame(image, embedding, error, generation);
            });
        });
}

void AppController::onSegmentationFrame(const QImage &image, const std::shared_ptr<const Sam2Embedding> &embedding,
                                        const QString &error, int generation)
{
    SegmentSession &s = m_segmentSession;
    // Must come before encoding is cleared: the flag belongs to the newest request, and a stale
    // result would unlock the session too early.
    if (generation != s.frameGeneration)
        return;
    s.encoding = false;
    if (!s.active)
        return;
    s.frame = image;
    s.frameSize = image.size();
    s.embedding = embedding;
    if (m_views) {
        m_views->setSegmentFrameImage(image);
        // The mask on screen belonged to the previous frame.
        m_views->setSegmentMaskImage(QImage());
    }
    ++s.revision;
    if (image.isNull() || !embedding || !embedding->valid)
        setLastMessage(error, true);
    emit segmentSessionChanged();
}

// Coordinates are stored as fractions of the frame, so they also fit the frames that the cutout
// job decodes later. Points are refused during encoding, when the frame they would belong to is
// not there yet.
void AppController::addSegmentationPoint(double x, double y, bool include)
{
    SegmentSession &s = m_segmentSession;
    if (!s.active || s.encoding)
        return;
    s.points.append(
        QVariantMap{{QStringLiteral("x"), x}, {QStringLiteral("y"), y}, {QStringLiteral("include"), include}});
    requestSegmentationMask();
}

void AppController::removeSegmentationPoint(int index)
{
    SegmentSession &s = m_segmentSession;
    if (!s.active || index < 0 || index >= s.points.size())
        return;
    s.points.removeAt(index);
    requestSegmentationMask();
}

void AppController::clearSegmentationPoints()
{
    SegmentSession &s = m_segmentSession;
    if (!s.active)
        return;
    s.points.clear();
    requestSegmentationMask();
}

// Called after every change of the points. The new generation makes a running prediction stale, so
// three clicks during one prediction cost one more run, not three.
void AppController::requestSegmentationMask()
{
    SegmentSession &s = m_segmentSession;
    ++s.seedGeneration;
    if (!s.points.isEmpty() && s.embedding && s.embedding->valid) {
        // One prediction at a time: the one in flight, when it lands, starts the next for the points
        // as they are then.
        if (!s.seedRunning) {
            s.seedRunning = true;
            runSegmentationSeed(s.seedGeneration);
        }
    } else {
        // With no points or no usable embedding there is nothing to predict, so the old mask is
        // taken down at once.
        if (m_views)
            m_views->setSegmentMaskImage(QImage());
        ++s.revision;
    }
    emit segmentSessionChanged();
}

// The caller must have set seedRunning and checked the embedding, which the worker dereferences.
// The points are turned into pixels here, before the job starts, so later clicks do not alter this
// prompt.
void AppController::runSegmentationSeed(int generation)
{
    const SegmentSession &s = m_segmentSession;
    Sam2Prompt prompt;
    for (const QVariant &element : s.points) {
        const QVariantMap point = element.toMap();
        prompt.points.append(QPointF(point.value(QStringLiteral("x"), 0.0).toDouble() * s.frame.width(),
                                     point.value(QStringLiteral("y"), 0.0).toDouble() * s.frame.height()));
        prompt.labels.append(point.value(QStringLiteral("include"), true).toBool() ? 1 : 0);
    }
    QThreadPool::globalInstance()->start(
        [this, link = m_jobLink, engine = m_ai.cutout, embedding = s.embedding, prompt, generation] {
            const Sam2MaskResult result = engine->predict(*embedding, prompt);
            link->post([this, result, generation] { onSegmentationMask(result, generation); });
        });
}

void AppController::onSegmentationMask(const Sam2MaskResult &result, int generation)
{
    SegmentSession &s = m_segmentSession;
    if (!s.active) {
        s.seedRunning = false;
        return;
    }
    if (generation != s.seedGeneration) {
        // seedRunning stays true across the restart, which keeps requestSegmentationMask from
        // starting a second prediction beside this one.
        if (!s.points.isEmpty() && s.embedding && s.embedding->valid)
            runSegmentationSeed(s.seedGeneration);
        else
            s.seedRunning = false;
        return;
    }
    if (m_views)
        m_views->setSegmentMaskImage(result.valid ? result.mask : QImage());
    if (!result.valid)
        setLastMessage(result.error, true);
    ++s.revision;
    s.seedRunning = false;
    emit segmentSessionChanged();
}

// Closing a template session also gives up the template waiting for it, so forTemplate has to be
// read before it is reset. A cutout job already running is not stopped here; onSegmentationDone
// finds the template gone and removes the matte.
void AppController::endSegmentationSession()
{
    SegmentSession &s = m_segmentSession;
    if (s.forTemplate && m_pendingEffectTemplate.hasValue)
        m_pendingEffectTemplate.clear();
    s.active = false;
    s.forTemplate = false;
    s.encoding = false;
    s.points.clear();
    s.frame = QImage();
    s.frameSize = QSize();
    s.embedding.reset();
    // Both counters move on, so a frame or mask still on its way is not shown.
    ++s.frameGeneration;
    ++s.seedGeneration;
    // A prediction still in flight clears seedRunning when it lands, so a session opened meanwhile
    // never has two at once.
    if (m_views)
        m_views->clearSegmentImages();
    ++s.revision;
    emit segmentSessionChanged();
}

// Passes the session's points to segmentClip and leaves the session open. A usable pending
// template overrides the mode that was asked for.
void AppController::runSegmentationSession(const QString &outputMode)
{
    const SegmentSession &s = m_segmentSession;
    if (!s.active || s.points.isEmpty())
        return;
    QString mode = outputMode;
    if (s.forTemplate && m_pendingEffectTemplate.usable())
        mode = QStringLiteral("template");
    const tovel::ClipLocation at = segmentSessionLocation();
    if (at.first < 0) {
        setLastMessage(QStringLiteral("That clip no longer exists"), true);
        return;
    }
    segmentClip(at.first, at.second, s.points, mode);
}

bool AppController::segmentationAvailable() const
{
    return m_ai.cutout->isModelInstalled();
}

QString AppController::segmentationModelVariant() const
{
    return m_ai.cutout->modelVariant();
}
