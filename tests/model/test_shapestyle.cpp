/*
 * Fixes the defaults of a shape style and the way it is turned into strings and JSON and read
 * back. The enum tests go both ways through the name tables and then try unknown text and
 * out-of-range numbers, which fall back to a default instead of failing. The document test feeds
 * small JSON objects to the reader, one oddity at a time, and ends with full round trips. Together
 * they set what a stored document may contain and how it is understood.
 */
#include "model/shapestyle.h"

#include <gtest/gtest.h>

#include <QJsonDocument>

using namespace tovel;

namespace {

QJsonObject parse(const char *json)
{
    // Malformed JSON gives an empty object here, so a typo in a test string reads as a style with
    // nothing but defaults.
    return QJsonDocument::fromJson(QByteArray(json)).object();
}

} // namespace

TEST(ShapeStyle, Defaults)
{
    // An empty JSON object reads as this same style, so changing a default also changes how
    // documents that lack the key are read.
    const ShapeStyle s;
    EXPECT_EQ(s.kind, ShapeKind::Rectangle);
    EXPECT_EQ(s.fillKind, ShapeFillKind::Solid);
    EXPECT_EQ(s.fill, QColor(0, 180, 255));
    EXPECT_EQ(s.fillSecondary, QColor(122, 0, 255));
    EXPECT_EQ(s.gradientAngle, 90);
    EXPECT_EQ(s.stroke, QColor(255, 255, 255));
    EXPECT_EQ(s.strokeWidth, 4);
    EXPECT_EQ(s.strokeStyle, ShapeStrokeStyle::Solid);
    EXPECT_EQ(s.cornerRadius, 0);
    EXPECT_EQ(s.points, 5);
    EXPECT_EQ(s.innerRatio, 0.5);
    EXPECT_EQ(s.headSize, 0.4);
    EXPECT_EQ(s.thickness, 0.4);
    EXPECT_EQ(s.tailX, 0.25);
    EXPECT_EQ(s.tailSize, 0.2);

    const ShapeStyle made = makeShapeStyle(ShapeKind::Heart, QColor(1, 2, 3), QColor(4, 5, 6));
    // Only the kind and the two fills differ from a default style, so the comparison also proves
    // that makeShapeStyle leaves the other fields alone.
    ShapeStyle expected;
    expected.kind = ShapeKind::Heart;
    expected.fill = QColor(1, 2, 3);
    expected.fillSecondary = QColor(4, 5, 6);
    EXPECT_EQ(made, expected);
}

TEST(ShapeStyle, KindStrings)
{
    // The position in this list is the numeric value of the kind. A kind inserted in the middle
    // shifts the later ones and must be inserted here at the same place.
    const QStringList names = {"rectangle",     "rounded-rectangle", "square",         "ellipse",
                               "triangle",      "right-triangle",    "diamond",        "pentagon",
                               "hexagon",       "octagon",           "parallelogram",  "trapezoid",
                               "arrow",         "double-arrow",      "block-arrow",    "curved-arrow",
                               "chevron",       "speech-bubble",     "speech-bubble-rect", "thought-bubble",
                               "callout",       "star",              "lightning-bolt", "cloud",
                               "heart",         "cross",             "burst",          "banner"};
    // An ASSERT, because names.at(v) below must not run past the list.
    ASSERT_EQ(names.size(), kShapeKindCount);
    for (int v = 0; v < kShapeKindCount; ++v) {
        EXPECT_EQ(shapeKindToString(ShapeKind(v)), names.at(v));
        EXPECT_EQ(shapeKindFromString(names.at(v)), ShapeKind(v));
    }
    // "circle" is accepted for reading only; an ellipse is written as "ellipse". Matching is
    // exact, so a capital letter or a leading space gives a rectangle.
    const struct {
        const char *text;
        ShapeKind kind;
    } reads[] = {{"circle", ShapeKind::Ellipse}, {"Star", ShapeKind::Rectangle}, {" star", ShapeKind::Rectangle},
                 {"", ShapeKind::Rectangle},     {"star", ShapeKind::Star},      {"Circle", ShapeKind::Rectangle}};
    for (const auto &r : reads)
        EXPECT_EQ(shapeKindFromString(QLatin1String(r.text)), r.kind) << r.text;
    // The list above has 28 names, numbered 0 to 27, so 28 is the first value past the end.
    EXPECT_EQ(shapeKindToString(ShapeKind(28)), "rectangle");
    EXPECT_EQ(shapeKindToString(ShapeKind(-1)), "rectangle");
}

TEST(ShapeStyle, FillAndStrokeStrings)
{
    const QStringList fills = {"none", "solid", "linear", "radial"};
    for (int v = 0; v < fills.size(); ++v) {
        EXPECT_EQ(shapeFillKindToString(ShapeFillKind(v)), fills.at(v));
        EXPECT_EQ(shapeFillKindFromString(fills.at(v)), ShapeFillKind(v));
    }
    const QStringList strokes = {"none", "solid", "dash", "dot", "dashdot"};
    for (int v = 0; v < strokes.size(); ++v) {
        EXPECT_EQ(shapeStrokeStyleToString(ShapeStrokeStyle(v)), strokes.at(v));
        EXPECT_EQ(shapeStrokeStyleFromString(strokes.at(v)), ShapeStrokeStyle(v));
    }
    // The fallback is "solid", which has value 1, and not the first entry "none". An unknown value
    // therefore still draws something.
    EXPECT_EQ(shapeFillKindToString(ShapeFillKind(7)), "solid");
    EXPECT_EQ(shapeFillKindToString(ShapeFillKind(-1)), "solid");
    EXPECT_EQ(shapeStrokeStyleToString(ShapeStrokeStyle(-2)), "solid");
    EXPECT_EQ(shapeStrokeStyleToString(ShapeStrokeStyle(5)), "solid");
    for (const char *text : {"Linear", "", "gradient", " none"})
        EXPECT_EQ(shapeFillKindFromString(QLatin1String(text)), ShapeFillKind::Solid) << text;
    // The stored spelling is "dashdot", so the hyphenated form counts as unknown.
    for (const char *text : {"dash-dot", "Dash", "", "dotted"})
        EXPECT_EQ(shapeStrokeStyleFromString(QLatin1String(text)), ShapeStrokeStyle::Solid) << text;
}

TEST(ShapeStyle, DocumentObject)
{
    const ShapeStyle d;
    EXPECT_EQ(shapeStyleFromJson(QJsonObject()), d);
    // Unknown keys are ignored, and "color" does not stand in for "fill".
    EXPECT_EQ(shapeStyleFromJson(parse(R"({"other": 1, "color": "#000"})")), d);

    const QJsonObject written = shapeStyleToJson(d);
    // One key for each field checked in the defaults test. Fields are written even when they hold
    // their default.
    EXPECT_EQ(written.size(), 15);
    // Colours are written with alpha first: ff, then 0, 180 and 255 as 00, b4 and ff.
    EXPECT_EQ(written.value("fill"), "#ff00b4ff");
    EXPECT_EQ(written.value("stroke"), "#ffffffff");
    EXPECT_EQ(written.value("kind"), "rectangle");
    EXPECT_EQ(written.value("fillKind"), "solid");
    EXPECT_EQ(written.value("strokeStyle"), "solid");
    EXPECT_EQ(written.value("points"), 5);

    struct Case {
        const char *json;
        std::function<bool(const ShapeStyle &)> check;
    };
    // A value of the wrong type gives the field's default, and 2.7 points count as wrong rather
    // than being cut to 2. Numbers of the right type are kept without a range check, such as a
    // headSize of 3. Colours differ: a string that names no colour gives an invalid QColor, while
    // a non-string such as false gives the default.
    const Case cases[] = {
        {R"({"kind": 5})", [](const ShapeStyle &s) { return s.kind == ShapeKind::Rectangle; }},
        {R"({"kind": "circle"})", [](const ShapeStyle &s) { return s.kind == ShapeKind::Ellipse; }},
        {R"({"kind": "banner"})", [](const ShapeStyle &s) { return s.kind == ShapeKind::Banner; }},
        {R"({"fillKind": 2})", [](const ShapeStyle &s) { return s.fillKind == ShapeFillKind::Solid; }},
        {R"({"fillKind": "radial"})", [](const ShapeStyle &s) { return s.fillKind == ShapeFillKind::Radial; }},
        {R"({"strokeStyle": "dot"})", [](const ShapeStyle &s) { return s.strokeStyle == ShapeStrokeStyle::Dot; }},
        {R"({"points": 2.7})", [](const ShapeStyle &s) { return s.points == 5; }},
        {R"({"points": 2})", [](const ShapeStyle &s) { return s.points == 2; }},
        {R"({"points": "7"})", [](const ShapeStyle &s) { return s.points == 5; }},
        {R"({"headSize": 3, "tailX": -1, "strokeWidth": -4})",
         [](const ShapeStyle &s) { return s.headSize == 3 && s.tailX == -1 && s.strokeWidth == -4; }},
        {R"({"gradientAngle": "45"})", [](const ShapeStyle &s) { return s.gradientAngle == 90; }},
        {R"({"fill": "#80ff0000"})", [](const ShapeStyle &s) { return s.fill == QColor(255, 0, 0, 128); }},
        {R"({"fill": "#f00"})", [](const ShapeStyle &s) { return s.fill == QColor(255, 0, 0); }},
        {R"({"stroke": "nonsense"})", [](const ShapeStyle &s) { return !s.stroke.isValid(); }},
        {R"({"stroke": false})", [](const ShapeStyle &s) { return s.stroke == QColor(Qt::white); }},
    };
    for (const Case &c : cases)
        EXPECT_TRUE(c.check(shapeStyleFromJson(parse(c.json)))) << c.json;

    // Values are written back as read.
    const QJsonObject odd = shapeStyleToJson(shapeStyleFromJson(parse(R"({"headSize": 3, "tailX": -1,
        "strokeWidth": -4, "fill": "#80ff0000"})")));
    EXPECT_EQ(odd.value("headSize"), 3);
    EXPECT_EQ(odd.value("tailX"), -1);
    EXPECT_EQ(odd.value("strokeWidth"), -4);
    EXPECT_EQ(odd.value("fill"), "#80ff0000");
    // The short form is not kept: "#f00" comes back with full alpha and two digits per channel.
    EXPECT_EQ(shapeStyleToJson(shapeStyleFromJson(parse(R"({"fill": "#f00"})"))).value("fill"), "#ffff0000");

    // Each field is set to something other than its default, so a key missing from the writer or
    // the reader makes the round trip fail.
    ShapeStyle rich;
    rich.kind = ShapeKind::Burst;
    rich.fillKind = ShapeFillKind::Linear;
    rich.fill = QColor(1, 2, 3, 4);
    rich.fillSecondary = QColor(5, 6, 7, 8);
    rich.gradientAngle = -33.5;
    rich.stroke = QColor(9, 10, 11, 12);
    rich.strokeWidth = 0.25;
    rich.strokeStyle = ShapeStrokeStyle::DashDot;
    rich.cornerRadius = 12;
    rich.points = 11;
    rich.innerRatio = 0.1;
    rich.headSize = 0.9;
    rich.thickness = 0.05;
    rich.tailX = 0.75;
    rich.tailSize = 0.6;
    EXPECT_EQ(shapeStyleFromJson(shapeStyleToJson(rich)), rich);
    // This second trip goes through JSON text, so it also covers how numbers are printed and
    // parsed.
    EXPECT_EQ(shapeStyleFromJson(QJsonDocument::fromJson(QJsonDocument(shapeStyleToJson(rich)).toJson()).object()),
              rich);
}
