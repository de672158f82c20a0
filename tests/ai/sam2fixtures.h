#pragma once

#include "ai/sam2segmenter.h"
#include "support/qtprinters.h"
#include "support/standinmodels.h"
#include "support/tempdirtest.h"

#include <QColor>
#include <QDir>
#include <QFile>
#include <QPainter>

#include <cmath>

namespace sam2fixtures {

// The stand-in "sam2" (see the stand-in script): its disc radius in model pixels, and its temporal
// encoding.
constexpr double kDiscRadius = 96.0;
inline float temporalEncoding(int row, int column)
{
    return float((row + 1) * 1000 + column);
}

inline const char *const kModelFiles[] = {"vision_encoder.onnx", "mask_decoder.onnx", "memory_encoder.onnx",
                                          "memory_attention.onnx", "pointer_tpos.onnx"};

// Points the model search at folders for the life of a test, and makes model folders from the
// stand-ins that a test may change.
class Sam2Test : public tovel::test::TempDirTest {
protected:
    void TearDown() override { qunsetenv("TOVEL_SAM2_MODEL_DIR"); }

    static void useModels(const QStringList &dirs)
    {
        qputenv("TOVEL_SAM2_MODEL_DIR", QFile::encodeName(dirs.join(QDir::listSeparator())));
    }
    static void useModel(const QString &dir) { useModels({dir}); }

    // A copy of the stand-in "sam2"; the model files go into an "onnx" folder when `nested`.
    QString modelCopy(const QString &name, bool nested = false)
    {
        const QString dir = tempPath(name);
        const QString files = nested ? QDir(dir).filePath(QStringLiteral("onnx")) : dir;
        QDir().mkpath(files);
        const QDir source(tovel::test::standinModelDir(QStringLiteral("sam2")));
        EXPECT_TRUE(QFile::copy(source.filePath(QStringLiteral("constants.json")), QDir(dir).filePath(QStringLiteral("constants.json"))));
        for (const char *file : kModelFiles)
            EXPECT_TRUE(QFile::copy(source.filePath(QLatin1String(file)), QDir(files).filePath(QLatin1String(file))));
        return dir;
    }

    // A copy of "sam2" with one model file replaced by a file of "sam2-parts" ("mask_decoder-flat.onnx"
    // replaces "mask_decoder.onnx").
    QString modelWithPart(const QString &part)
    {
        const QString dir = modelCopy(part);
        const QString target = QDir(dir).filePath(part.section(QLatin1Char('-'), 0, 0) + QStringLiteral(".onnx"));
        QFile::remove(target);
        EXPECT_TRUE(QFile::copy(QDir(tovel::test::standinModelDir(QStringLiteral("sam2-parts"))).filePath(part), target));
        return dir;
    }

    static QByteArray readFile(const QString &path)
    {
        QFile f(path);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }

    static void writeFile(const QString &path, const QByteArray &bytes)
    {
        QFile::remove(path);
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(bytes);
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

// The level a frame-made embedding holds in channel c (and every position t) of its image features;
// feats2NoMem holds the same, feats2 its negation, as the stand-in's vision encoder gives them.
inline float featureLevel(int frame, int channel, int position)
{
    return float(frame) + float(position % 8) * 0.125f + float(channel % 4) / 64.0f;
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
            e.feats2NoMem[size_t(c) * 4096 + t] = featureLevel(frame, c, t);
        }
    }
    e.visionPosEmbed.assign(size_t(256) * 4096, 0.0f);
    e.frameSize = frameSize;
    e.valid = true;
    return e;
}

} // namespace sam2fixtures
