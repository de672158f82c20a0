#pragma once

#include "playback/playbackengine.h"

#include <QObject>

namespace tovel::test {

// Watches an engine's preview pictures from its making on: whether the engine holds the picture of
// its playhead. A check on the preview from then on sees the playhead's frame, not one of an
// earlier place or of an earlier state of the project.
class PreviewFrameWatch {
public:
    explicit PreviewFrameWatch(PlaybackEngine &engine)
        : m_engine(engine)
        , m_shownBefore(engine.compositorService().counts().shown)
    {
        m_connection = QObject::connect(&engine, &PlaybackEngine::currentFrameChanged, [this] { ++m_taken; });
    }
    ~PreviewFrameWatch() { QObject::disconnect(m_connection); }
    PreviewFrameWatch(const PreviewFrameWatch &) = delete;
    PreviewFrameWatch &operator=(const PreviewFrameWatch &) = delete;

    // The compositor's last request was the playhead's time, nothing is being composited or waits
    // to be, and the engine took every frame the compositor gave out.
    bool settled() const
    {
        const CompositorService &compositor = m_engine.compositorService();
        return m_engine.hasFrame() && !compositor.isBusy() && compositor.sentTimeUs() == m_engine.playheadUs()
            && compositor.counts().shown - m_shownBefore == m_taken;
    }

private:
    PlaybackEngine &m_engine;
    const int m_shownBefore;
    int m_taken = 0;
    QMetaObject::Connection m_connection;
};

} // namespace tovel::test
