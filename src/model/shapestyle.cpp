/*
 * Converts a shape's style to and from its JSON object, and the enums in it to and from text. Both
 * directions of an enum use one name table, so a name that was written reads back as the same
 * value. Reading starts from a default ShapeStyle and replaces it field by field, which lets a
 * partial object load. Kind text has a second source, the preset list, which is itself built with
 * makeShapeStyle() from here.
 */
#include "model/shapestyle.h"

#include "model/enumnames.h"
#include "model/jsonfields.h"
#include "model/shapepresets.h"

#include <iterator>

namespace tovel {

namespace {

using namespace tovel::json;

// A name's position is its enum value, so a new kind goes at the same place in both: "burst" is
// entry 26 because ShapeKind::Burst is 26, although its preset comes right after star. With too
// few names for kShapeKindCount, the last entries would be null pointers.
const char *const kKindNames[kShapeKindCount] = {
    "rectangle",     "rounded-rectangle", "square",        "ellipse",      "triangle",       "right-triangle",
    "diamond",       "pentagon",          "hexagon",       "octagon",      "parallelogram",  "trapezoid",
    "arrow",         "double-arrow",      "block-arrow",   "curved-arrow", "chevron",        "speech-bubble",
    "speech-bubble-rect", "thought-bubble", "callout",     "star",         "lightning-bolt", "cloud",
    "heart",         "cross",             "burst",         "banner",
};
// Positions follow ShapeFillKind here and ShapeStrokeStyle below, so reordering names would change
// what stored text means.
const char *const kFillNames[] = {"none", "solid", "linear", "radial"};
const char *const kStrokeNames[] = {"none", "solid", "dash", "dot", "dashdot"};

} // namespace

// Sets just these three fields; the rest, such as the solid fill and the white stroke of width 4,
// come from the struct's initialisers.
ShapeStyle makeShapeStyle(ShapeKind kind, const QColor &fill, const QColor &fillSecondary)
{
    ShapeStyle s;
    s.kind = kind;
    s.fill = fill;
    s.fillSecondary = fillSecondary;
    return s;
}

QString shapeKindToString(ShapeKind kind)
{
    return enumToString(kind, kKindNames, ShapeKind::Rectangle);
}

ShapeKind shapeKindFromString(const QString &text)
{
    // Kind names are tried first, so ordinary text never touches the preset list.
    if (const std::optional<ShapeKind> kind = findEnumName<ShapeKind>(text, kKindNames))
        return *kind;
    // "circle" is the one preset id that is no kind name, so it gets here and yields Ellipse. It
    // is then written back as "ellipse".
    if (const ShapePreset *preset = findShapePreset(text))
        return preset->style.kind;
    return ShapeKind::Rectangle;
}

QString shapeFillKindToString(ShapeFillKind kind)
{
    return enumToString(kind, kFillNames, ShapeFillKind::Solid);
}

ShapeFillKind shapeFillKindFromString(const QString &text)
{
    return enumFromString(text, kFillNames, ShapeFillKind::Solid);
}

QString shapeStrokeStyleToString(ShapeStrokeStyle style)
{
    return enumToString(style, kStrokeNames, ShapeStrokeStyle::Solid);
}

ShapeStrokeStyle shapeStrokeStyleFromString(const QString &text)
{
    return enumFromString(text, kStrokeNames, ShapeStrokeStyle::Solid);
}

ShapeStyle shapeStyleFromJson(const QJsonObject &o)
{
    ShapeStyle s;
    if (o.isEmpty())
        return s;
    s.kind = shapeKindFromString(o.value(QLatin1String("kind")).toString());
    // The default travels out as text and back in, so a missing key keeps the struct's value
    // without that default being repeated here. The stroke style below works the same way.
    s.fillKind = shapeFillKindFromString(readString(o, QLatin1String("fillKind"), shapeFillKindToString(s.fillKind)));
    s.fill = readColor(o, QLatin1String("fill"), s.fill);
    s.fillSecondary = readColor(o, QLatin1String("fillSecondary"), s.fillSecondary);
    s.gradientAngle = readDouble(o, QLatin1String("gradientAngle"), s.gradientAngle);
    s.stroke = readColor(o, QLatin1String("stroke"), s.stroke);
    s.strokeWidth = readDouble(o, QLatin1String("strokeWidth"), s.strokeWidth);
    s.strokeStyle =
        shapeStrokeStyleFromString(readString(o, QLatin1String("strokeStyle"), shapeStrokeStyleToString(s.strokeStyle)));
    s.cornerRadius = readDouble(o, QLatin1String("cornerRadius"), s.cornerRadius);
    s.points = readInt(o, QLatin1String("points"), s.points);
    s.innerRatio = readDouble(o, QLatin1String("innerRatio"), s.innerRatio);
    s.headSize = readDouble(o, QLatin1String("headSize"), s.headSize);
    s.thickness = readDouble(o, QLatin1String("thickness"), s.thickness);
    s.tailX = readDouble(o, QLatin1String("tailX"), s.tailX);
    s.tailSize = readDouble(o, QLatin1String("tailSize"), s.tailSize);
    return s;
}

QJsonObject shapeStyleToJson(const ShapeStyle &s)
{
    // The keys must match those in shapeStyleFromJson(); a field added on one side only would fall
    // back to its default after saving and loading.
    return QJsonObject{
        {QLatin1String("kind"), shapeKindToString(s.kind)},
        {QLatin1String("fillKind"), shapeFillKindToString(s.fillKind)},
        {QLatin1String("fill"), colorText(s.fill)},
        {QLatin1String("fillSecondary"), colorText(s.fillSecondary)},
        {QLatin1String("gradientAngle"), s.gradientAngle},
        {QLatin1String("stroke"), colorText(s.stroke)},
        {QLatin1String("strokeWidth"), s.strokeWidth},
        {QLatin1String("strokeStyle"), shapeStrokeStyleToString(s.strokeStyle)},
        {QLatin1String("cornerRadius"), s.cornerRadius},
        {QLatin1String("points"), s.points},
        {QLatin1String("innerRatio"), s.innerRatio},
        {QLatin1String("headSize"), s.headSize},
        {QLatin1String("thickness"), s.thickness},
        {QLatin1String("tailX"), s.tailX},
        {QLatin1String("tailSize"), s.tailSize},
    };
}

} // namespace tovel
