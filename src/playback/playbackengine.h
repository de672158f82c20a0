#pragma once

#include "compositor/framecompositor.h"
#include "compositor/gpuframetexture.h"
#include "model/project.h"
#include "playback/clockedaudiooutput.h"
#include "playback/compositorservice.h"
#include "playback/playbackclock.h"
#include "playback/timelineaudiomixer.h"

#include <QMutex>
#include <QObject>
#include <QSize>
#include <QString>
#include <QTimer>

#include <atomic>
#include <memory>
#include <vector>

// Plays the timeline of the live project with picture and sound, and makes the still preview while
// the user edits. "fast" mode (the default): sound through the audio output, the playhead following
// the clock that the output drives, pictures requested on a frame timer at the clock's time (late
// ones skipped, the scale adapting). "quality" mode: no sound; every frame is rendered and the
// playhead moves one frame on after each finished composite, but never before that frame's time has
// come on the steady clock since Play: heavy frames make it slower than real time, light ones never
// faster. Preview qualities "full", "half" and "quarter" set the render scale; quality and mode
// persist in the settings.
//
// The mixer and the compositor only ever see immutable snapshots of the project; the audio output's
// thread only copies sound that the mixer made ahead on a thread of its own.
class PlaybackEngine : public QObject {
    Q_OBJECT
    Q_PROPERTY(int previewTextureId READ previewTextureId NOTIFY currentFrameChanged)
    Q_PROPERTY(QSize previewTextureSize READ previewTextureSize NOTIFY currentFrameChanged)
    Q_PROPERTY(bool hasFrame READ hasFrame NOTIFY currentFrameChanged)
    Q_PROPERTY(bool playing READ isPlaying NOTIFY playingChanged)
    Q_PROPERTY(QString previewQuality READ previewQuality WRITE setPreviewQuality NOTIFY previewQualityChanged)
    Q_PROPERTY(QString playbackMode READ playbackMode WRITE setPlaybackMode NOTIFY playbackModeChanged)
public:
    // `pacingClock` is the steady clock that quality mode times its frames by (PlaybackClock::nowNs
    // when empty); tests of that pacing pass their own.
    explicit PlaybackEngine(QObject *parent = nullptr, PlaybackClock::TimeSource pacingClock = {});
    ~PlaybackEngine() override;

    // The live project (owned by the caller); the mixer and the compositor get copies of it.
    void setProject(const tovel::Project *project);
    // An immutable snapshot of the project, shared as it is with the mixer and the compositor (no
    // copy); the editor controller hands one over on a new or loaded project and whenever the
    // tracks change.
    void setProject(std::shared_ptr<const tovel::Project> snapshot);
    const tovel::Project *project() const { return m_project; }
    // A seek: keeps playing or paused; emits nothing (the caller owns the playhead it set).
    void setPlayheadUs(tovel::TimeUs us);
    tovel::TimeUs playheadUs() const;
    // The clip the preview leaves out while paused (the text clip edited on the canvas).
    void setHiddenClipId(const QString &id);

    Q_INVOKABLE void play();
    Q_INVOKABLE void pause();
    Q_INVOKABLE void refreshFrame();
    Q_INVOKABLE void setPreviewRenderSize(int width, int height);
    // With wait on, no frame is composited before a preview has first given its size: the first
    // frame a preview shows is made at that size, and none is made at the project's full size (with
    // the GL thread started for it) while the window is still being built. Off by default.
    void setFramesAwaitPreviewSize(bool wait);

    int previewTextureId() const;
    QSize previewTextureSize() const;
    bool hasFrame() const;
    GpuFrameTexture currentFrame() const;
    bool isPlaying() const;
    QString previewQuality() const;
    void setPreviewQuality(const QString &quality);
    QString playbackMode() const;
    void setPlaybackMode(const QString &mode);

    // The options the next composite request would carry.
    FrameCompositor::RenderOptions renderOptions() const;
    // The frame timer's period for the present project.
    int frameIntervalMs() const;
    // For diagnostics and the playback figures.
    const CompositorService &compositorService() const;
    std::uint64_t audioUnderruns() const;
    int audioSampleRate() const;
    // Sees every block of sound handed to the audio output, on the output's thread.
    void setOutputTap(ClockedAudioOutput::Tap tap);
    // Where the sound is, from the audio output's reports.
    tovel::TimeUs audioTimeUs();

signals:
    void currentFrameChanged();
    void playingChanged();
    void previewQualityChanged();
    void playbackModeChanged();
    void playheadUsChanged(qulonglong us);

private:
    void interfaceTick();
    void frameTick();
    void endTest(tovel::TimeUs t);
    void qualityStep();
    // Moves the quality playhead one frame on once that frame's time has come, or waits for it.
    void qualityAdvance();
    // The quality frames' times count from here: the steady clock's reading and the playhead then.
    void restartQualityPacing();
    void storeFrame(GpuFrameTexture frame);
    void requestComposite(tovel::TimeUs t);
    void snapshotForSound();
    void handToMixer(std::shared_ptr<const tovel::Project> snapshot);

    const tovel::Project *m_project = nullptr;
    // The snapshot the mixer has, and those it had that its thread may still be reading: they are
    // let go here, on this thread, once nothing else holds them, so that freeing a project never
    // holds up the sound.
    std::shared_ptr<const tovel::Project> m_soundSnapshot;
    std::vector<std::shared_ptr<const tovel::Project>> m_retiredSnapshots;
    PlaybackClock m_clock;
    CompositorService m_compositor;
    TimelineAudioMixer m_mixer;
    QTimer m_uiTimer;
    QTimer m_frameTimer;
    QTimer m_qualityTimer; // single shot: the next quality frame's time
    PlaybackClock::TimeSource m_pacingClock;
    std::int64_t m_qualityOriginNs = 0;
    tovel::TimeUs m_qualityOriginUs = 0;
    mutable QMutex m_frameMutex; // guards m_frame
    GpuFrameTexture m_frame;
    tovel::TimeUs m_playheadUs = 0;
    std::atomic<bool> m_playing{false};
    QString m_previewQuality = QStringLiteral("full");
    QString m_playbackMode = QStringLiteral("fast");
    tovel::TimeUs m_qualityRequestUs = -1;
    QString m_hiddenClipId;
    int m_previewWidth = 0;
    int m_previewHeight = 0;
    bool m_framesAwaitPreviewSize = false;
    bool m_previewSizeGiven = false;
    int m_sampleRate = 48000;

    // Last, so that its threads end before what they use (the mixer, the clock) is destroyed.
    ClockedAudioOutput m_audio;
};
