#pragma once

#include "model/project.h"
#include "model/timeus.h"

#include <QObject>
#include <QString>

// The controller's one way to the playback engine: exactly the engine calls and signals that the
// controller uses, under the engine's names. It keeps the engine-side state (the project it was
// handed, the playhead, the clip left out of the picture, playing or paused) and counts the still
// pictures asked for, so playback control works and can be followed without an audio device or an
// OpenGL context. Published to QML as the controller's "playback".
class EngineLink : public QObject {
    Q_OBJECT
    Q_PROPERTY(bool playing READ isPlaying NOTIFY playingChanged)

public:
    explicit EngineLink(QObject *parent = nullptr);

    // Points the engine at the project (not owned) and asks for a picture at the playhead.
    void setProject(const tovel::Project *project);
    const tovel::Project *project() const { return m_project; }

    // Negative times become 0; when paused a new picture is asked for. No signal: the caller owns
    // the playhead it set.
    void setPlayheadUs(tovel::TimeUs us);
    tovel::TimeUs playheadUs() const { return m_playheadUs; }

    // An unchanged id does nothing; otherwise, when paused, a new picture.
    void setHiddenClipId(const QString &clipId);
    QString hiddenClipId() const { return m_hiddenClipId; }

    bool isPlaying() const { return m_playing; }
    // Nothing while playing; otherwise plays from the playhead and emits playingChanged.
    Q_INVOKABLE void play();
    // Nothing while paused; otherwise stops, emits playingChanged and playheadUsChanged, and asks
    // for the still picture.
    Q_INVOKABLE void pause();
    // A new picture at the playhead, also while playing.
    Q_INVOKABLE void refreshFrame();

    // How many pictures were asked for so far.
    int compositeRequests() const { return m_compositeRequests; }

signals:
    void playingChanged();
    // The moving playhead while playing, and where playback stopped.
    void playheadUsChanged(qulonglong us);

private:
    void requestComposite();

    const tovel::Project *m_project = nullptr;
    tovel::TimeUs m_playheadUs = 0;
    QString m_hiddenClipId;
    bool m_playing = false;
    int m_compositeRequests = 0;
};
