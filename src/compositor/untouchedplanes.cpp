#include "compositor/untouchedplanes.h"

#include "compositor/gpuscene.h"

#include <cmath>

const GpuLayer *untouchedPlanes(const GpuScene &scene)
{
    if (scene.items.size() != 1 || scene.canvasSize.isEmpty())
        return nullptr;
    const GpuScene::Item &item = scene.items.front();
    if (item.isTransition() || item.blendMode != 0)
        return nullptr;
    const GpuLayer &layer = item.layer;
    const QSize canvas = scene.canvasSize;
    const bool planes = !layer.nv12.isEmpty() && layer.nv12Size == canvas
        && layer.nv12.size() >= qsizetype(canvas.width()) * canvas.height() * 3 / 2;
    const bool unmoved = layer.rect == QRectF(0, 0, canvas.width(), canvas.height())
        && std::fmod(layer.rotation, 360.0) == 0.0 && !layer.flipH && !layer.flipV;
    const bool plain = layer.visible && layer.opacity >= 1.0 && layer.effects.isEmpty()
        && layer.mask.shape == tovel::MaskShape::None && layer.maskImage.isNull();
    return planes && unmoved && plain ? &layer : nullptr;
}
