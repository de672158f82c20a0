#pragma once

#include "model/project.h"
#include "playback/clipaudiostream.h"
#include "playback/clockedaudiooutput.h"
#include "playback/playbackclock.h"

#include <QImage>
#include <QMutex>
#include <QObject>
#include <QSize>
#include <QThread>
#include <QTimer>

#include <atomic>
#include <functional>

class ClipPreviewFrameWorker;

// Plays one clip on its own, picture and sound, in the clip's own retimed time: 0 is its first
// frame and the duration is its length after the speed curve. The speed-curve window drives it
// while a curve is shaped: open, a new curve on every edit, play, pause, seek, close.
//
// Sound: the clip's retimed audio is read ahead on "ClipPreviewMix" and pulled by a sink on
// "ClipPreviewAudio". Pictures: decoded one at a time on "ClipPreviewDecode"; stale requests and
// late pictures are dropped by tokens; each shown picture goes to the frame sink.
class ClipPreviewPlayer : public QObject {
    Q_OBJECT
public:
    // Receives every picture shown, and a null image when the picture is cleared.
    using FrameSink = std::function<void(const QImage &image)>;

    explicit ClipPreviewPlayer(QObject *parent = nullptr);
    ~ClipPreviewPlayer() override;

    void setFrameSink(FrameSink sink);

    // Pauses and loads a private copy of the clip at 0 (sample rate at least 8000, fps at least 1).
    void open(const tovel::Clip &clip, int sampleRate, int fps);
    // Replaces the clip's speed curve; with two or more points the duration follows it.
    void setSpeedCurve(const tovel::SpeedCurve &curve);
    void play();
    void pause();
    void seek(tovel::TimeUs us);
    // Pauses and forgets the clip.
    void close();

    tovel::TimeUs duration() const;
    tovel::TimeUs position();
    QSize frameSize() const;
    bool isPlaying() const;
    int fps() const;

signals:
    void frameChanged();
    void frameSizeChanged();
    void positionChanged();
    void playingChanged();
    void durationChanged();

private:
    // Forgets the shown picture and any still being decoded, and announces it.
    void dropFrame();
    void requestFrame(tovel::TimeUs t);
    void storeFrame(const QImage &image, qulonglong token);
    void interfaceTick();
    void frameTick();
    void readSound(tovel::TimeUs startUs, int frames, int sampleRate, float *out);
    void applyDuration(tovel::Clip &clip) const;

    tovel::Clip m_clip;
    mutable QMutex m_clipMutex; // guards m_clip (read by the read-ahead thread)
    PlaybackClock m_clock;
    ClipAudioStream m_stream; // read-ahead thread only

    QThread m_decodeThread;
    ClipPreviewFrameWorker *m_worker = nullptr; // lives on m_decodeThread; deleted when it finishes
    std::atomic<quint64> m_tokenCounter{0};
    quint64 m_acceptedToken = 0;

    QTimer m_uiTimer;
    QTimer m_frameTimer;
    QSize m_frameSize;
    tovel::TimeUs m_positionUs = 0;
    std::atomic<bool> m_playing{false};
    int m_sampleRate = 48000;
    int m_fps = 30;
    FrameSink m_frameSink;

    // Last, so that its threads end before the members they read are destroyed.
    ClockedAudioOutput m_audio;
};
