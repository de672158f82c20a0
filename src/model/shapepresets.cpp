/*
 * Turns a fixed table of shapes into preset objects and serves the shared list, a lookup by id and
 * the category labels. A row's kind and two colours go through makeShapeStyle(), so the style
 * fields the table does not set keep their ShapeStyle defaults. shapePresets() owns the one shared
 * list and findShapePreset() hands out pointers into it. shapeKindFromString() falls back on that
 * lookup, so building the list must not itself parse kind names, or it could re-enter the list's
 * own initialisation.
 */
#include "model/shapepresets.h"

namespace tovel {

QList<ShapePreset> buildShapePresets()
{
    // Plain pointers and numbers keep the table static data; the strings and colours are only
    // built in the loop below.
    struct Row {
        const char *id;
        const char *name;
        const char *category;
        double aspect;
        ShapeKind kind;
        QRgb fill;
        QRgb fillSecondary;
    };
    using K = ShapeKind;
    // Row order becomes list order. Ids must stay unique, because the lookup stops at its first
    // match. Kinds may repeat: "circle" is K::Ellipse with aspect 1.0, where "ellipse" has 1.6.
    static const Row rows[] = {
        {"rectangle", "Rectangle", "basic", 1.6, K::Rectangle, qRgb(0, 180, 255), qRgb(0, 92, 220)},
        {"rounded-rectangle", "Rounded rectangle", "basic", 1.6, K::RoundedRectangle, qRgb(0, 180, 255),
         qRgb(0, 92, 220)},
        {"square", "Square", "basic", 1.0, K::Square, qRgb(255, 120, 64), qRgb(220, 60, 40)},
        {"ellipse", "Ellipse", "basic", 1.6, K::Ellipse, qRgb(255, 214, 10), qRgb(240, 140, 0)},
        {"circle", "Circle", "basic", 1.0, K::Ellipse, qRgb(255, 214, 10), qRgb(240, 140, 0)},
        {"triangle", "Triangle", "basic", 1.0, K::Triangle, qRgb(255, 214, 10), qRgb(240, 140, 0)},
        {"right-triangle", "Right triangle", "basic", 1.0, K::RightTriangle, qRgb(255, 214, 10), qRgb(240, 140, 0)},
        {"diamond", "Diamond", "basic", 1.0, K::Diamond, qRgb(0, 180, 255), qRgb(0, 92, 220)},
        {"pentagon", "Pentagon", "basic", 1.0, K::Pentagon, qRgb(160, 96, 255), qRgb(96, 40, 200)},
        {"hexagon", "Hexagon", "basic", 1.0, K::Hexagon, qRgb(80, 220, 140), qRgb(20, 150, 110)},
        {"octagon", "Octagon", "basic", 1.0, K::Octagon, qRgb(80, 220, 140), qRgb(20, 150, 110)},
        {"parallelogram", "Parallelogram", "basic", 1.6, K::Parallelogram, qRgb(0, 180, 255), qRgb(0, 92, 220)},
        {"trapezoid", "Trapezoid", "basic", 1.6, K::Trapezoid, qRgb(0, 180, 255), qRgb(0, 92, 220)},
        {"arrow", "Arrow", "arrows", 2.0, K::Arrow, qRgb(255, 120, 64), qRgb(220, 60, 40)},
        {"double-arrow", "Double arrow", "arrows", 2.0, K::DoubleArrow, qRgb(255, 120, 64), qRgb(220, 60, 40)},
        {"block-arrow", "Block arrow", "arrows", 1.6, K::BlockArrow, qRgb(255, 120, 64), qRgb(220, 60, 40)},
        {"curved-arrow", "Curved arrow", "arrows", 1.3, K::CurvedArrow, qRgb(255, 120, 64), qRgb(220, 60, 40)},
        {"chevron", "Chevron", "arrows", 1.4, K::Chevron, qRgb(255, 120, 64), qRgb(220, 60, 40)},
        {"speech-bubble", "Speech bubble", "bubbles", 1.4, K::SpeechBubble, qRgb(0, 180, 255), qRgb(0, 92, 220)},
        {"speech-bubble-rect", "Rounded bubble", "bubbles", 1.5, K::SpeechBubbleRect, qRgb(0, 180, 255),
         qRgb(0, 92, 220)},
        {"thought-bubble", "Thought bubble", "bubbles", 1.4, K::ThoughtBubble, qRgb(0, 180, 255), qRgb(0, 92, 220)},
        {"callout", "Callout", "bubbles", 1.5, K::Callout, qRgb(160, 96, 255), qRgb(96, 40, 200)},
        {"star", "Star", "fun", 1.0, K::Star, qRgb(255, 214, 10), qRgb(240, 140, 0)},
        {"burst", "Burst", "fun", 1.0, K::Burst, qRgb(255, 214, 10), qRgb(220, 60, 40)},
        {"lightning-bolt", "Lightning bolt", "fun", 0.6, K::LightningBolt, qRgb(255, 214, 10), qRgb(220, 60, 40)},
        {"cloud", "Cloud", "fun", 1.6, K::Cloud, qRgb(235, 245, 255), qRgb(150, 190, 235)},
        {"heart", "Heart", "fun", 1.0, K::Heart, qRgb(255, 96, 150), qRgb(200, 30, 110)},
        {"cross", "Cross", "fun", 1.0, K::Cross, qRgb(255, 96, 150), qRgb(200, 30, 110)},
        {"banner", "Banner", "fun", 2.2, K::Banner, qRgb(160, 96, 255), qRgb(96, 40, 200)},
    };
    QList<ShapePreset> list;
    list.reserve(std::size(rows));
    for (const Row &r : rows) {
        // QLatin1String reads one character per byte, so table text must stay within Latin-1. The
        // second colour is stored although fillKind stays at its default, Solid.
        list.append({QLatin1String(r.id), QLatin1String(r.name), QLatin1String(r.category), r.aspect,
                     makeShapeStyle(r.kind, QColor::fromRgb(r.fill), QColor::fromRgb(r.fillSecondary))});
    }
    return list;
}

const QList<ShapePreset> &shapePresets()
{
    // Initialisation of a local static is guarded by the language, so threads arriving together
    // wait for one build. The list is const, so its elements never move.
    static const QList<ShapePreset> presets = buildShapePresets();
    return presets;
}

const ShapePreset *findShapePreset(const QString &id)
{
    // Bound by reference, since the address of a copy would dangle once the loop moved on. The
    // match is case-sensitive: "circle" is found, "Circle" is not.
    for (const ShapePreset &preset : shapePresets()) {
        if (preset.id == id)
            return &preset;
    }
    return nullptr;
}

QList<QPair<QString, QString>> shapePresetCategories()
{
    // The first string of a pair must equal the category column of the preset table character for
    // character; nothing here checks that the two agree.
    return {
        {QStringLiteral("basic"), QStringLiteral("Basic")},
        {QStringLiteral("arrows"), QStringLiteral("Arrows")},
        {QStringLiteral("bubbles"), QStringLiteral("Bubbles")},
        {QStringLiteral("fun"), QStringLiteral("Fun")},
    };
}

} // namespace tovel
