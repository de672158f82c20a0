/*
 * Checks the layout that turns a string and a TextStyle into glyph runs, each carrying its outline
 * path, ink and cell rectangles, baseline, word and line index and accent flag. The layout helper
 * joins the two steps: textStyleFonts makes the plain and the accent font for a scale, and
 * layoutStyledText places the text with them in a box. The tests read the runs directly or pass
 * them on to the functions for grouping, moving and bounds. Expected positions mostly come from
 * QFontMetricsF for the same font, not from fixed pixel numbers, so the fonts measured must match
 * the fonts laid out. Margins and hash values are checked separately, without a layout.
 */
#include "graphics/styledtextlayout.h"

#include "graphics/fontcatalog.h"

#include "support/qtprinters.h"

#include <gtest/gtest.h>

#include <QFontDatabase>
#include <QFontMetricsF>

#include <cmath>
#include <functional>

namespace {

using tovel::TextGlyphRun;
using tovel::TextStyle;

// Debian's DejaVu Sans through the system font database: no catalogue pack is installed here.
TextStyle baseStyle()
{
    // Fields not set here keep their defaults, and tests lean on them: the pitch of 1.2 line
    // spacings expected further down is the default line height.
    TextStyle style;
    style.fontFamily = QStringLiteral("DejaVu Sans");
    style.pixelSize = 40;
    style.fontWeight = 400;
    return style;
}

// The defaults give a roomy box, no karaoke word (-1), one run per word and unscaled fonts. The
// scale reaches the fonts only, while width and height are handed on as they are.
QList<TextGlyphRun> layout(const QString &text, const TextStyle &style, double width = 600, double height = 400,
                           int karaoke = -1, bool perCharacter = false, double scale = 1.0)
{
    const tovel::TextFonts fonts = tovel::textStyleFonts(style, scale);
    return tovel::layoutStyledText(text, style, fonts.font, fonts.accentFont, width, height, karaoke, perCharacter);
}

// This and the two extractors below flatten one field of the runs into a list, so a single
// comparison covers the number of runs, their order and the values.
QList<int> wordIndices(const QList<TextGlyphRun> &runs)
{
    QList<int> out;
    for (const TextGlyphRun &r : runs)
        out << r.wordIndex;
    return out;
}

QList<int> lineIndices(const QList<TextGlyphRun> &runs)
{
    QList<int> out;
    for (const TextGlyphRun &r : runs)
        out << r.lineIndex;
    return out;
}

QList<bool> accents(const QList<TextGlyphRun> &runs)
{
    QList<bool> out;
    for (const TextGlyphRun &r : runs)
        out << r.accent;
    return out;
}

// The font's natural spacing at scale 1, before the style's line height is applied; tests multiply
// it by the factor they expect.
double lineSpacing(const TextStyle &style)
{
    return QFontMetricsF(tovel::textStyleFonts(style, 1.0).font).lineSpacing();
}

TEST(TextWordRangesTest, RunsOfNonSpace)
{
    // Counted in UTF-16 units: ab starts at 2, c at 6, the line separator takes 7 and d stands at
    // 8. The escape takes exactly four hex digits, so the d after it is a letter of its own.
    const QList<tovel::TextWordRange> words = tovel::textWordRanges(QStringLiteral("  ab  c\u2028d\t"));
    ASSERT_EQ(words.size(), 3);
    EXPECT_EQ(words[0].start, 2);
    EXPECT_EQ(words[0].length, 2);
    EXPECT_EQ(words[1].start, 6);
    EXPECT_EQ(words[1].length, 1);
    EXPECT_EQ(words[2].start, 8);
    EXPECT_EQ(words[2].length, 1);
    EXPECT_TRUE(tovel::textWordRanges(QStringLiteral(" \n\t ")).isEmpty());
}

// A null string, blanks and bare line feeds all give an empty list, so a caller must not count on
// a first run.
TEST(StyledTextLayoutTest, NothingToDraw)
{
    for (const QString &text : {QString(), QStringLiteral("   "), QStringLiteral("\n \n")})
        EXPECT_TRUE(layout(text, baseStyle()).isEmpty()) << text.toStdString();
}

TEST(StyledTextLayoutTest, EmptyLineKeepsItsHeight)
{
    TextStyle style = baseStyle();
    style.lineHeight = 1.5;
    const QList<TextGlyphRun> runs = layout(QStringLiteral("one\n\ntwo"), style);
    ASSERT_EQ(runs.size(), 2);
    // The empty line yields no run but uses up index 1, so the line indices of successive runs can
    // jump.
    EXPECT_EQ(lineIndices(runs), (QList<int>{0, 2}));
    // Two line steps of 1.5 spacings each lie between the baselines, three spacings in all.
    EXPECT_NEAR(runs[1].baseline - runs[0].baseline, 2 * 1.5 * lineSpacing(style), 1e-6);
}

TEST(StyledTextLayoutTest, LineHeightBelowATenthCountsAsATenth)
{
    // Zero and a negative factor would put lines on top of each other or in reverse order; both
    // are raised to 0.1. The third value is the limit itself and stays as it is.
    for (double lineHeight : {0.0, -2.0, 0.1}) {
        TextStyle style = baseStyle();
        style.lineHeight = lineHeight;
        const QList<TextGlyphRun> runs = layout(QStringLiteral("a\nb"), style);
        ASSERT_EQ(runs.size(), 2);
        EXPECT_NEAR(runs[1].baseline - runs[0].baseline, 0.1 * lineSpacing(style), 1e-6) << lineHeight;
    }
}

TEST(StyledTextLayoutTest, VerticalPlacement)
{
    TextStyle style = baseStyle();
    // The distance between baselines with the default line height of 1.2.
    const double pitch = 1.2 * lineSpacing(style);
    const double ascent = QFontMetricsF(tovel::textStyleFonts(style, 1.0).font).ascent();
    struct Case {
        tovel::TextVAlign valign;
        double expectedFirstBaseline;
    };
    const double height = 100;
    // The block is three pitches tall and its first baseline lies one ascent below its top, with
    // no share of the extra line height above it. Three lines of a 40 pixel font exceed the box of
    // 100, so the middle and bottom cases also cover a negative offset.
    const Case cases[] = {
        {tovel::TextVAlign::top, ascent},
        {tovel::TextVAlign::middle, (height - 3 * pitch) * 0.5 + ascent},
        {tovel::TextVAlign::bottom, height - 3 * pitch + ascent},
    };
    for (const Case &c : cases) {
        style.valign = c.valign;
        const QList<TextGlyphRun> runs = layout(QStringLiteral("a\nb\nc"), style, 600, height);
        ASSERT_EQ(runs.size(), 3);
        EXPECT_NEAR(runs[0].baseline, c.expectedFirstBaseline, 1e-6);
    }
    // A block taller than the box at the bottom starts above it.
    style.valign = tovel::TextVAlign::bottom;
    // Five lines in a box of 50: the overflow goes out at the top, which gives the first baseline
    // a negative position.
    EXPECT_LT(layout(QStringLiteral("a\nb\nc\nd\ne"), style, 600, 50).first().baseline, 0);
}

TEST(StyledTextLayoutTest, HorizontalAlignmentAndNoWrap)
{
    TextStyle style = baseStyle();
    // With wrapping off the sentence overflows its box, so alignment decides on which side the
    // excess lies.
    style.wordWrap = false;
    const QString sentence = QStringLiteral("a long sentence that is much wider than the narrow box");
    const double width = 120;
    for (tovel::TextAlign align : {tovel::TextAlign::left, tovel::TextAlign::center, tovel::TextAlign::right}) {
        style.align = align;
        const QList<TextGlyphRun> runs = layout(sentence, style, width);
        // The sentence has eleven words, and the check also guards first() and last() below.
        ASSERT_EQ(runs.size(), 11);
        for (const TextGlyphRun &r : runs)
            EXPECT_EQ(r.lineIndex, 0);
        const double left = runs.first().cellRect.left();
        const double right = runs.last().cellRect.right();
        if (align == tovel::TextAlign::left)
            EXPECT_NEAR(left, 0, 1e-6);
        // A centred line overflows equally on both sides. If left is -400, right is 520 in a box
        // of 120, so the two add up to the width again.
        if (align == tovel::TextAlign::center) {
            EXPECT_LT(left, 0);
            EXPECT_NEAR(left + right, width, 1.0) << "centred on the box";
        }
        // The end of the line stays on the right edge and the whole excess goes out on the left.
        if (align == tovel::TextAlign::right) {
            EXPECT_NEAR(right, width, 1.0);
            EXPECT_LT(left, 0);
        }
    }
    // Line feeds still break without wrapping.
    EXPECT_EQ(lineIndices(layout(QStringLiteral("a b\nc"), style, 10)), (QList<int>{0, 0, 1}));
}

TEST(StyledTextLayoutTest, WrapAtAWidthBelowOneGivesAWordPerLine)
{
    // A box narrower than one pixel still leaves words whole: breaks fall only between them, and a
    // word too wide for the box gets a line to itself.
    const QList<TextGlyphRun> runs = layout(QStringLiteral("alpha beta gamma"), baseStyle(), 0.25);
    EXPECT_EQ(lineIndices(runs), (QList<int>{0, 1, 2}));
    EXPECT_EQ(wordIndices(runs), (QList<int>{0, 1, 2}));
    // Wide enough: one line.
    EXPECT_EQ(lineIndices(layout(QStringLiteral("alpha beta gamma"), baseStyle(), 2000)), (QList<int>{0, 0, 0}));
}

TEST(StyledTextLayoutTest, RunGeometry)
{
    const TextStyle style = baseStyle();
    const QFont font = tovel::textStyleFonts(style, 1.0).font;
    const QFontMetricsF metrics(font);
    const QList<TextGlyphRun> runs = layout(QStringLiteral("Hello world"), style);
    ASSERT_EQ(runs.size(), 2);
    for (const TextGlyphRun &r : runs) {
        // Winding fill keeps overlapping contours of a glyph solid, where the odd-even rule would
        // punch holes into the overlap.
        EXPECT_EQ(r.path.fillRule(), Qt::WindingFill);
        EXPECT_EQ(r.inkRect, r.path.boundingRect());
        EXPECT_FALSE(r.inkRect.isEmpty());
        // The cell is measured from the font, with its ascent above the baseline and its full
        // height, so it does not change with the letters. The ink rectangle follows the drawn
        // outline instead.
        EXPECT_NEAR(r.cellRect.top(), r.baseline - metrics.ascent(), 1e-6);
        EXPECT_NEAR(r.cellRect.height(), metrics.height(), 1e-6);
        // The ink lies in its cell, give or take side bearings.
        EXPECT_TRUE(r.cellRect.adjusted(-4, -4, 4, 4).contains(r.inkRect));
    }
    EXPECT_LT(runs[0].cellRect.right(), runs[1].cellRect.left()) << "the space lies between the cells";
    // Half a pixel is allowed between the width of the laid out word and the advance reported by
    // the metrics.
    EXPECT_NEAR(runs[0].cellRect.width(), metrics.horizontalAdvance(QStringLiteral("Hello")), 0.5);
}

TEST(StyledTextLayoutTest, PerCharacterRunsSkipSpacesAndKeepTheirWord)
{
    const QList<TextGlyphRun> runs = layout(QStringLiteral("ab  c"), baseStyle(), 600, 400, -1, true);
    // Two spaces separate the words, yet only three runs come out: a and b share word 0 and c is
    // word 1. Blanks get no run even when each character has its own.
    EXPECT_EQ(wordIndices(runs), (QList<int>{0, 0, 1}));
    // Adjacent characters' cells touch.
    EXPECT_NEAR(runs[0].cellRect.right(), runs[1].cellRect.left(), 1e-6);
}

// Characters outside the basic plane, combining marks and emoji sequences are one character unit
// each: never cut into UTF-16 halves or pieces.
TEST(StyledTextLayoutTest, PerCharacterCutsAtGraphemeClusters)
{
    // Four UTF-16 units make three runs, because the combining accent stays with its e.
    EXPECT_EQ(layout(QStringLiteral("ae\u0301i"), baseStyle(), 600, 400, -1, true).size(), 3);

    // The build supplies the font's path through the macro. Qt returns -1 when a font cannot be
    // loaded, and the test stops there, since the widths checked below depend on this font.
    const int id = QFontDatabase::addApplicationFont(QStringLiteral(TOVEL_TEST_EMOJI_FONT));
    ASSERT_GE(id, 0);
    TextStyle style = baseStyle();
    // The family name is read from the font just loaded, which keeps it from having to be repeated
    // here.
    style.fontFamily = QFontDatabase::applicationFontFamilies(id).value(0);
    // Family (a joined sequence of three surrogate pairs), keycap zero, grinning face.
    const QString text = QString::fromUcs4(U"\U0001F468\u200D\U0001F469\u200D\U0001F466\U0001F600 0\u20E3");
    const QList<TextGlyphRun> runs = layout(text, style, 2000, 400, -1, true);
    // The family and the grinning face stand side by side as two characters of word 0; the keycap
    // after the space is word 1.
    EXPECT_EQ(wordIndices(runs), (QList<int>{0, 0, 1}));
    // The grinning face serves as the measure for the others. Reading it with value() gives an
    // empty run if the list is too short, so the width check fails instead of the index going out
    // of range.
    const double cell = runs.value(1).cellRect.width();
    EXPECT_GT(cell, 0);
    // Each square glyph is drawn whole in its own run.
    for (const TextGlyphRun &r : runs)
        EXPECT_GT(r.inkRect.width(), cell * 0.9);
    // Application fonts belong to the whole process, so this one is taken out again before other
    // tests pick fonts.
    QFontDatabase::removeApplicationFont(id);
}

// Each case states which of five words are accented for a rule, its step n, its phase and the
// current karaoke word. A rule other than karaoke has to disregard that word, which the first case
// checks by passing 1.
TEST(StyledTextLayoutTest, AccentRules)
{
    using tovel::TextAccentRule;
    struct Case {
        QString name;
        TextAccentRule rule;
        int n;
        int phase;
        int karaoke;
        QList<bool> expected;
    };
    // Words of lengths 2, 2, 1, 4, 1.
    const QString text = QStringLiteral("aa bb c dddd e");
    // A word is marked when its index is at least the phase and lies a multiple of n beyond it: n
    // 3 from phase 1 marks 1 and 4. An n of zero or less counts as 1, so phase 2 then marks 2, 3
    // and 4. A phase of 9 is past all five words and marks none.
    const Case cases[] = {
        {QStringLiteral("none ignores karaoke"), TextAccentRule::none, 2, 0, 1, {false, false, false, false, false}},
        {QStringLiteral("first"), TextAccentRule::firstWord, 2, 0, -1, {true, false, false, false, false}},
        {QStringLiteral("last"), TextAccentRule::lastWord, 2, 0, -1, {false, false, false, false, true}},
        {QStringLiteral("every other from 0"), TextAccentRule::everyOther, 2, 0, -1, {true, false, true, false, true}},
        {QStringLiteral("every other from 1"), TextAccentRule::everyOther, 2, 1, -1, {false, true, false, true, false}},
        {QStringLiteral("every 3rd from 1"), TextAccentRule::everyNth, 3, 1, -1, {false, true, false, false, true}},
        {QStringLiteral("n 0 marks all from phase"), TextAccentRule::everyNth, 0, 2, -1, {false, false, true, true, true}},
        {QStringLiteral("n negative"), TextAccentRule::everyNth, -3, 0, -1, {true, true, true, true, true}},
        {QStringLiteral("phase beyond the words"), TextAccentRule::everyNth, 2, 9, -1, {false, false, false, false, false}},
        {QStringLiteral("longest"), TextAccentRule::longestWord, 2, 0, -1, {false, false, false, true, false}},
        {QStringLiteral("karaoke word"), TextAccentRule::karaoke, 2, 0, 2, {false, false, true, false, false}},
        {QStringLiteral("karaoke none"), TextAccentRule::karaoke, 2, 0, -1, {false, false, false, false, false}},
        // Indices 1 hash below 0x5555 among the first five.
        {QStringLiteral("random stable"), TextAccentRule::randomStable, 2, 0, -1, {false, true, false, false, false}},
    };
    for (const Case &c : cases) {
        TextStyle style = baseStyle();
        style.accent.rule = c.rule;
        style.accent.n = c.n;
        style.accent.phase = c.phase;
        // The box is 2000 wide to hold the five words on one line.
        EXPECT_EQ(accents(layout(text, style, 2000, 400, c.karaoke)), c.expected) << c.name.toStdString();
    }
    TextStyle longest = baseStyle();
    longest.accent.rule = TextAccentRule::longestWord;
    // ab and cd are equally long, and the earlier one wins, so a tie still leaves a single
    // accented word.
    EXPECT_EQ(accents(layout(QStringLiteral("ab cd e"), longest)), (QList<bool>{true, false, false}));
}

TEST(StyledTextLayoutTest, AccentSize)
{
    TextStyle style = baseStyle();
    style.accent.rule = tovel::TextAccentRule::firstWord;
    // The second value is a different double from 1.0 but counts as equal, so rounding noise in a
    // stored scale does not produce a separate accent font.
    for (double same : {1.0, 1.0 + 1e-14}) {
        style.accent.sizeScale = same;
        const tovel::TextFonts fonts = tovel::textStyleFonts(style, 1.0);
        EXPECT_EQ(fonts.accentFont, fonts.font);
        const QList<TextGlyphRun> runs = layout(QStringLiteral("a\nb"), style);
        EXPECT_NEAR(runs[1].baseline - runs[0].baseline, 1.2 * lineSpacing(style), 1e-6);
    }
    style.accent.sizeScale = 1.5;
    // 40 pixels at scale 0.5 give 20 for the plain font, and the accent's 1.5 on top gives 30.
    // Both factors enter the accent font.
    const tovel::TextFonts fonts = tovel::textStyleFonts(style, 0.5);
    EXPECT_EQ(fonts.font.pixelSize(), 20);
    EXPECT_EQ(fonts.accentFont.pixelSize(), 30);
    // The same scale of 0.5 is passed here, so the runs are laid out with the 20 and 30 pixel
    // fonts checked above.
    const QList<TextGlyphRun> runs = layout(QStringLiteral("big small"), style, 2000, 400, -1, false, 0.5);
    ASSERT_EQ(runs.size(), 2);
    // The fonts stand in a ratio of 1.5; asking for 1.4 leaves room for rounding in the metrics.
    EXPECT_GT(runs[0].cellRect.height(), runs[1].cellRect.height() * 1.4);
    EXPECT_DOUBLE_EQ(runs[0].baseline, runs[1].baseline) << "one line, one baseline";
    // No accent rule: no enlarged font even with a size scale.
    style.accent.rule = tovel::TextAccentRule::none;
    // A size scale has an effect only together with an accent rule.
    EXPECT_EQ(tovel::textStyleFonts(style, 1.0).accentFont, tovel::textStyleFonts(style, 1.0).font);
}

TEST(StyledTextLayoutTest, FontsAtAScale)
{
    TextStyle style = baseStyle();
    style.pixelSize = 45;
    style.letterSpacing = 3;
    const tovel::TextFonts fonts = tovel::textStyleFonts(style, 0.5);
    EXPECT_EQ(fonts.font.pixelSize(), 23) << "22.5 rounds away from zero";
    EXPECT_EQ(fonts.font.letterSpacingType(), QFont::AbsoluteSpacing);
    // Letter spacing follows the scale too, but is kept as a fraction: 3 at 0.5 gives 1.5, whereas
    // the pixel size is rounded to a whole number.
    EXPECT_DOUBLE_EQ(fonts.font.letterSpacing(), 1.5);
    // Letter spacing widens the text.
    TextStyle plain = baseStyle();
    TextStyle spaced = baseStyle();
    // Ten pixels for each of six letters widen the word by 60, clear of the 50 asked for below.
    spaced.letterSpacing = 10;
    EXPECT_GT(layout(QStringLiteral("abcdef"), spaced)[0].cellRect.width(),
              layout(QStringLiteral("abcdef"), plain)[0].cellRect.width() + 50);
}

TEST(StyledTextLayoutTest, GroupingAndTranslation)
{
    TextStyle style = baseStyle();
    const QList<TextGlyphRun> runs = layout(QStringLiteral("a b\nc d"), style);
    // Four words of one letter each on two lines: this is why grouping by word and by character
    // both give four groups, and by line two.
    ASSERT_EQ(lineIndices(runs), (QList<int>{0, 0, 1, 1}));
    EXPECT_EQ(tovel::groupTextUnits(runs, tovel::TextAnimUnit::line).size(), 2);
    EXPECT_EQ(tovel::groupTextUnits(runs, tovel::TextAnimUnit::word).size(), 4);
    EXPECT_EQ(tovel::groupTextUnits(runs, tovel::TextAnimUnit::character).size(), 4);
    EXPECT_TRUE(tovel::groupTextUnits({}, tovel::TextAnimUnit::line).isEmpty());

    // The move returns a new list and leaves runs as it was, which lets the loop compare the two.
    // The path, both rectangles and the baseline have to shift together, or the drawing would part
    // from its boxes; the baseline takes the vertical part only.
    const QList<TextGlyphRun> moved = tovel::translateTextLayout(runs, 10, -5);
    for (int i = 0; i < runs.size(); ++i) {
        EXPECT_EQ(moved[i].inkRect, runs[i].inkRect.translated(10, -5));
        EXPECT_EQ(moved[i].cellRect, runs[i].cellRect.translated(10, -5));
        EXPECT_EQ(moved[i].path.boundingRect(), runs[i].path.boundingRect().translated(10, -5));
        EXPECT_DOUBLE_EQ(moved[i].baseline, runs[i].baseline - 5);
        EXPECT_EQ(moved[i].wordIndex, runs[i].wordIndex);
    }
}

TEST(StyledTextLayoutTest, OutlinesAndBounds)
{
    TextStyle style = baseStyle();
    const QList<TextGlyphRun> runs = layout(QStringLiteral("Wide text"), style);
    const QPainterPath &path = runs[0].path;
    // An outline width of zero or less hands the path back unchanged.
    EXPECT_EQ(tovel::outlinedTextPath(path, 0, 2), path);
    EXPECT_EQ(tovel::outlinedTextPath(path, -1, 2), path);
    // The width of 3 is multiplied by the scale of 2 and counts on each side of the glyph, so the
    // edges move out by 6, not by half of it.
    const QRectF grown = tovel::outlinedTextPath(path, 3, 2).boundingRect();
    const QRectF ink = path.boundingRect();
    EXPECT_NEAR(ink.left() - grown.left(), 6, 0.5);
    EXPECT_NEAR(grown.bottom() - ink.bottom(), 6, 0.5);

    // Without runs the bounds are a null rectangle, even with a style that could draw something.
    EXPECT_TRUE(tovel::styledTextBounds({}, style, 1).isNull());
    QRectF inkUnion;
    for (const TextGlyphRun &r : runs)
        inkUnion |= r.inkRect;
    // The base style has no outline or boxes, so the bounds are just the ink of the runs joined
    // together.
    EXPECT_EQ(tovel::styledTextBounds(runs, style, 1), inkUnion);

    style.wordHighlight.enabled = true;
    style.wordHighlight.padding = 5;
    // The padding of 5 at scale 2 puts a box 10 larger on every side around each cell. The ink is
    // still joined in, as glyphs may reach beyond their cells.
    const QRectF withBoxes = tovel::styledTextBounds(runs, style, 2);
    QRectF cells;
    for (const TextGlyphRun &r : runs)
        cells |= r.cellRect.adjusted(-10, -10, 10, 10);
    EXPECT_EQ(withBoxes, cells | inkUnion);

    // The accent's own outline and box apply to accent runs only.
    TextStyle accentStyle = baseStyle();
    accentStyle.accent.rule = tovel::TextAccentRule::firstWord;
    accentStyle.accent.outlineEnabled = true;
    accentStyle.accent.outlineWidth = 8;
    const QList<TextGlyphRun> accented = layout(QStringLiteral("Wide text"), accentStyle);
    const QRectF accentBounds = tovel::styledTextBounds(accented, accentStyle, 1);
    // Only the accented first word grows, by 8 on the left. The right edge stays at the plain
    // second word's ink, which the next check confirms.
    EXPECT_NEAR(accented[0].inkRect.left() - accentBounds.left(), 8, 0.5);
    EXPECT_NEAR(accentBounds.right(), accented[1].inkRect.right(), 1e-6);
}

// The margin is one number for the whole style, worked out without any text. Each case starts from
// a default style and changes only what it names, so the expected values also depend on the
// defaults in TextStyle.
TEST(StyledTextLayoutTest, Margin)
{
    struct Case {
        QString name;
        std::function<void(TextStyle &)> change;
        double expected;
    };
    // Where parts compete the larger counts, not the sum: outlines of 3 and 5 give 5, and blur in
    // both animations gives the same 24 as blur in one. Offsets count by their size, so -9 widens
    // the margin like 9 would. Accent settings without a rule add nothing, nor does an accent that
    // shrinks its word.
    const Case cases[] = {
        {QStringLiteral("default"), [](TextStyle &) {}, 0},
        {QStringLiteral("shadow only"), [](TextStyle &s) { s.shadowEnabled = true; }, 20},
        {QStringLiteral("shadow offsets"), [](TextStyle &s) { s.shadowEnabled = true; s.shadowOffsetX = -9; s.shadowBlur = 1; }, 11},
        {QStringLiteral("outline"), [](TextStyle &s) { s.outlineWidth = 3; }, 3},
        {QStringLiteral("accent outline wider"),
         [](TextStyle &s) { s.outlineWidth = 3; s.accent.rule = tovel::TextAccentRule::lastWord; s.accent.outlineEnabled = true; s.accent.outlineWidth = 5; }, 5},
        {QStringLiteral("accent outline without rule"),
         [](TextStyle &s) { s.accent.outlineEnabled = true; s.accent.outlineWidth = 5; }, 0},
        {QStringLiteral("glow"), [](TextStyle &s) { s.glowEnabled = true; }, 36},
        {QStringLiteral("box"), [](TextStyle &s) { s.boxEnabled = true; s.boxRadius = 2; }, 10},
        {QStringLiteral("word box vs accent box"),
         [](TextStyle &s) { s.wordHighlight.enabled = true; s.accent.rule = tovel::TextAccentRule::firstWord; s.accent.highlight.enabled = true; s.accent.highlight.padding = 20; }, 24},
        {QStringLiteral("underline"), [](TextStyle &s) { s.underlineEnabled = true; }, 10},
        {QStringLiteral("accent size"), [](TextStyle &s) { s.accent.rule = tovel::TextAccentRule::firstWord; s.accent.sizeScale = 1.5; }, 32},
        {QStringLiteral("accent shrink"), [](TextStyle &s) { s.accent.rule = tovel::TextAccentRule::firstWord; s.accent.sizeScale = 0.5; }, 0},
        {QStringLiteral("blur out"), [](TextStyle &s) { s.animOut.kind = tovel::TextAnimKind::blur; }, 24},
        {QStringLiteral("blur both"), [](TextStyle &s) { s.animIn.kind = tovel::TextAnimKind::blur; s.animOut.kind = tovel::TextAnimKind::blur; }, 24},
    };
    for (const Case &c : cases) {
        // A plain TextStyle is used here and not baseStyle, whose pixel size and font would take
        // the place of the defaults the cases count on.
        TextStyle style;
        c.change(style);
        EXPECT_DOUBLE_EQ(tovel::textStyleMargin(style), c.expected) << c.name.toStdString();
    }
}

// The randomStable accent picks words by this hash, so another mixing function would accent
// different words in the same text. The fixed values make such a change show up.
TEST(StableUnitHashTest, KnownValues)
{
    // Values of the mixing function computed independently.
    EXPECT_EQ(tovel::stableUnitHash(0), 31161);
    // 528 lies below 0x5555, which is 21845, so word 1 is accented in the random case above. Index
    // 0 hashes to 31161 and is left plain.
    EXPECT_EQ(tovel::stableUnitHash(1), 528);
    EXPECT_EQ(tovel::stableUnitHash(2), 35732);
    EXPECT_EQ(tovel::stableUnitHash(3), 37501);
    // A negative index is accepted and has a fixed value as well.
    EXPECT_EQ(tovel::stableUnitHash(-1), 6403);
    EXPECT_EQ(tovel::stableUnitHash(1000), 52654);
}

} // namespace
