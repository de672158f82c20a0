/*
 * Checks the built-in text style and shape presets: their order, ids, names and chosen values, and
 * that each style comes back equal after going through JSON. The find functions return pointers
 * into shared lists, so some checks compare addresses and not just values. A separate build
 * function makes a fresh list, which must equal the shared one.
 */
#include "model/shapepresets.h"
#include "model/textstylepresets.h"

#include <gtest/gtest.h>

#include <QJsonDocument>

#include <thread>
#include <vector>

using namespace tovel;

TEST(TextStylePresets, AllNineteenInOrder)
{
    const QStringList ids = {"title",          "subtitle",          "lower-third",      "caption",
                             "quote",          "impact",            "pop",              "neon",
                             "handwritten",    "zarbeck",           "one-word-color",   "word-background",
                             "sentence-background", "karaoke-pop",  "karaoke-highlight", "mirage",
                             "underline",      "bulky",             "word-outline"};
    const QList<TextStylePreset> &presets = textStylePresets();
    ASSERT_EQ(presets.size(), 19);
    QStringList got;
    for (const TextStylePreset &p : presets) {
        got.append(p.id);
        EXPECT_TRUE(p.style.packId.isEmpty()) << p.id.toStdString();
        EXPECT_FALSE(p.name.isEmpty());
        // Every preset survives the document form unchanged.
        EXPECT_EQ(textStyleFromJson(textStyleToJson(p.style)), p.style) << p.id.toStdString();
        // The check above stays in memory; this one also writes the JSON out as text and parses it
        // again, so a value that loses precision or its type in the written form fails here.
        EXPECT_EQ(textStyleFromJson(QJsonDocument::fromJson(QJsonDocument(textStyleToJson(p.style)).toJson()).object()),
                  p.style)
            << p.id.toStdString();
        // Animations only ever set kind, duration and ease.
        for (const TextAnimation &a : {p.style.animIn, p.style.animOut}) {
            // These are also the values a TextAnimation has when they are left out: the short
            // initialisers in SampleRows give just kind, duration and ease and still compare
            // equal.
            EXPECT_EQ(a.unit, TextAnimUnit::block);
            EXPECT_EQ(a.staggerUs, 60000);
            EXPECT_EQ(a.order, TextAnimOrder::forward);
        }
    }
    EXPECT_EQ(got, ids);
    EXPECT_EQ(buildTextStylePresets(), presets);
    EXPECT_EQ(presets.at(10).name, "One word colour");
    EXPECT_EQ(presets.at(2).name, "Lower third");
}

TEST(TextStylePresets, FindById)
{
    const TextStyle *sub = findTextStylePreset("subtitle");
    ASSERT_NE(sub, nullptr);
    EXPECT_EQ(sub->fontFamily, "Inter");
    EXPECT_EQ(sub->pixelSize, 40);
    EXPECT_EQ(sub->fontWeight, 500);
    EXPECT_EQ(sub->valign, TextVAlign::bottom);
    EXPECT_TRUE(sub->boxEnabled);
    EXPECT_EQ(sub->boxColor, QColor(0, 0, 0, 140));
    EXPECT_EQ(sub->boxPadding, 10.0);
    EXPECT_EQ(sub->boxRadius, 6.0);
    // Everything else is the default style.
    TextStyle expected;
    // The font family is not set here, so the comparison below also requires Inter to be the
    // default family.
    expected.pixelSize = 40;
    expected.fontWeight = 500;
    expected.valign = TextVAlign::bottom;
    expected.boxEnabled = true;
    expected.boxColor = QColor(0, 0, 0, 140);
    expected.boxPadding = 10.0;
    expected.boxRadius = 6.0;
    EXPECT_EQ(*sub, expected);

    // Lookup is by exact id: a change of case, a space at either end or an empty id finds nothing
    // and gives null.
    for (const char *miss : {"Subtitle", " subtitle", "", "subtitle ", "SUBTITLE"})
        EXPECT_EQ(findTextStylePreset(QLatin1String(miss)), nullptr) << miss;

    EXPECT_EQ(findTextStylePreset("neon"), findTextStylePreset("neon"));
    // The result must be the address of the style inside the shared list, not of a copy; neon is
    // the eighth id, at position 7.
    EXPECT_EQ(findTextStylePreset("neon"), &textStylePresets().at(7).style);
}

TEST(TextStylePresets, SampleRows)
{
    const TextStyle &neon = *findTextStylePreset("neon");
    EXPECT_EQ(neon.fontFamily, "Bebas Neue");
    EXPECT_EQ(neon.color, QColor(120, 255, 245));
    EXPECT_EQ(neon.outlineColor, QColor(0, 90, 120));
    EXPECT_EQ(neon.shadowColor, QColor(0, 220, 255));
    EXPECT_EQ(neon.shadowOffsetY, 0.0);
    EXPECT_EQ(neon.shadowBlur, 24.0);
    EXPECT_EQ(neon.shadowOpacity, 0.9);

    const TextStyle &lower = *findTextStylePreset("lower-third");
    EXPECT_EQ(lower.animIn, (TextAnimation{TextAnimKind::slideRight, 500000, TextAnimEase::easeOut}));
    EXPECT_EQ(lower.animOut, (TextAnimation{TextAnimKind::slideLeft, 400000, TextAnimEase::easeInOut}));
    EXPECT_EQ(lower.align, TextAlign::left);

    const TextStyle &karaoke = *findTextStylePreset("karaoke-highlight");
    EXPECT_EQ(karaoke.accent.rule, TextAccentRule::karaoke);
    EXPECT_EQ(karaoke.accent.highlight, (TextHighlightBox{true, QColor(34, 197, 94), 8, 8}));

    const TextStyle &bulky = *findTextStylePreset("bulky");
    EXPECT_EQ(bulky.wordHighlight, (TextHighlightBox{true, QColor(0, 0, 0, 235), 8, 2}));
    EXPECT_EQ(bulky.accent.sizeScale, 1.35);

    const TextStyle &outline = *findTextStylePreset("word-outline");
    // The fill is white but fully transparent. The mask drops the top byte, which rgb() sets to ff
    // whatever the alpha is, leaving red, green and blue to compare.
    EXPECT_EQ(outline.color.alpha(), 0);
    EXPECT_EQ(outline.color.rgb() & 0xffffff, 0xffffffu);
    EXPECT_EQ(outline.outlineColor, QColor(255, 255, 255));
    EXPECT_EQ(outline.outlineWidth, 3.0);
    EXPECT_EQ(outline.accent.rule, TextAccentRule::everyOther);
    EXPECT_EQ(outline.accent.phase, 0);
    EXPECT_TRUE(outline.accent.colorEnabled);
    EXPECT_EQ(outline.accent.color, QColor(255, 255, 255));
    // Alpha is written first, so transparent white becomes 00 followed by ffffff; the colour is
    // kept even at alpha 0.
    EXPECT_EQ(textStyleToJson(outline).value("color"), "#00ffffff");
}

TEST(StylePresets, FirstUseFromManyThreadsBuildsOneList)
{
    // Both vectors have their full size before a thread starts. Each thread writes just its own
    // element, so no lock is needed; growing them meanwhile would move the elements.
    std::vector<const void *> text(8), shape(8);
    std::vector<std::thread> threads;
    for (int i = 0; i < 8; ++i) {
        threads.emplace_back([&, i] {
            text[i] = findTextStylePreset("title");
            shape[i] = findShapePreset("banner");
        });
    }
    // The reads below need the threads finished, and destroying a thread that is still joinable
    // ends the program.
    for (std::thread &t : threads)
        t.join();
    for (int i = 0; i < 8; ++i) {
        // A list built twice would show up as an address that differs from what a later lookup
        // returns.
        EXPECT_EQ(text[i], findTextStylePreset("title"));
        EXPECT_EQ(shape[i], findShapePreset("banner"));
    }
}

TEST(ShapePresets, AllTwentyNineInOrderAndCategories)
{
    const QList<ShapePreset> &presets = shapePresets();
    ASSERT_EQ(presets.size(), 29);
    EXPECT_EQ(presets.first().id, "rectangle");
    EXPECT_EQ(presets.last().id, "banner");
    QMap<QString, int> perCategory;
    const QStringList order = {"basic", "arrows", "bubbles", "fun"};
    int lastCategory = 0;
    for (const ShapePreset &p : presets) {
        SCOPED_TRACE(p.id.toStdString());
        ++perCategory[p.category];
        // Categories come in blocks, in category order.
        const int c = order.indexOf(p.category);
        // An unknown category gives index -1 and fails too, as lastCategory starts at 0. After a
        // bubbles preset (2), an arrows one (1) would fail.
        ASSERT_GE(c, lastCategory);
        lastCategory = c;
        // Every id but "circle" is its kind's name; styles differ from the default only in kind and fills.
        if (p.id != "circle") {
            EXPECT_EQ(shapeKindToString(p.style.kind), p.id);
        }
        // Kind and both fills are set back to the defaults in a copy, so whatever still differs
        // from a default style is a field that presets must not touch.
        ShapeStyle rest = p.style;
        rest.kind = ShapeKind::Rectangle;
        rest.fill = ShapeStyle().fill;
        rest.fillSecondary = ShapeStyle().fillSecondary;
        EXPECT_EQ(rest, ShapeStyle());
        EXPECT_EQ(p.style.fill.alpha(), 255);
        EXPECT_EQ(shapeStyleFromJson(shapeStyleToJson(p.style)), p.style);
    }
    EXPECT_EQ(perCategory.value("basic"), 13);
    EXPECT_EQ(perCategory.value("arrows"), 5);
    EXPECT_EQ(perCategory.value("bubbles"), 4);
    EXPECT_EQ(perCategory.value("fun"), 7);
    EXPECT_EQ(buildShapePresets(), presets);

    const auto categories = shapePresetCategories();
    ASSERT_EQ(categories.size(), 4);
    EXPECT_EQ(categories.at(0), qMakePair(QString("basic"), QString("Basic")));
    EXPECT_EQ(categories.at(3), qMakePair(QString("fun"), QString("Fun")));
}

TEST(ShapePresets, FindById)
{
    EXPECT_EQ(findShapePreset("Rectangle"), nullptr);
    EXPECT_EQ(findShapePreset(""), nullptr);
    const ShapePreset *bubble = findShapePreset("speech-bubble-rect");
    ASSERT_NE(bubble, nullptr);
    EXPECT_EQ(bubble->name, "Rounded bubble");
    EXPECT_EQ(bubble->category, "bubbles");
    EXPECT_EQ(bubble->aspect, 1.5);

    const ShapePreset *circle = findShapePreset("circle");
    ASSERT_NE(circle, nullptr);
    // Circle has no kind of its own: it is an ellipse whose aspect is 1, which is why the id check
    // above leaves it out.
    EXPECT_EQ(circle->style.kind, ShapeKind::Ellipse);
    EXPECT_EQ(circle->aspect, 1.0);
    EXPECT_EQ(circle->style.fill, QColor(255, 214, 10));
    EXPECT_EQ(circle->style.fillSecondary, QColor(240, 140, 0));

    const ShapePreset *bolt = findShapePreset("lightning-bolt");
    ASSERT_NE(bolt, nullptr);
    EXPECT_EQ(bolt->aspect, 0.6);
    EXPECT_EQ(bolt->style.fillSecondary, QColor(220, 60, 40));
    EXPECT_EQ(findShapePreset("cloud")->style.fill, QColor(235, 245, 255));
    EXPECT_EQ(findShapePreset("banner")->aspect, 2.2);
    EXPECT_EQ(findShapePreset("rounded-rectangle")->style.cornerRadius, 0.0);
}
