#pragma once

#include "compositor/framecompositor.h"
#include "compositor/gpuframetexture.h"
#include "model/project.h"

#include <QMetaType>
#include <QObject>

#include <memory>

Q_DECLARE_METATYPE(std::shared_ptr<const tovel::Project>)

// Turns composite requests into textures on the compositor service's thread. It sees only the
// immutable snapshots handed to it, never the live project, and keeps the snapshot of its last
// request alive until the next one replaces it. Before its first frame, a canvas of plain black
// gives no frame: the preview shows black by itself.
class CompositorWorker : public QObject {
    Q_OBJECT
public slots:
    void composite(tovel::TimeUs timeUs, FrameCompositor::RenderOptions options,
                   std::shared_ptr<const tovel::Project> snapshot);

signals:
    void frameReady(GpuFrameTexture frame, tovel::TimeUs timeUs);

private:
    FrameCompositor m_compositor;
    std::shared_ptr<const tovel::Project> m_snapshot;
    bool m_drewFrame = false;
};
