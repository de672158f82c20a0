#pragma once

#include "modelfoldertest.h"

#include <QColor>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QList>
#include <QPainter>

#include <algorithm>
#include <cmath>

// Frames for the stand-in "face" (see the stand-in script): a detector of 128 pixels and a landmark
// model of 64. A drawn face is a green disc with a red left eye and a crimson right eye; the detector
// finds it by a marker placed on its box centre, whose red is the box width in detector pixels, green
// its angle code and blue its score, and, for a box that is not square, a second marker to its right
// whose red is the box height.
namespace facedrawing {

constexpr int kDetectorSide = 128;
constexpr int kLandmarkSide = 64;
// The distances of the stand-in's four iris rim points from the centre, in eye radii: right, below,
// left and above.
constexpr double kIrisRim[4] = {1.3, 1.1, 0.9, 0.7};

// Where a frame sits in the detector's square (worked out here from the frame, independently of the
// engine).
struct Fit {
    double scale = 1.0;
    int padX = 0;
    int padY = 0;
};
inline Fit fitOf(QSize frame)
{
    Fit f;
    f.scale = double(kDetectorSide) / std::max(frame.width(), frame.height());
    f.padX = (kDetectorSide - int(std::lround(frame.width() * f.scale))) / 2;
    f.padY = (kDetectorSide - int(std::lround(frame.height() * f.scale))) / 2;
    return f;
}

struct Face {
    QPointF centre; // frame pixels
    double radius = 0.0;
    double angle = 0.0; // of the eye line, radians
    int skin = 255;     // the green level of the skin
    // The detector's marker, none when box is 0: a box of that many detector pixels, as high as wide
    // unless boxHeight is set.
    int box = 0;
    int boxHeight = 0;
    int score = 230;     // blue, the score x 255
    int angleCode = 128; // green: (code - 128) / 127 x pi / 2
};

// A face on the centre of grid cell (col, row) of a stride, as large as its box.
inline Face cellFace(QSize frame, int stride, int col, int row, int box, int score = 230)
{
    const Fit fit = fitOf(frame);
    Face f;
    f.centre = QPointF((col * stride + stride / 2 - fit.padX) / fit.scale, (row * stride + stride / 2 - fit.padY) / fit.scale);
    f.radius = box / 2.0 / fit.scale;
    f.box = box;
    f.score = score;
    return f;
}

inline QPointF rotated(const Face &f, double x, double y)
{
    const double c = std::cos(f.angle);
    const double s = std::sin(f.angle);
    return f.centre + QPointF(x * c - y * s, x * s + y * c) * f.radius;
}
inline QPointF leftEyeOf(const Face &f)
{
    return rotated(f, -0.4, -0.25);
}
inline QPointF rightEyeOf(const Face &f)
{
    return rotated(f, 0.4, -0.25);
}

inline QImage drawFaces(QSize size, const QList<Face> &faces)
{
    QImage image(size, QImage::Format_RGB32);
    image.fill(Qt::black);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    for (const Face &f : faces) {
        painter.setBrush(QColor(0, f.skin, 0));
        painter.drawEllipse(f.centre, f.radius, f.radius);
        painter.setBrush(QColor(255, 0, 0));
        painter.drawEllipse(leftEyeOf(f), 0.15 * f.radius, 0.15 * f.radius);
        painter.setBrush(QColor(255, 0, 100));
        painter.drawEllipse(rightEyeOf(f), 0.15 * f.radius, 0.15 * f.radius);
    }
    // Each marker covers the frame pixels that become its one detector pixel.
    painter.setRenderHint(QPainter::Antialiasing, false);
    const double cell = 1.0 / fitOf(size).scale;
    for (const Face &f : faces) {
        if (f.box > 0)
            painter.fillRect(QRectF(f.centre, QSizeF(cell, cell)), QColor(f.box, f.angleCode, f.score));
        // Full blue keeps it out of every region the landmark model looks for.
        if (f.box > 0 && f.boxHeight > 0)
            painter.fillRect(QRectF(f.centre + QPointF(cell, 0.0), QSizeF(cell, cell)), QColor(f.boxHeight, 0, 255));
    }
    return image;
}

// Normalised to the frame, as the landmarks are.
inline QPointF normalised(QPointF p, QSize frame)
{
    return QPointF(p.x() / frame.width(), p.y() / frame.height());
}

} // namespace facedrawing

// Model folders made from the stand-in "face".
class FaceModelTest : public ModelFolderTest {
protected:
    FaceModelTest() : ModelFolderTest("TOVEL_FACE_MODEL_DIR") {}

    // A copy of the stand-in "face", with one file replaced by a file of "face-parts" when given.
    QString modelCopy(const QString &name, const QString &part = QString())
    {
        const QString dir = tempPath(name);
        copyStandin(QStringLiteral("face"),
                    {QStringLiteral("face_detector.onnx"), QStringLiteral("face_landmark.onnx"), QStringLiteral("constants.json")},
                    dir);
        if (!part.isEmpty())
            replaceWithPart(dir, QStringLiteral("face-parts"), part);
        return dir;
    }
};
