#include "playback/compositorworker.h"

void CompositorWorker::composite(tovel::TimeUs timeUs, FrameCompositor::RenderOptions options,
                                 std::shared_ptr<const tovel::Project> snapshot)
{
    m_snapshot = std::move(snapshot);
    GpuFrameTexture frame;
    if (m_snapshot) {
        m_compositor.project = m_snapshot.get();
        frame = m_compositor.renderToTexture(timeUs, options);
    }
    emit frameReady(frame, timeUs);
}
