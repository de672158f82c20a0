#pragma once

#include <QColor>
#include <QJsonObject>
#include <QString>

namespace tovel {

enum class ShapeKind : qint32 {
    Rectangle = 0,
    RoundedRectangle = 1,
    Square = 2,
    Ellipse = 3,
    Triangle = 4,
    RightTriangle = 5,
    Diamond = 6,
    Pentagon = 7,
    Hexagon = 8,
    Octagon = 9,
    Parallelogram = 10,
    Trapezoid = 11,
    Arrow = 12,
    DoubleArrow = 13,
    BlockArrow = 14,
    CurvedArrow = 15,
    Chevron = 16,
    SpeechBubble = 17,
    SpeechBubbleRect = 18,
    ThoughtBubble = 19,
    Callout = 20,
    Star = 21,
    LightningBolt = 22,
    Cloud = 23,
    Heart = 24,
    Cross = 25,
    Burst = 26,
    Banner = 27,
};
constexpr int kShapeKindCount = 28;

enum class ShapeFillKind : qint32 { None = 0, Solid = 1, Linear = 2, Radial = 3 };
enum class ShapeStrokeStyle : qint32 { None = 0, Solid = 1, Dash = 2, Dot = 3, DashDot = 4 };

// The look of a shape clip. No field is range-checked here: the outline builder applies each
// range where the value is used, and the document keeps what was set.
struct ShapeStyle {
    ShapeKind kind = ShapeKind::Rectangle;
    ShapeFillKind fillKind = ShapeFillKind::Solid;
    QColor fill = QColor(0, 180, 255, 255);
    QColor fillSecondary = QColor(122, 0, 255, 255); // second gradient stop
    double gradientAngle = 90;                       // degrees
    QColor stroke = QColor(Qt::white);
    double strokeWidth = 4;
    ShapeStrokeStyle strokeStyle = ShapeStrokeStyle::Solid;
    double cornerRadius = 0; // pixels of the shape's box
    qint32 points = 5;       // star and burst points
    double innerRatio = 0.5; // star and burst inner radius / outer radius
    double headSize = 0.4;   // arrow head length, banner notch, as a fraction of the box width
    double thickness = 0.4;  // arrow shaft, cross bar, curved-arrow shaft, as a fraction of the box
    double tailX = 0.25;     // bubble tail position, fraction of the box width
    double tailSize = 0.2;   // bubble tail height, fraction of the box height

    bool operator==(const ShapeStyle &) const = default;
};

ShapeStyle makeShapeStyle(ShapeKind kind, const QColor &fill, const QColor &fillSecondary);

// The string forms. Unknown values write as "rectangle"/"solid"; unknown text reads as rectangle
// (after trying preset ids, so "circle" means ellipse) or solid.
QString shapeKindToString(ShapeKind kind);
ShapeKind shapeKindFromString(const QString &text);
QString shapeFillKindToString(ShapeFillKind kind);
ShapeFillKind shapeFillKindFromString(const QString &text);
QString shapeStrokeStyleToString(ShapeStrokeStyle style);
ShapeStrokeStyle shapeStrokeStyleFromString(const QString &text);

// The "shapeStyle" document object: all fifteen keys are written; reading never fails.
ShapeStyle shapeStyleFromJson(const QJsonObject &object);
QJsonObject shapeStyleToJson(const ShapeStyle &style);

} // namespace tovel
