#include "playback/compositorworker.h"

#include "compositor/gpucompositor.h"

namespace {

// A canvas of plain black, which the preview shows by itself before its first frame.
bool showsOnlyBlack(const GpuScene &scene)
{
    return scene.items.isEmpty() && scene.backgroundImage.isNull()
           && (!scene.background.isValid() || scene.background.rgb() == QColor(Qt::black).rgb());
}

} // namespace

void CompositorWorker::composite(tovel::TimeUs timeUs, FrameCompositor::RenderOptions options,
                                 std::shared_ptr<const tovel::Project> snapshot)
{
    m_snapshot = std::move(snapshot);
    GpuFrameTexture frame;
    if (m_snapshot) {
        m_compositor.project = m_snapshot.get();
        GpuScene scene;
        // Until a first frame is shown, a black canvas is left to the preview: an empty project
        // starts no GL thread and compiles no programs. Once one is, every frame is drawn, so that
        // a black one replaces the last picture.
        if (m_compositor.buildScene(timeUs, options, &scene, nullptr, nullptr, nullptr)
            && (m_drewFrame || !showsOnlyBlack(scene)) && GpuCompositor::isAvailable())
            frame = GpuCompositor::renderToTexture(scene);
        m_drewFrame = m_drewFrame || frame.textureId != 0;
    }
    emit frameReady(frame, timeUs);
}
