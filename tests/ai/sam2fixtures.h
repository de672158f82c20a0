#pragma once

#include "ai/sam2segmenter.h"
#include "modelfoldertest.h"
#include "support/qtprinters.h"

#include <QColor>
#include <QDir>
#include <QFile>
#include <QPainter>

#include <cmath>

namespace sam2fixtures {

// The stand-in "sam2" (see the stand-in script): the radii in model pixels of its disc around an
// included point and of its hole around an excluded one, and its temporal encoding.
constexpr double kDiscRadius = 96.0;
constexpr double kHoleRadius = 48.0;
inline float temporalEncoding(int row, int column)
{
    return float((row + 1) * 1000 + column);
}

inline const char *const kModelFiles[] = {"vision_encoder.onnx", "mask_decoder.onnx", "memory_encoder.onnx",
                                          "memory_attention.onnx", "pointer_tpos.onnx"};

// Model folders made from the stand-in "sam2".
class Sam2Test : public ModelFolderTest {
protected:
    Sam2Test() : ModelFolderTest("TOVEL_SAM2_MODEL_DIR") {}

    // A copy of the stand-in "sam2"; the model files go into an "onnx" folder when `nested`.
    QString modelCopy(const QString &name, bool nested = false)
    {
        const QString dir = tempPath(name);
        copyStandin(QStringLiteral("sam2"), {QStringLiteral("constants.json")}, dir);
        QStringList files;
        for (const char *file : kModelFiles)
            files.append(QLatin1String(file));
        copyStandin(QStringLiteral("sam2"), files, nested ? QDir(dir).filePath(QStringLiteral("onnx")) : dir);
        return dir;
    }

    // A copy of "sam2" with one model file replaced by a file of "sam2-parts".
    QString modelWithPart(const QString &part)
    {
        const QString dir = modelCopy(part);
        replaceWithPart(dir, QStringLiteral("sam2-parts"), part);
        return dir;
    }
};

// A frame of one colour with a disc of another (none when radius is 0).
inline QImage discFrame(QSize size, QPointF centre, double radius, QColor background = Qt::black,
                        QColor subject = Qt::white)
{
    QImage image(size, QImage::Format_RGB32);
    image.fill(background);
    if (radius > 0.0) {
        QPainter painter(&image);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(Qt::NoPen);
        painter.setBrush(subject);
        painter.drawEllipse(centre, radius, radius);
    }
    return image;
}

inline int maskAt(const QImage &mask, QPoint p)
{
    return mask.constScanLine(p.y())[p.x()];
}

// The mean position of a mask's set pixels (pixel centres), and how many there are.
struct MaskStats {
    QPointF centroid;
    qint64 count = 0;
};
inline MaskStats maskStats(const QImage &mask)
{
    MaskStats stats;
    double sx = 0.0;
    double sy = 0.0;
    for (int y = 0; y < mask.height(); ++y) {
        const uchar *line = mask.constScanLine(y);
        for (int x = 0; x < mask.width(); ++x) {
            if (line[x]) {
                sx += x + 0.5;
                sy += y + 0.5;
                ++stats.count;
            }
        }
    }
    if (stats.count)
        stats.centroid = QPointF(sx / double(stats.count), sy / double(stats.count));
    return stats;
}

// The level a frame-made embedding holds in channel c and position t of its image features (feats2).
inline float featureLevel(int frame, int channel, int position)
{
    return float(frame) + float(position % 8) * 0.125f + float(channel % 4) / 64.0f;
}
// Its memory-free features (feats2NoMem) lie 0.5 above, so that either map read in place of the
// other shows in every value. Both stay multiples of 1/64 that a model sums without rounding.
inline float noMemoryLevel(int frame, int channel, int position)
{
    return featureLevel(frame, channel, position) + 0.5f;
}

// An embedding made here rather than by the vision encoder: every value known, frame by frame.
inline Sam2Embedding syntheticEmbedding(int frame, QSize frameSize = QSize(64, 64))
{
    Sam2Embedding e;
    e.feats0.assign(size_t(32) * 256 * 256, 0.0f);
    e.feats1.assign(size_t(64) * 128 * 128, 0.0f);
    e.feats2.resize(size_t(256) * 4096);
    e.feats2NoMem.resize(size_t(256) * 4096);
    for (int c = 0; c < 256; ++c) {
        for (int t = 0; t < 4096; ++t) {
            e.feats2[size_t(c) * 4096 + t] = featureLevel(frame, c, t);
            e.feats2NoMem[size_t(c) * 4096 + t] = noMemoryLevel(frame, c, t);
        }
    }
    e.visionPosEmbed.assign(size_t(256) * 4096, 0.0f);
    e.frameSize = frameSize;
    e.valid = true;
    return e;
}

} // namespace sam2fixtures
