#pragma once

#include <QImage>
#include <QPainterPath>

namespace tovel {
struct ClipMask;
}

// Shape masks as 8-bit coverage: 255 where the clip shows, 0 where it is cut away, softened at the
// edge by the mask's feather. Matte masks are not rasterized here (their decoded frames are the
// mask). Stateless; any thread.

// The picture (as RGBA8888, scaled to w x h when its size differs) with its alpha multiplied by
// the mask; the picture unchanged for shape none or matte, or a mask that rasterizes to nothing.
QImage applyClipMask(const QImage &image, const tovel::ClipMask &mask, int w, int h);

// A Format_Grayscale8 coverage image of w x h; null for shape none or matte, or a size below 1 x 1.
QImage rasterizeMask(const tovel::ClipMask &mask, int w, int h);

// The mask's outline in pixels of a w x h picture, before its rotation (stars are built turned).
QPainterPath maskShapePath(const tovel::ClipMask &mask, int w, int h);

// Repeated box means of (2 radius + 1)^2 pixels, edges clamped, radius / 2 passes (1 .. 8), as a
// Format_Grayscale8 image of the picture's grey values; a copy for a radius below 1 or a null image.
QImage blurMaskImage(const QImage &image, int radius);
