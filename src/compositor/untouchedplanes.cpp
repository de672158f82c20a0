/*
 * Finds out whether a scene is one untouched video frame with at most a few layers over it, and
 * which part of the canvas those layers can change. A caller can then keep the frame's planes
 * outside that box and draw only sceneWithin() for the inside.
 */
#include "compositor/untouchedplanes.h"

#include "compositor/gpucompositor.h"
#include "compositor/gpuscene.h"

#include <cmath>

namespace {

// Pixels beyond a layer's bounds that the box keeps: the 4:2:0 conversion of the box's edge reads
// its neighbours.
constexpr int kMargin = 2;

bool coversUntouched(const GpuLayer &layer, QSize canvas)
{
    // NV12 takes one and a half bytes per pixel, so a canvas of 1920 by 1080 needs at least
    // 3110400 bytes.
    const bool planes = !layer.nv12.isEmpty() && layer.nv12Size == canvas
        && layer.nv12.size() >= qsizetype(canvas.width()) * canvas.height() * 3 / 2;
    const bool unmoved = layer.rect == QRectF(0, 0, canvas.width(), canvas.height())
        && std::fmod(layer.rotation, 360.0) == 0.0 && !layer.flipH && !layer.flipV;
    const bool plain = layer.visible && layer.opacity >= 1.0 && layer.effects.isEmpty()
        && layer.mask.shape == tovel::MaskShape::None && layer.maskImage.isNull();
    return planes && unmoved && plain;
}

// Rounds towards minus infinity for negative values too: -3 gives -4.
int downToEven(int v)
{
    return v - (v & 1);
}

} // namespace

const GpuLayer *untouchedPlanes(const GpuScene &scene, QRect *drawn)
{
    *drawn = QRect();
    if (scene.items.isEmpty() || scene.canvasSize.isEmpty())
        return nullptr;
    const GpuScene::Item &lowest = scene.items.front();
    if (lowest.isTransition() || lowest.blendMode != 0 || !coversUntouched(lowest.layer, scene.canvasSize))
        return nullptr;
    QRect box;
    for (qsizetype i = 1; i < scene.items.size(); ++i) {
        const GpuScene::Item &item = scene.items[i];
        if (item.isTransition() || !item.layer.effects.isEmpty())
            return nullptr;
        box |= GpuCompositor::layerBounds(item.layer, scene.canvasSize);
    }
    if (!box.isEmpty()) {
        const QRect canvas(QPoint(0, 0), scene.canvasSize);
        const int left = downToEven(box.left() - kMargin);
        const int top = downToEven(box.top() - kMargin);
        // The first 1 turns the inclusive edge into an exclusive one and the last makes
        // downToEven() round up. A box over columns 101 to 200 gets left 99, rounded to 98, and
        // right 204.
        const int right = downToEven(box.right() + 1 + kMargin + 1); // exclusive
        const int bottom = downToEven(box.bottom() + 1 + kMargin + 1);
        *drawn = QRect(left, top, right - left, bottom - top).intersected(canvas);
    }
    return &lowest.layer;
}

GpuScene sceneWithin(const GpuScene &scene, const QRect &box)
{
    GpuScene within;
    within.canvasSize = box.size();
    within.background = scene.background;
    within.items = scene.items;
    for (GpuScene::Item &item : within.items) {
        // The layer and both transition sides are moved alike, so the item's kind needs no test
        // here.
        item.layer.rect.translate(-box.topLeft());
        item.from.rect.translate(-box.topLeft());
        item.to.rect.translate(-box.topLeft());
    }
    return within;
}
