#include "compositor/clipmaskraster.h"

#include "graphics/shapegeometry.h"
#include "model/project.h"

#include <QPainter>
#include <QPolygonF>
#include <QTransform>

#include <algorithm>
#include <cmath>
#include <vector>

QPainterPath maskShapePath(const tovel::ClipMask &mask, int w, int h)
{
    const double cx = w * mask.x;
    const double cy = h * mask.y;
    const double rx = std::max(1.0, w * mask.w * 0.5);
    const double ry = std::max(1.0, h * mask.h * 0.5);
    const double r = std::min(rx, ry);
    const QRectF square(cx - r, cy - r, 2 * r, 2 * r);
    QPainterPath path;
    switch (mask.shape) {
    case tovel::MaskShape::Rectangle:
        path.addRect(QRectF(cx - rx, cy - ry, 2 * rx, 2 * ry));
        break;
    case tovel::MaskShape::Ellipse:
        path.addEllipse(QPointF(cx, cy), rx, ry);
        break;
    case tovel::MaskShape::Star:
        path = tovel::regularPolygonPath(square, 5, mask.rotation);
        break;
    case tovel::MaskShape::Heart:
        path = tovel::heartPath(square);
        break;
    case tovel::MaskShape::Bars:
        path.addRect(QRectF(0, 0, w, ry));
        path.addRect(QRectF(0, h - ry, w, ry));
        break;
    case tovel::MaskShape::Freeform:
        if (!mask.points.isEmpty()) {
            QPolygonF polygon;
            for (const QPointF &p : mask.points)
                polygon << QPointF(w * p.x(), h * p.y());
            path.addPolygon(polygon);
            path.closeSubpath();
        }
        break;
    default:
        break;
    }
    return path;
}

QImage rasterizeMask(const tovel::ClipMask &mask, int w, int h)
{
    if (mask.shape == tovel::MaskShape::None || mask.shape == tovel::MaskShape::Matte || w < 1 || h < 1)
        return {};
    QImage image(w, h, QImage::Format_Grayscale8);
    image.fill(mask.invert ? 255 : 0);
    {
        QPainter painter(&image);
        painter.setRenderHint(QPainter::Antialiasing, true);
        painter.setPen(Qt::NoPen);
        painter.setBrush(mask.invert ? Qt::black : Qt::white);
        QPainterPath path = maskShapePath(mask, w, h);
        if (!path.isEmpty()) {
            const bool turns = mask.shape != tovel::MaskShape::Bars && mask.shape != tovel::MaskShape::Freeform
                            && mask.shape != tovel::MaskShape::Star;
            if (std::abs(mask.rotation) > 1e-12 && turns) {
                const QPointF centre(w * mask.x, h * mask.y);
                QTransform turn;
                turn.translate(centre.x(), centre.y());
                turn.rotate(mask.rotation);
                turn.translate(-centre.x(), -centre.y());
                path = turn.map(path);
            }
            painter.drawPath(path);
        }
    }
    if (mask.feather > 0) {
        // Converted only once bounded: a feather beyond the picture blurs no further, and a value
        // above the int range would not convert at all.
        const double feather = std::min(mask.feather, double(std::max(w, h)));
        image = blurMaskImage(image, std::max(int(feather), 1));
    }
    return image;
}

QImage applyClipMask(const QImage &image, const tovel::ClipMask &mask, int w, int h)
{
    if (mask.shape == tovel::MaskShape::None || mask.shape == tovel::MaskShape::Matte || image.isNull())
        return image;
    const QImage m = rasterizeMask(mask, w, h);
    if (m.isNull())
        return image;
    QImage out = image.convertToFormat(QImage::Format_RGBA8888);
    if (out.size() != m.size())
        out = out.scaled(w, h, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    else
        out.detach();
    for (int y = 0; y < h; ++y) {
        uchar *row = out.scanLine(y);
        const uchar *coverage = m.constScanLine(y);
        for (int x = 0; x < w; ++x)
            row[x * 4 + 3] = uchar(row[x * 4 + 3] * coverage[x] / 255);
    }
    return out;
}

namespace {

// The grey values of a picture, one byte per pixel: (11 red + 16 green + 5 blue) / 32.
std::vector<int> greyValues(const QImage &image)
{
    const int w = image.width(), h = image.height();
    std::vector<int> grey(size_t(w) * size_t(h));
    if (image.format() == QImage::Format_Grayscale8) {
        for (int y = 0; y < h; ++y) {
            const uchar *row = image.constScanLine(y);
            std::copy(row, row + w, grey.begin() + ptrdiff_t(y) * w);
        }
        return grey;
    }
    const QImage argb = image.convertToFormat(QImage::Format_ARGB32);
    for (int y = 0; y < h; ++y) {
        const auto *row = reinterpret_cast<const QRgb *>(argb.constScanLine(y));
        for (int x = 0; x < w; ++x)
            grey[size_t(y) * size_t(w) + size_t(x)] = (11 * qRed(row[x]) + 16 * qGreen(row[x]) + 5 * qBlue(row[x])) / 32;
    }
    return grey;
}

// The first window's taps, -radius .. radius, with indices clamped to 0 .. n - 1: radius copies
// of the first value, the values up to index radius, and copies of the last value for taps past
// the end. Counted rather than looped over, so the cost does not grow with the radius.
template <typename Value, typename At, typename Add>
void firstWindow(int n, int radius, At at, Add add)
{
    add(at(0), Value(radius));
    const int last = std::min(radius, n - 1);
    for (int i = 0; i <= last; ++i)
        add(at(i), Value(1));
    if (radius > n - 1)
        add(at(n - 1), Value(radius - (n - 1)));
}

// Sliding sums over 2 radius + 1 samples with indices clamped to 0 .. n - 1, for n values read
// through at(i); written through put(i, sum). The same sums as adding every tap, in O(n).
template <typename At, typename Put>
void runningSums(int n, int radius, At at, Put put)
{
    auto clampIndex = [n](qint64 i) { return int(std::clamp<qint64>(i, 0, n - 1)); };
    qint64 sum = 0;
    firstWindow<qint64>(n, radius, at, [&sum](qint64 value, qint64 count) { sum += value * count; });
    for (int i = 0; i < n; ++i) {
        put(i, sum);
        sum += at(clampIndex(qint64(i) + radius + 1)) - at(clampIndex(qint64(i) - radius));
    }
}

} // namespace

QImage blurMaskImage(const QImage &image, int radius)
{
    if (radius < 1 || image.isNull())
        return image.copy();
    const int passes = std::clamp(radius / 2, 1, 8);
    const int w = image.width(), h = image.height();
    // Past the picture's size a wider window only adds copies of the edge pixels.
    radius = std::min(radius, std::max(w, h));
    const qint64 taps = (2 * qint64(radius) + 1) * (2 * qint64(radius) + 1);

    // The square window's sum separates into a sum of clamped row sums, so each pass is a
    // horizontal and a vertical running sum: the same integer means as the plain (2r + 1)^2 form,
    // at a cost independent of the radius.
    std::vector<int> grey = greyValues(image);
    std::vector<qint64> rowSums(grey.size());
    for (int pass = 0; pass < passes; ++pass) {
        for (int y = 0; y < h; ++y) {
            const int *row = grey.data() + ptrdiff_t(y) * w;
            qint64 *out = rowSums.data() + ptrdiff_t(y) * w;
            runningSums(w, radius, [row](int x) { return qint64(row[x]); }, [out](int x, qint64 s) { out[x] = s; });
        }
        // Vertically, row by row: a running sum of whole rows keeps the memory access sequential.
        auto clampRow = [h](qint64 y) { return size_t(std::clamp<qint64>(y, 0, h - 1)); };
        std::vector<qint64> columns(size_t(w), 0);
        firstWindow<qint64>(
            h, radius, [&](int y) { return rowSums.data() + size_t(y) * size_t(w); },
            [&](const qint64 *row, qint64 count) {
                for (int x = 0; x < w; ++x)
                    columns[size_t(x)] += row[x] * count;
            });
        for (int y = 0; y < h; ++y) {
            int *out = grey.data() + ptrdiff_t(y) * w;
            const qint64 *enter = rowSums.data() + clampRow(qint64(y) + radius + 1) * size_t(w);
            const qint64 *leave = rowSums.data() + clampRow(qint64(y) - radius) * size_t(w);
            for (int x = 0; x < w; ++x) {
                out[x] = int(columns[size_t(x)] / taps);
                columns[size_t(x)] += enter[x] - leave[x];
            }
        }
    }
    QImage out(w, h, QImage::Format_Grayscale8);
    for (int y = 0; y < h; ++y) {
        uchar *row = out.scanLine(y);
        for (int x = 0; x < w; ++x)
            row[x] = uchar(grey[size_t(y) * size_t(w) + size_t(x)]);
    }
    return out;
}
