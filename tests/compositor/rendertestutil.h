/*
 * Builds small scenes for the GPU compositor and checks single pixels of what it draws. A picture
 * becomes a layer, the layer an item, and items with a background colour become a scene on the
 * shared canvas. Colours are read back as fractions in 0 .. 1, so expected values can be written
 * as blend formulas and rounded to 8-bit steps where needed.
 */
#pragma once

#include "compositor/gpuscene.h"

#include <QColor>
#include <QImage>

#include <array>
#include <cmath>

namespace rendertest {

using Rgb = std::array<double, 3>;

// The small canvas every scene test draws on.
inline const QSize canvas(64, 36);

inline QImage solid(QSize size, const QColor &colour)
{
    QImage image(size, QImage::Format_RGBA8888);
    image.fill(colour);
    return image;
}

// Four quadrants: red top left, green top right, blue bottom left, white bottom right.
inline QImage quadrants(QSize size)
{
    QImage image(size, QImage::Format_RGBA8888);
    // With an odd size the right and bottom parts get the extra pixel: width 5 gives columns 0 and
    // 1 on the left, 2 to 4 on the right.
    const int hw = size.width() / 2;
    const int hh = size.height() / 2;
    for (int y = 0; y < size.height(); ++y)
        for (int x = 0; x < size.width(); ++x) {
            QColor c = y < hh ? (x < hw ? QColor(255, 0, 0) : QColor(0, 255, 0))
                              : (x < hw ? QColor(0, 0, 255) : QColor(255, 255, 255));
            image.setPixelColor(x, y, c);
        }
    return image;
}

inline GpuLayer layerOf(const QImage &image, const QRectF &rect)
{
    GpuLayer layer;
    layer.image = image;
    layer.rect = rect;
    layer.visible = true;
    return layer;
}

inline GpuLayer fullLayer(const QImage &image)
{
    // The rectangle is that of the canvas, whatever the size of the picture.
    return layerOf(image, QRectF(0, 0, canvas.width(), canvas.height()));
}

inline GpuScene::Item layerItem(const GpuLayer &layer, int blendMode = 0)
{
    GpuScene::Item item;
    item.kind = 0;
    item.blendMode = blendMode;
    item.layer = layer;
    return item;
}

inline GpuScene sceneOf(const QColor &background, QList<GpuScene::Item> items = {})
{
    GpuScene scene;
    scene.canvasSize = canvas;
    scene.background = background;
    scene.items = std::move(items);
    return scene;
}

inline Rgb rgbAt(const QImage &image, int x, int y)
{
    const QColor c = image.pixelColor(x, y);
    return {c.redF(), c.greenF(), c.blueF()};
}

inline double alphaAt(const QImage &image, int x, int y)
{
    return image.pixelColor(x, y).alphaF();
}

// Compares red, green and blue but not alpha, and reports the whole colour at the first channel
// that is off. The default tolerance lies between two 8-bit steps: for an expected 100 / 255, a
// stored 102 passes and 103 fails.
inline ::testing::AssertionResult colourNear(const QImage &image, int x, int y, Rgb expected,
                                             double tolerance = 2.5 / 255.0)
{
    if (image.isNull())
        return ::testing::AssertionFailure() << "no image";
    const Rgb actual = rgbAt(image, x, y);
    for (int c = 0; c < 3; ++c)
        if (std::abs(actual[size_t(c)] - expected[size_t(c)]) > tolerance)
            return ::testing::AssertionFailure()
                   << "at (" << x << ", " << y << ") got (" << actual[0] << ", " << actual[1] << ", " << actual[2]
                   << ") expected (" << expected[0] << ", " << expected[1] << ", " << expected[2] << ")";
    return ::testing::AssertionSuccess();
}

// Rounds to the nearest value an 8-bit channel can hold, without clamping: 0.5 becomes 128 / 255,
// about 0.502.
inline double q(double v)
{
    return std::round(v * 255.0) / 255.0;
}

} // namespace rendertest
