/*
 * Checks how a TextStyle is written to a JSON object and read back, and what reading does with
 * keys that are absent, mistyped or out of range. Tables of small JSON literals go through parse()
 * and textStyleFromJson(), and the resulting fields are compared with the expected ones.
 * Enumerations are handled through int-based wrappers, so one loop serves seven distinct types.
 * richStyle() supplies a style full of unusual values that is written, read and compared as a
 * whole, so a field lost in either direction shows up as an inequality.
 */
#include "model/textstyle.h"

#include <gtest/gtest.h>

#include <QJsonDocument>

#include <functional>

using namespace tovel;

namespace {

// Malformed text gives a null document, whose object() is empty. A typing error in a literal
// therefore reads as the default style instead of failing here, and a case that expects defaults
// would still pass.
QJsonObject parse(const char *json)
{
    return QJsonDocument::fromJson(QByteArray(json)).object();
}

// Every enumeration with its strings in value order and its fallback.
struct EnumCase {
    const char *name;
    // The index in this list is the enumerator's integer value, so the order matters as much as
    // the spelling.
    QStringList strings;
    // Index of the enumerator that unknown strings read as; values outside the enumeration are
    // written with its string too.
    int fallback;
    std::function<int(const QString &)> from;
    std::function<QString(int)> to;
};

// When an enumerator is added, its string belongs at the same position here. Without it the first
// value past the end, strings.size(), would be a real enumerator and its string would not match
// the fallback.
QList<EnumCase> enumCases()
{
    return {
        {"TextAlign", {"left", "center", "right"}, 1,
         [](const QString &s) { return int(textAlignFromString(s)); },
         [](int v) { return textAlignToString(TextAlign(v)); }},
        {"TextVAlign", {"top", "middle", "bottom"}, 1,
         [](const QString &s) { return int(textVAlignFromString(s)); },
         [](int v) { return textVAlignToString(TextVAlign(v)); }},
        {"TextAnimKind",
         {"none", "fade", "slideUp", "slideDown", "slideLeft", "slideRight", "pop", "blur", "typewriter", "rise",
          "bounce", "wave"},
         0, [](const QString &s) { return int(textAnimKindFromString(s)); },
         [](int v) { return textAnimKindToString(TextAnimKind(v)); }},
        {"TextAnimEase", {"linear", "easeOut", "easeInOut", "back"}, 1,
         [](const QString &s) { return int(textAnimEaseFromString(s)); },
         [](int v) { return textAnimEaseToString(TextAnimEase(v)); }},
        {"TextAnimUnit", {"block", "word", "character", "line"}, 0,
         [](const QString &s) { return int(textAnimUnitFromString(s)); },
         [](int v) { return textAnimUnitToString(TextAnimUnit(v)); }},
        {"TextAnimOrder", {"forward", "backward", "centerOut", "random"}, 0,
         [](const QString &s) { return int(textAnimOrderFromString(s)); },
         [](int v) { return textAnimOrderToString(TextAnimOrder(v)); }},
        {"TextAccentRule",
         {"none", "firstWord", "lastWord", "everyOther", "everyNth", "longestWord", "randomStable", "karaoke"}, 0,
         [](const QString &s) { return int(textAccentRuleFromString(s)); },
         [](int v) { return textAccentRuleToString(TextAccentRule(v)); }},
    };
}

// These values must survive reading unchanged: the weight lies within 100 to 900 and both blur
// sizes within 0 to kMaxTextBlurRadius. A value outside those ranges would be clamped and break
// the equality in WrittenAndReadBackIsEqual.
TextStyle richStyle()
{
    TextStyle s;
    s.packId = "neon";
    s.fontFamily = "Bebas Neue";
    s.pixelSize = 110;
    s.fontWeight = 350;
    s.italic = true;
    s.color = QColor(1, 2, 3, 4);
    s.align = TextAlign::right;
    s.valign = TextVAlign::top;
    s.wordWrap = false;
    s.lineHeight = 1.37;
    s.letterSpacing = -1.5;
    s.outlineWidth = 3.25;
    s.outlineColor = QColor(10, 20, 30, 40);
    s.shadowEnabled = true;
    s.shadowOffsetX = -2;
    s.shadowOffsetY = 9;
    s.shadowBlur = 1.5;
    s.shadowOpacity = 0.33;
    s.shadowColor = QColor(50, 60, 70, 80);
    s.glowEnabled = true;
    s.glowColor = QColor(90, 100, 110, 120);
    s.glowRadius = 7;
    s.glowOpacity = 0.2;
    s.boxEnabled = true;
    s.boxColor = QColor(130, 140, 150, 160);
    s.boxPadding = 3;
    s.boxRadius = 2;
    // The order is enabled, colour, padding, radius.
    s.wordHighlight = {true, QColor(170, 180, 190, 200), 1.5, 2.5};
    s.underlineEnabled = true;
    s.underlineColor = QColor(210, 220, 230, 240);
    s.underlineWidth = 1;
    s.underlineOffset = -3;
    s.accent.rule = TextAccentRule::randomStable;
    s.accent.n = 7;
    s.accent.phase = -2;
    s.accent.colorEnabled = true;
    s.accent.color = QColor(5, 6, 7, 8);
    s.accent.sizeScale = 1.8;
    s.accent.outlineEnabled = true;
    s.accent.outlineWidth = 2.5;
    s.accent.outlineColor = QColor(9, 10, 11, 12);
    s.accent.highlight = {true, QColor(13, 14, 15, 16), 9, 10};
    s.animIn = {TextAnimKind::typewriter, 1234567, TextAnimEase::back, TextAnimUnit::character, 33000,
                TextAnimOrder::random};
    // 9876543210 is above 2^32 (4294967296), so a duration squeezed through 32 bits would come
    // back different.
    s.animOut = {TextAnimKind::wave, 9876543210LL, TextAnimEase::linear, TextAnimUnit::line, 0,
                 TextAnimOrder::centerOut};
    return s;
}

} // namespace

// Walks each enumeration by value and checks both directions against the same list, then the
// fallback for strings and numbers that belong to no enumerator.
TEST(TextStyle, EnumerationStringsBothWays)
{
    for (const EnumCase &e : enumCases()) {
        SCOPED_TRACE(e.name);
        for (int v = 0; v < e.strings.size(); ++v) {
            EXPECT_EQ(e.to(v), e.strings.at(v));
            EXPECT_EQ(e.from(e.strings.at(v)), v);
            // Exact comparison: another letter case or surrounding blanks reach the fallback.
            EXPECT_EQ(e.from(e.strings.at(v).toUpper()), e.fallback) << e.strings.at(v).toStdString();
            EXPECT_EQ(e.from(" " + e.strings.at(v)), e.fallback);
        }
        EXPECT_EQ(e.from(QString()), e.fallback);
        EXPECT_EQ(e.from("nonsense"), e.fallback);
        for (const int outside : {-1, int(e.strings.size()), 1000})
            EXPECT_EQ(e.to(outside), e.strings.at(e.fallback)) << outside;
    }
    // Twelve kinds occupy 0 to 11 and eight accent rules 0 to 7, so 12 and 8 are the first values
    // outside.
    EXPECT_EQ(textAnimKindToString(TextAnimKind(12)), "none");
    EXPECT_EQ(textAccentRuleToString(TextAccentRule(8)), "none");
    // The fallback need not be value 0: for alignment it is center, which is 1.
    EXPECT_EQ(textAlignToString(TextAlign(5)), "center");
    EXPECT_EQ(textAlignFromString("Left"), TextAlign::center);
}

TEST(TextStyle, DefaultsAndTheirDocument)
{
    const TextStyle s;
    EXPECT_EQ(s.fontFamily, "Inter");
    EXPECT_TRUE(s.packId.isEmpty());
    EXPECT_EQ(s.color, QColor(255, 255, 255));
    EXPECT_EQ(s.boxColor, QColor(0, 0, 0, 128));
    EXPECT_EQ(s.wordHighlight, TextHighlightBox());
    EXPECT_FALSE(s.wordHighlight.enabled);
    EXPECT_EQ(s.wordHighlight.color, QColor(230, 40, 40));
    EXPECT_EQ(s.accent.rule, TextAccentRule::none);
    EXPECT_EQ(s.accent.n, 2);
    EXPECT_EQ(s.accent.color, QColor(255, 214, 64));
    EXPECT_EQ(s.animIn, TextAnimation());
    EXPECT_EQ(s.animOut.durationUs, 400000);
    EXPECT_EQ(s.animOut.staggerUs, 60000);

    // An empty object and one with unknown keys read as the default style.
    EXPECT_EQ(textStyleFromJson(QJsonObject()), s);
    // fontSize is not a key of the format; the size is stored under pixelSize.
    EXPECT_EQ(textStyleFromJson(parse(R"({"unknown": 5, "fontSize": 12})")), s);

    const QJsonObject o = textStyleToJson(s);
    // The two animations are flattened into six animIn and six animOut keys, while wordHighlight
    // and accent are nested objects that count as one key each: 31 plain keys + 12 + 2 = 45. A new
    // field changes this count.
    EXPECT_EQ(o.size(), 45);
    const struct {
        const char *key;
        QJsonValue value;
    } expected[] = {
        {"packId", ""},
        {"fontFamily", "Inter"},
        {"pixelSize", 64},
        {"fontWeight", 700},
        {"italic", false},
        {"color", "#ffffffff"},
        {"align", "center"},
        {"valign", "middle"},
        {"wordWrap", true},
        {"lineHeight", 1.2},
        {"boxColor", "#80000000"},
        {"underlineColor", "#ffe62828"},
        {"animInKind", "none"},
        {"animInDurationUs", 400000},
        {"animInEase", "easeOut"},
        {"animInUnit", "block"},
        {"animInStaggerUs", 60000},
        {"animInOrder", "forward"},
        {"animOutKind", "none"},
        {"animOutOrder", "forward"},
    };
    // Colours are written as #aarrggbb with alpha first, so black at alpha 128 becomes #80000000.
    for (const auto &e : expected)
        EXPECT_EQ(o.value(QLatin1String(e.key)), e.value) << e.key;
    // bold is understood on reading but is not written; fontWeight carries the weight.
    EXPECT_FALSE(o.contains("bold"));
    EXPECT_EQ(o.value("wordHighlight").toObject().keys(), (QStringList{"color", "enabled", "padding", "radius"}));
    const QJsonObject accent = o.value("accent").toObject();
    EXPECT_EQ(accent.size(), 10);
    EXPECT_EQ(accent.value("color"), "#ffffd640");
    EXPECT_EQ(accent.value("rule"), "none");
    EXPECT_EQ(accent.value("highlight").toObject().size(), 4);
}

// fontWeight takes precedence as soon as the key is present, even when its value is unusable: 1e12
// with bold false gives the default 700, not the 400 that bold false alone would give. Integers
// are clamped to 100 to 900 but not rounded to hundreds (650 stays), while 650.5 and the string
// "300" are not integers and give 700.
TEST(TextStyle, WeightAndTheOldBoldKey)
{
    const struct {
        const char *json;
        int weight;
    } cases[] = {
        {R"({"bold": false})", 400},
        {R"({"bold": true})", 700},
        {R"({"italic": true})", 700},
        {R"({"fontWeight": 500, "bold": false})", 500},
        {R"({"fontWeight": 50})", 100},
        {R"({"fontWeight": -7})", 100},
        {R"({"fontWeight": 1200})", 900},
        {R"({"fontWeight": 650})", 650},
        {R"({"fontWeight": 650.5})", 700},
        {R"({"fontWeight": "300"})", 700},
        {R"({"fontWeight": 1e12, "bold": false})", 700},
        {R"({"bold": "no"})", 700},
    };
    for (const auto &c : cases)
        EXPECT_EQ(textStyleFromJson(parse(c.json)).fontWeight, c.weight) << c.json;
}

// The two blur sizes set the size of the title's picture, so a shared document cannot make them
// any size: both are kept within 0 .. kMaxTextBlurRadius; other sizes are read as they are.
TEST(TextStyle, GlowRadiusAndShadowBlurAreBoundedOnReading)
{
    // Reading 100 unchanged and 2500 as kMaxTextBlurRadius places the limit between those two. An
    // empty object gives the defaults 18 and 8, which the clamping leaves alone.
    const struct {
        const char *json;
        double glow;
        double blur;
    } cases[] = {
        {R"({"glowRadius": 20, "shadowBlur": 6.5})", 20, 6.5},
        {R"({"glowRadius": 2500, "shadowBlur": 1e6})", kMaxTextBlurRadius, kMaxTextBlurRadius},
        {R"({"glowRadius": -4, "shadowBlur": -1e300})", 0, 0},
        {R"({"glowRadius": 100, "shadowBlur": 0})", 100, 0},
        {R"({})", 18, 8},
    };
    for (const auto &c : cases) {
        const TextStyle style = textStyleFromJson(parse(c.json));
        EXPECT_EQ(style.glowRadius, c.glow) << c.json;
        EXPECT_EQ(style.shadowBlur, c.blur) << c.json;
    }
    EXPECT_EQ(textStyleFromJson(parse(R"({"outlineWidth": 2500})")).outlineWidth, 2500);
}

// Three outcomes are told apart: a value that cannot be used keeps the default, a time out of
// range is clamped, and a merely odd number such as a pixel size of -12 is stored as read.
TEST(TextStyle, ReadingKeepsDefaultsForWrongValues)
{
    const TextStyle d;
    struct Case {
        const char *json;
        std::function<bool(const TextStyle &)> check;
    };
    // Times and sizes convert differently. A fractional time is truncated (1.5 becomes 1) and a
    // huge one stops at 2^61 on either side, so 4611686018427387904, which is 2^62, reads as half
    // of itself. A pixel size must fit an int exactly, so 12.5 and 3e9 give 64. For colours, a
    // value that is not a string keeps the default, but a string that names no colour gives an
    // invalid QColor.
    const Case cases[] = {
        {R"({"align": "LEFT"})", [](const TextStyle &s) { return s.align == TextAlign::center; }},
        {R"({"align": "Right"})", [](const TextStyle &s) { return s.align == TextAlign::center; }},
        {R"({"align": "right"})", [](const TextStyle &s) { return s.align == TextAlign::right; }},
        {R"({"valign": ""})", [](const TextStyle &s) { return s.valign == TextVAlign::middle; }},
        {R"({"valign": 2})", [](const TextStyle &s) { return s.valign == TextVAlign::middle; }},
        {R"({"animInKind": "explode"})", [](const TextStyle &s) { return s.animIn.kind == TextAnimKind::none; }},
        {R"({"animOutKind": "bounce"})", [](const TextStyle &s) { return s.animOut.kind == TextAnimKind::bounce; }},
        {R"({"accent": {"rule": "everyNth"}})",
         [](const TextStyle &s) { return s.accent.rule == TextAccentRule::everyNth; }},
        {R"({"animOutDurationUs": 1.5})", [](const TextStyle &s) { return s.animOut.durationUs == 1; }},
        {R"({"animOutDurationUs": "300000"})", [](const TextStyle &s) { return s.animOut.durationUs == 400000; }},
        {R"({"animOutDurationUs": 300000})", [](const TextStyle &s) { return s.animOut.durationUs == 300000; }},
        {R"({"animInStaggerUs": 1e30})", [](const TextStyle &s) { return s.animIn.staggerUs == (TimeUs(1) << 61); }},
        {R"({"animOutStaggerUs": -4611686018427387904})",
         [](const TextStyle &s) { return s.animOut.staggerUs == -(TimeUs(1) << 61); }},
        {R"({"animInDurationUs": 4611686018427387904})",
         [](const TextStyle &s) { return s.animIn.durationUs == (TimeUs(1) << 61); }},
        {R"({"pixelSize": 3e9})", [](const TextStyle &s) { return s.pixelSize == 64; }},
        {R"({"pixelSize": 12.5})", [](const TextStyle &s) { return s.pixelSize == 64; }},
        {R"({"pixelSize": -12})", [](const TextStyle &s) { return s.pixelSize == -12; }}, // stored as read
        {R"({"shadowOpacity": 7})", [](const TextStyle &s) { return s.shadowOpacity == 7; }},
        {R"({"lineHeight": "2"})", [](const TextStyle &s) { return s.lineHeight == 1.2; }},
        {R"({"italic": 1})", [](const TextStyle &s) { return !s.italic; }},
        {R"({"fontFamily": 12})", [](const TextStyle &s) { return s.fontFamily == "Inter"; }},
        {R"({"packId": null})", [](const TextStyle &s) { return s.packId.isEmpty(); }},
        {R"({"boxColor": "#80000000"})", [](const TextStyle &s) { return s.boxColor == QColor(0, 0, 0, 128); }},
        {R"({"color": "#fff"})", [](const TextStyle &s) { return s.color == QColor(255, 255, 255, 255); }},
        {R"({"color": "red"})", [](const TextStyle &s) { return s.color == QColor(255, 0, 0); }},
        {R"({"color": "not a colour"})", [](const TextStyle &s) { return !s.color.isValid(); }},
        {R"({"color": 5})", [](const TextStyle &s) { return s.color == QColor(255, 255, 255); }},
        {R"({"wordHighlight": "box"})", [d](const TextStyle &s) { return s.wordHighlight == d.wordHighlight; }},
        {R"({"wordHighlight": 3})", [d](const TextStyle &s) { return s.wordHighlight == d.wordHighlight; }},
        {R"({"wordHighlight": {"enabled": true}})",
         [](const TextStyle &s) {
             // Keys absent from a nested object take their defaults one by one: padding 6 and
             // radius 4 here.
             return s.wordHighlight == TextHighlightBox{true, QColor(0xe6, 0x28, 0x28), 6, 4};
         }},
        {R"({"accent": {"rule": "everyNth", "n": 3}})",
         [](const TextStyle &s) {
             TextAccent a;
             a.rule = TextAccentRule::everyNth;
             a.n = 3;
             // Comparing with a default TextAccent would follow a changed default; naming 0 and
             // 1.0 pins the numbers.
             return s.accent == a && s.accent.phase == 0 && s.accent.sizeScale == 1.0;
         }},
        {R"({"accent": {"highlight": {"padding": 2}}})",
         [](const TextStyle &s) {
             TextHighlightBox b;
             b.padding = 2;
             return s.accent.highlight == b;
         }},
        {R"({"accent": []})", [d](const TextStyle &s) { return s.accent == d.accent; }},
    };
    for (const Case &c : cases) {
        const TextStyle s = textStyleFromJson(parse(c.json));
        EXPECT_TRUE(c.check(s)) << c.json;
    }
    // Written back, the read colours take the eight-digit form.
    EXPECT_EQ(textStyleToJson(textStyleFromJson(parse(R"({"color": "#fff"})"))).value("color"), "#ffffffff");
    EXPECT_EQ(textStyleToJson(textStyleFromJson(parse(R"({"boxColor": "#80000000"})"))).value("boxColor"),
              "#80000000");
    // An empty box object keeps the fallback as it is.
    const TextHighlightBox custom{true, QColor(1, 2, 3), 9, 8};
    EXPECT_EQ(textHighlightBoxFromJson(QJsonObject(), custom), custom);
    // Only the radius is replaced, 8 by 1; the enabled flag, colour and padding come from the
    // fallback argument, not from a default box.
    EXPECT_EQ(textHighlightBoxFromJson(parse(R"({"radius": 1})"), custom), (TextHighlightBox{true, QColor(1, 2, 3), 9, 1}));
}

TEST(TextStyle, WrittenAndReadBackIsEqual)
{
    for (const TextStyle &s : {TextStyle(), richStyle()}) {
        const QJsonObject o = textStyleToJson(s);
        // The key count does not depend on the values: switched-off effects and an empty packId
        // are written too.
        EXPECT_EQ(o.size(), 45);
        EXPECT_EQ(textStyleFromJson(o), s);
        // Through document text as well.
        const QByteArray text = QJsonDocument(o).toJson(QJsonDocument::Compact);
        // Going through text turns the numbers into digits and back, a step the in-memory object
        // skips, so the fractions and the large duration are tested here.
        EXPECT_EQ(textStyleFromJson(QJsonDocument::fromJson(text).object()), s);
    }
    EXPECT_EQ(textAccentFromJson(textAccentToJson(richStyle().accent)), richStyle().accent);
}
