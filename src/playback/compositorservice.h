#pragma once

#include "compositor/framecompositor.h"
#include "compositor/gpuframetexture.h"
#include "model/project.h"

#include <QObject>
#include <QString>
#include <QThread>

#include <atomic>
#include <memory>

class CompositorWorker;

// The preview's pictures, composited off the GUI thread. At most one composite is in flight; the
// newest request made meanwhile waits and replaces any older waiting one, so a slow compositor never
// builds a queue. The worker gets an immutable snapshot of the project, copied only after the
// project or what the picture depends on changed. Frames that come back too late are dropped, and
// the render scale falls while they do and rises again while frames come on time.
class CompositorService : public QObject {
    Q_OBJECT
public:
    explicit CompositorService(QObject *parent = nullptr);
    ~CompositorService() override;

    // Asks for the picture at timeUs; options.scale is updated to the effective scale.
    void request(tovel::TimeUs timeUs, FrameCompositor::RenderOptions &options);
    // The next send copies the live project again.
    void invalidateSnapshot();
    void setProject(const tovel::Project *project);
    // The project as an immutable snapshot, sent as it is: invalidating makes the picture again
    // from it, without a copy.
    void setSnapshot(std::shared_ptr<const tovel::Project> snapshot);
    // Adaptive scaling and late-frame dropping ("fast" playback); off for "quality".
    void setAdaptive(bool on);

    // For diagnostics and tests.
    struct Counts {
        int composited = 0; // frames the worker returned
        int shown = 0;      // frames emitted
        int late = 0;       // frames dropped as late
    };
    Counts counts() const;
    double adaptiveFactor() const;
    bool isBusy() const;
    tovel::TimeUs sentTimeUs() const;

signals:
    void frameReady(GpuFrameTexture frame);
    void compositeFinished();

private slots:
    void onWorkerFrameReady(GpuFrameTexture frame, tovel::TimeUs timeUs);

private:
    void send(tovel::TimeUs timeUs, const FrameCompositor::RenderOptions &options);

    const tovel::Project *m_project = nullptr;
    std::shared_ptr<const tovel::Project> m_snapshot;
    bool m_snapshotGiven = false; // m_snapshot is the project itself, not a copy of m_project
    int m_snapshotGeneration = 0;
    int m_projectGeneration = 0;
    std::atomic<bool> m_busy{false};

    tovel::TimeUs m_newestTimeUs = 0;
    int m_newestScalePercent = 100;
    int m_newestMaxEchoFrames = -1;
    qint64 m_newestReadAheadUs = 0;
    QString m_newestHiddenClipId;

    tovel::TimeUs m_sentTimeUs = -1;
    double m_sentScale = 1.0;
    int m_sentMaxEchoFrames = -1;
    qint64 m_sentReadAheadUs = 0;
    QString m_sentHiddenClipId;

    int m_lateCount = 0;
    int m_onTimeCount = 0;
    double m_adaptiveFactor = 1.0;
    bool m_adaptive = true;
    Counts m_counts;

    QThread m_thread;
    CompositorWorker *m_worker = nullptr; // lives on m_thread; deleted by the destructor
};
