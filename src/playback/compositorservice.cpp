/*
 * Passes picture requests to a worker on its own thread and takes the answers back through queued
 * calls. A request is written to the m_newest fields and goes out at once only if m_busy was
 * clear. When the worker answers, onWorkerFrameReady compares those fields and the project's
 * generation with what was sent, and sends again if they differ. The fields have no lock, so
 * requests and setters belong on the service's own thread, where the answers arrive too.
 */
#include "playback/compositorservice.h"

#include "playback/compositorworker.h"

#include <QMetaObject>

#include <algorithm>
#include <cmath>

using tovel::TimeUs;

namespace {

// A frame this far behind the newest request is still worth showing.
constexpr TimeUs kLateUs = 100000;

} // namespace

CompositorService::CompositorService(QObject *parent)
    : QObject(parent)
{
    // Queued calls store copies of their arguments by metatype, so these types must be registered
    // before the first one is queued.
    tovel::registerTimeUsMetaType();
    qRegisterMetaType<std::shared_ptr<const tovel::Project>>("std::shared_ptr<const tovel::Project>");
    qRegisterMetaType<FrameCompositor::RenderOptions>("FrameCompositor::RenderOptions");
    qRegisterMetaType<GpuFrameTexture>("GpuFrameTexture");
    m_worker = new CompositorWorker;
    m_worker->moveToThread(&m_thread);
    connect(m_worker, &CompositorWorker::frameReady, this, &CompositorService::onWorkerFrameReady,
            Qt::QueuedConnection);
    m_thread.start(QThread::InheritPriority);
}

CompositorService::~CompositorService()
{
    // The wait lets a composite under way return before the worker is deleted; with its thread
    // ended, deleting it from here is allowed.
    m_thread.quit();
    m_thread.wait();
    delete m_worker;
}

void CompositorService::request(TimeUs timeUs, FrameCompositor::RenderOptions &options)
{
    // With options.scale 0.5 and a factor of 0.75 the worker is sent 0.375, while the percentage
    // kept for comparing rounds to 38.
    const double scale = std::clamp(options.scale, 0.1, 1.0);
    const double effective = std::clamp(scale * m_adaptiveFactor, 0.1, 1.0);
    options.scale = effective;

    m_newestTimeUs = timeUs;
    m_newestScalePercent = std::clamp(int(std::lround(effective * 100.0)), 10, 100);
    m_newestMaxEchoFrames = options.maxEchoFrames;
    m_newestReadAheadUs = options.readAheadUs;
    m_newestHiddenClipId = options.hiddenClipId;

    if (m_busy.exchange(true))
        return; // waits as the newest request
    m_sentTimeUs = timeUs;
    // Compared in whole percentages, as the newest request keeps it: the request just sent is not
    // sent again for a rounding difference.
    m_sentScale = m_newestScalePercent / 100.0;
    m_sentMaxEchoFrames = options.maxEchoFrames;
    m_sentReadAheadUs = options.readAheadUs;
    m_sentHiddenClipId = options.hiddenClipId;
    send(timeUs, options);
}

void CompositorService::send(TimeUs timeUs, const FrameCompositor::RenderOptions &options)
{
    // The worker will send no answer to clear the flag, so the claim made by the caller is given
    // back here.
    if (!m_project) {
        m_busy.store(false);
        return;
    }
    // Several invalidations between two sends cost one copy. A given snapshot only takes over the
    // generation number, without which every answer would look outdated and be sent again.
    if (!m_snapshot || m_snapshotGeneration != m_projectGeneration) {
        if (!m_snapshotGiven)
            m_snapshot = std::make_shared<const tovel::Project>(tovel::detachedProjectCopy(*m_project));
        m_snapshotGeneration = m_projectGeneration;
    }
    QMetaObject::invokeMethod(m_worker, "composite", Qt::QueuedConnection, Q_ARG(tovel::TimeUs, timeUs),
                              Q_ARG(FrameCompositor::RenderOptions, options),
                              Q_ARG(std::shared_ptr<const tovel::Project>, m_snapshot));
}

void CompositorService::invalidateSnapshot()
{
    // Sends nothing itself: a composite in flight is repeated when it returns, otherwise the next
    // request brings the change.
    ++m_projectGeneration;
    if (!m_snapshotGiven)
        m_snapshot.reset();
}

void CompositorService::setProject(const tovel::Project *project)
{
    // The pointer is borrowed: the project must outlive its use here, since a later send copies
    // from it.
    ++m_projectGeneration;
    m_project = project;
    m_snapshot.reset();
    m_snapshotGiven = false;
}

void CompositorService::setSnapshot(std::shared_ptr<const tovel::Project> snapshot)
{
    ++m_projectGeneration;
    // Read before the move empties the parameter; m_snapshot then keeps the project alive.
    m_project = snapshot.get();
    m_snapshot = std::move(snapshot);
    m_snapshotGiven = m_snapshot != nullptr;
}

void CompositorService::setAdaptive(bool on)
{
    if (on == m_adaptive)
        return;
    m_adaptive = on;
    m_adaptiveFactor = 1.0;
    m_lateCount = 0;
}

void CompositorService::onWorkerFrameReady(GpuFrameTexture frame, TimeUs frameTimeUs)
{
    const TimeUs newestTimeUs = m_newestTimeUs;
    const double newestScale = m_newestScalePercent / 100.0;
    ++m_counts.composited;

    bool dropped = false;
    if (m_adaptive) {
        // A request at 500000 makes a frame for 380000 late by 120000. After a jump backwards the
        // difference is negative and counts as on time.
        if (newestTimeUs - frameTimeUs > kLateUs) {
            m_onTimeCount = 0;
            ++m_lateCount;
            // Successive falls give 0.75, 0.5625, 0.42, 0.32, then the floor of 0.25.
            if (m_lateCount >= 2 && m_adaptiveFactor > 0.250001) {
                m_adaptiveFactor = std::max(0.25, m_adaptiveFactor * 0.75);
                m_lateCount = 0;
            }
            dropped = true;
            ++m_counts.late;
        } else {
            m_lateCount = 0;
            ++m_onTimeCount;
            // From 0.75, three runs of eight punctual frames lead back over 0.8625 and 0.992 to
            // 1.0.
            if (m_onTimeCount >= 8 && m_adaptiveFactor < 0.999999) {
                m_adaptiveFactor = std::min(1.0, m_adaptiveFactor * 1.15);
                m_onTimeCount = 0;
            }
        }
    }
    if (!dropped && frame.textureId != 0 && !frame.size.isEmpty()) {
        ++m_counts.shown;
        emit frameReady(frame);
    }
    // Cleared before the comparison, or the exchange below would find it set and the waiting
    // request would stay unsent.
    m_busy.store(false);

    // A project changed while the frame was made (an edit at the same playhead) needs it made again.
    const bool differs = newestTimeUs != m_sentTimeUs || newestScale != m_sentScale ||
                         m_newestMaxEchoFrames != m_sentMaxEchoFrames || m_newestReadAheadUs != m_sentReadAheadUs ||
                         m_newestHiddenClipId != m_sentHiddenClipId || m_snapshotGeneration != m_projectGeneration;
    if (differs) {
        m_sentTimeUs = newestTimeUs;
        m_sentScale = newestScale;
        m_sentMaxEchoFrames = m_newestMaxEchoFrames;
        m_sentReadAheadUs = m_newestReadAheadUs;
        m_sentHiddenClipId = m_newestHiddenClipId;
        if (!m_busy.exchange(true)) {
            FrameCompositor::RenderOptions options;
            // Already includes the adaptive factor as it stood at the request, so it isn't
            // multiplied in again.
            options.scale = newestScale;
            options.maxEchoFrames = m_newestMaxEchoFrames;
            options.readAheadUs = m_newestReadAheadUs;
            options.hiddenClipId = m_newestHiddenClipId;
            send(newestTimeUs, options);
        }
    }
    // Also emitted for dropped and empty frames, and after any follow-up was sent, so isBusy() can
    // be true in a directly connected slot.
    emit compositeFinished();
}

CompositorService::Counts CompositorService::counts() const
{
    return m_counts;
}

double CompositorService::adaptiveFactor() const
{
    return m_adaptiveFactor;
}

bool CompositorService::isBusy() const
{
    return m_busy.load();
}

TimeUs CompositorService::sentTimeUs() const
{
    return m_sentTimeUs;
}
