/*
 * Draws styled text through the renderer and reads the resulting pixels back, so that layers,
 * sprites, caches, blur passes and thread use are checked against positions taken from the layout.
 * The fixture writes a one-face font pack, loads it into the process-wide font catalogue and
 * supplies a style with simple geometry; a test changes a few style fields, lays the same text out
 * again to learn where the ink falls, and samples the picture there. Reloading the catalogue also
 * empties the picture caches, so tests that count cache entries or compare threads depend on a
 * reload having come first. Cache hits are told from redraws by QImage::cacheKey(), while equality
 * of images compares their pixels. The later tests leave the probe font for system faces, colour
 * emoji and the built-in presets, and some of them also write PNG files to the test output
 * directory.
 */
#include "graphics/styledtextrenderer.h"

#include "graphics/fontcatalog.h"
#include "graphics/styledtextlayout.h"
#include "model/textstylepresets.h"

#include "support/qtprinters.h"
#include "support/tempdirtest.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QPainter>
#include <QRandomGenerator>

#include <atomic>
#include <thread>
#include <memory>
#include <vector>

// Qt is not built with ThreadSanitizer here, so the synchronisation inside its libraries is
// invisible to it: the reference counts of shared pictures and the hand-over to the thread pool on
// which QPainter blends large images in parallel then show up as races. Reports with a frame in Qt's
// own libraries are left out; races in this project's code, which runs instrumented, still show.
extern "C" const char *__tsan_default_suppressions()
{
    // The sanitizer runtime looks this function up by its exact C name and reads one suppression
    // per line, so each entry needs its closing newline. In a build without the sanitizer nothing
    // calls it.
    return "race:libQt6Core.so.6\n"
           "race:libQt6Gui.so.6\n";
}

namespace {

using tovel::TextStyle;

// One square glyph per character of the probe font: its ink fills its whole cell (advance one em,
// ascent 0.8 em, descent 0.2 em), so that every layer's pixels can be found exactly.
const QString kSquare = QString::fromUcs4(U"\U0001F600");

// Builds one entry of a pack's face list. The file may be a full path here, since writePack
// replaces it with the bare file name once the font has been copied.
QJsonObject face(const QString &file, int weight = 400, bool italic = false)
{
    return {{QStringLiteral("file"), file}, {QStringLiteral("weight"), weight}, {QStringLiteral("italic"), italic}};
}

// The face files are copied into the pack: a pack names only files inside it.
void writePack(const QString &dir, const QString &family, const QJsonArray &faces)
{
    // Neither QFile::copy nor QFile::open creates missing folders, so the pack's folder has to
    // exist before both.
    QDir().mkpath(dir);
    QJsonArray packed;
    for (const QJsonValue &value : faces) {
        QJsonObject face = value.toObject();
        const QFileInfo source(face.value(QStringLiteral("file")).toString());
        // A failed ASSERT returns from writePack only, and the caller goes on. QFile::copy does
        // not overwrite, so a second pack written to the same folder with the same font file fails
        // here, as do two faces that share a file name.
        ASSERT_TRUE(QFile::copy(source.filePath(), QDir(dir).filePath(source.fileName())))
            << source.filePath().toStdString();
        // Insert replaces the value already stored under the key, so weight and italic stay as
        // they were given and only the path is cut down to the name inside the pack.
        face.insert(QStringLiteral("file"), source.fileName());
        packed.append(face);
    }
    // The file is closed when f goes out of scope at the end of this function, so the description
    // is complete on disk before a caller reloads the catalogue.
    QFile f(QDir(dir).filePath(QStringLiteral("family.json")));
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(QJsonDocument(QJsonObject{{QStringLiteral("family"), family}, {QStringLiteral("faces"), packed}}).toJson());
}

// Fixture that gives a test the probe font, fresh caches and helpers for locating and comparing
// pixels. The helpers are static and keep no state; what tests share is the catalogue and the
// caches behind the renderer.
class StyledTextRendererTest : public tovel::test::TempDirTest {
protected:
    void SetUp() override
    {
        // The order matters: the base class is set up before its temporary paths are used, and the
        // pack is on disk before the reload that looks for it.
        TempDirTest::SetUp();
        writePack(tempPath(QStringLiteral("fonts/probe")), QStringLiteral("Probe"),
                  {face(QStringLiteral(TOVEL_TEST_EMOJI_FONT))});
        // A reload also starts both picture caches afresh.
        FontCatalog::reload({tempPath(QStringLiteral("fonts"))});
    }
    // The catalogue is reached through static calls and outlives the test object. Reloading from a
    // folder that is not created here keeps the probe face and the cached pictures from leaking
    // into the next test.
    void TearDown() override { FontCatalog::reload({tempPath(QStringLiteral("none"))}); }

    // At 100 pixels per em and scale 1 a probe square is 100 pixels wide, reaching 80 above the
    // baseline and 20 below it. Pure green is told apart easily from the red, blue and yellow
    // layers that tests add. Fields not set here keep the defaults of TextStyle.
    static TextStyle probeStyle()
    {
        TextStyle style;
        style.fontFamily = QStringLiteral("Probe");
        style.pixelSize = 100;
        style.color = QColor(0, 255, 0);
        return style;
    }

    static tovel::Clip clipWith(const TextStyle &style)
    {
        tovel::Clip clip;
        clip.type = tovel::ClipType::Text;
        clip.textStyle = style;
        return clip;
    }

    // The runs of `text` as the renderer lays them out, in image coordinates.
    static QList<tovel::TextGlyphRun> runsInImage(const QString &text, const TextStyle &style, const QRectF &rect,
                                                  double scale = 1.0)
    {
        // Only the size of rect enters, not its position. The result is moved by the margin the
        // renderer puts around the box, rounded up, plus 2: a style margin of 23 at scale 0.5
        // gives 11.5, then 12, then 14. The style must be the one that is rendered, because the
        // margin depends on it. Where the ink overflows its box the picture grows further and
        // these coordinates need one more shift.
        const tovel::TextFonts fonts = tovel::textStyleFonts(style, scale);
        const int m = static_cast<int>(std::ceil(tovel::textStyleMargin(style) * scale)) + 2;
        return tovel::translateTextLayout(
            tovel::layoutStyledText(text, style, fonts.font, fonts.accentFont, rect.width(), rect.height(), -1, false),
            m, m);
    }

    static QColor at(const QImage &image, const QPointF &p)
    {
        // Floor selects the pixel whose square holds the point, so (12.9, 7.2) reads pixel (12,
        // 7). For the premultiplied pictures drawn here, QImage::pixel returns the stored values,
        // so a half-transparent colour comes back with its channels already scaled by alpha.
        return QColor::fromRgba(image.pixel(static_cast<int>(std::floor(p.x())), static_cast<int>(std::floor(p.y()))));
    }

    static void expectColor(const QImage &image, const QPointF &p, const QColor &expected, const char *what)
    {
        // All four channels must match exactly, so a caller has to pick points clear of
        // antialiased edges and of blur.
        const QColor c = at(image, p);
        EXPECT_EQ(c.rgba(), expected.rgba()) << what << " at (" << p.x() << ", " << p.y() << "): got "
                                             << c.name(QColor::HexArgb).toStdString() << ", expected "
                                             << expected.name(QColor::HexArgb).toStdString();
    }

    static void expectTransparent(const QImage &image, const QPointF &p, const char *what)
    {
        // Alpha has to be exactly 0. Even the faintest soft edge at the point fails the check.
        EXPECT_EQ(qAlpha(image.pixel(static_cast<int>(std::floor(p.x())), static_cast<int>(std::floor(p.y())))), 0)
            << what << " at (" << p.x() << ", " << p.y() << ")";
    }

    // With the origin at (0, 0) a picture's rect starts at minus its margin, as long as the ink
    // stays inside the box.
    const QRectF m_rect{0, 0, 600, 300};
};

// Checks the ways of getting no picture: a box less than one pixel wide or high, empty or blank
// text, and a request for sprites of the whole block. The second half settles which text a clip
// supplies.
TEST_F(StyledTextRendererTest, NothingToDraw)
{
    const tovel::Clip clip = clipWith(probeStyle());
    // One box is too narrow and the other too low, with 100 on the opposite side, so either side
    // alone is enough to give nothing.
    for (const QRectF &rect : {QRectF(0, 0, 0.5, 100), QRectF(0, 0, 100, 0.9)}) {
        const tovel::StyledTextImage image = tovel::renderStyledText(clip, kSquare, rect, 1.0, -1);
        EXPECT_TRUE(image.image.isNull());
        EXPECT_TRUE(image.rect.isNull());
        EXPECT_TRUE(tovel::renderStyledTextUnits(clip, kSquare, rect, 1.0, tovel::TextAnimUnit::word, -1).isEmpty());
    }
    for (const QString &text : {QString(), QStringLiteral("   ")}) {
        EXPECT_TRUE(tovel::renderStyledText(clip, text, m_rect, 1.0, -1).image.isNull());
        EXPECT_TRUE(tovel::renderStyledTextUnits(clip, text, m_rect, 1.0, tovel::TextAnimUnit::word, -1).isEmpty());
    }
    // The text here can be drawn, so it is the block unit itself that yields no sprites.
    EXPECT_TRUE(tovel::renderStyledTextUnits(clip, kSquare, m_rect, 1.0, tovel::TextAnimUnit::block, -1).isEmpty());

    // This copy starts with neither a name nor text content, hence the null picture; the two are
    // then filled in one after the other.
    tovel::Clip named = clip;
    EXPECT_TRUE(tovel::renderClipText(named, m_rect, 1.0, -1).image.isNull());
    named.name = kSquare;
    EXPECT_FALSE(tovel::renderClipText(named, m_rect, 1.0, -1).image.isNull()) << "the name stands in for the text";
    named.textContent = kSquare + QLatin1Char(' ') + kSquare;
    // The content holds two squares and the name one, so unequal pixels show that the name was not
    // used. The comparison further down then pins the picture to the content exactly.
    EXPECT_NE(tovel::renderClipText(named, m_rect, 1.0, -1).image, tovel::renderStyledText(named, kSquare, m_rect, 1.0, -1).image)
        << "the content wins over the name";
    EXPECT_EQ(tovel::renderClipText(named, m_rect, 1.0, -1).image,
              tovel::renderStyledText(named, named.textContent, m_rect, 1.0, -1).image);
}

// The margin scales while the box does not. At scale 1 it is 23 + 2 = 25 and the picture 650 x
// 350; at 0.5 it is 12 + 2 = 14, giving 628 x 328; at 1.5 it is 35 + 2 = 37, giving 674 x 374.
TEST_F(StyledTextRendererTest, PictureSizeAndMargin)
{
    TextStyle style = probeStyle();
    style.outlineWidth = 3;
    style.shadowEnabled = true; // offset (0, 4), blur 8: margin 3 + 4 + 16 = 23
    // The fractional x has to survive in the returned rect, while the picture itself still
    // measures whole pixels.
    const QRectF rect(100.25, 50, 600, 300);
    for (double scale : {1.0, 0.5, 1.5}) {
        const tovel::StyledTextImage image = tovel::renderStyledText(clipWith(style), kSquare, rect, scale, -1);
        const int m = static_cast<int>(std::ceil(23 * scale)) + 2;
        EXPECT_EQ(image.rect, QRectF(rect.x() - m, rect.y() - m, std::round(600 + 2 * m), 300 + 2 * m)) << scale;
        EXPECT_EQ(image.image.size(), image.rect.size().toSize());
        EXPECT_EQ(image.image.format(), QImage::Format_ARGB32_Premultiplied);
    }
}

// Samples the middle of each band going outwards from the ink: the outline takes the first 6
// pixels, the box padding the next 10. So 3 pixels out is outline, 6 + 5 = 11 is box, and 6 + 10 +
// 2 = 18 is already outside.
TEST_F(StyledTextRendererTest, LayersFillOutlineAndBox)
{
    TextStyle style = probeStyle();
    style.outlineWidth = 6;
    style.outlineColor = QColor(255, 0, 0);
    style.boxEnabled = true;
    style.boxColor = QColor(0, 0, 255);
    style.boxPadding = 10;
    const tovel::StyledTextImage out = tovel::renderStyledText(clipWith(style), kSquare, m_rect, 1.0, -1);
    // The ink rectangle is that of the bare glyph without its outline, so the offsets below are
    // counted from the edge of the fill.
    const QRectF ink = runsInImage(kSquare, style, m_rect).first().inkRect;
    // If another font were used the square would have a different size and the sample points would
    // mean nothing, so the test stops here.
    ASSERT_NEAR(ink.width(), 100, 1) << "the probe square is one em";
    const double midY = ink.center().y();

    expectColor(out.image, ink.center(), QColor(0, 255, 0), "fill");
    expectColor(out.image, {ink.left() - 3, midY}, QColor(255, 0, 0), "outline");
    expectColor(out.image, {ink.right() + 3, midY}, QColor(255, 0, 0), "outline");
    expectColor(out.image, {ink.left() - 6 - 5, midY}, QColor(0, 0, 255), "box padding");
    expectColor(out.image, {ink.center().x(), ink.bottom() + 6 + 5}, QColor(0, 0, 255), "box padding");
    expectTransparent(out.image, {ink.left() - 6 - 10 - 2, midY}, "outside the box");
    // The box hugs the outlined glyphs, not the text rectangle.
    expectTransparent(out.image, {out.image.width() / 2.0, 4}, "text rectangle's top");
}

// With the blur rounded away the shadow is an exact copy of the glyph moved by (30, 20). That
// leaves a strip 30 wide on the right and 20 high below, sampled at the halfway points 15 and 10,
// and nothing from 32 pixels on.
TEST_F(StyledTextRendererTest, ShadowOffsetAndOpacity)
{
    TextStyle style = probeStyle();
    style.color = Qt::white;
    style.shadowEnabled = true;
    style.shadowBlur = 0.2; // below half a pixel: a sharp shadow
    style.shadowOffsetX = 30;
    style.shadowOffsetY = 20;
    style.shadowColor = QColor(255, 0, 255);
    const QRectF ink = runsInImage(kSquare, style, m_rect).first().inkRect;

    // An opacity of 1.5 must give the same colours as 1.0, so values above 1 are limited to full
    // strength.
    for (double opacity : {1.0, 1.5}) {
        style.shadowOpacity = opacity;
        const QImage image = tovel::renderStyledText(clipWith(style), kSquare, m_rect, 1.0, -1).image;
        expectColor(image, {ink.right() + 15, ink.center().y()}, QColor(255, 0, 255), "shadow right of the glyph");
        expectColor(image, {ink.center().x(), ink.bottom() + 10}, QColor(255, 0, 255), "shadow below the glyph");
        expectColor(image, {ink.right() - 2, ink.bottom() - 2}, Qt::white, "the glyph covers its shadow");
        expectTransparent(image, {ink.right() + 32, ink.center().y()}, "beyond the offset");
        expectTransparent(image, {ink.left() + 10, ink.top() + 10 - 15}, "above the glyph");
    }
    style.shadowOpacity = 0.5;
    QImage image = tovel::renderStyledText(clipWith(style), kSquare, m_rect, 1.0, -1).image;
    // Half of 255 is 127.5, so 127 and 128 are both accepted, depending on how it is rounded.
    EXPECT_NEAR(qAlpha(image.pixel(int(ink.right() + 15), int(ink.center().y()))), 128, 1);
    style.shadowOpacity = 0;
    image = tovel::renderStyledText(clipWith(style), kSquare, m_rect, 1.0, -1).image;
    expectTransparent(image, {ink.right() + 15, ink.center().y()}, "no shadow at opacity 0");
}

// Follows a glow from the glyph outwards: strong at 3 pixels, weaker at 20 and gone at 31. A box
// blur of radius 10 spreads colour by 10 pixels per pass, and so by 30 after three passes.
TEST_F(StyledTextRendererTest, GlowAndBlurredShadow)
{
    TextStyle style = probeStyle();
    style.glowEnabled = true;
    style.glowRadius = 10;
    style.glowOpacity = 1;
    style.glowColor = QColor(255, 255, 0);
    const QRectF ink = runsInImage(kSquare, style, m_rect).first().inkRect;
    const QImage image = tovel::renderStyledText(clipWith(style), kSquare, m_rect, 1.0, -1).image;
    // Premultiplied: a yellow glow has red and green equal to its alpha.
    const QColor nearEdge = at(image, {ink.right() + 3, ink.center().y()});
    // The lower limit on alpha also gives the channel comparisons below something to measure; on
    // an empty pixel they would hold trivially.
    EXPECT_GT(nearEdge.alpha(), 60);
    EXPECT_NEAR(nearEdge.red(), nearEdge.alpha(), 1);
    EXPECT_NEAR(nearEdge.green(), nearEdge.alpha(), 1);
    EXPECT_EQ(nearEdge.blue(), 0);
    EXPECT_LT(at(image, {ink.right() + 20, ink.center().y()}).alpha(), nearEdge.alpha());
    expectTransparent(image, {ink.right() + 31, ink.center().y()}, "three passes of radius 10 reach 30 pixels");
    expectColor(image, ink.center(), QColor(0, 255, 0), "the glyph covers its glow");
}

// Places the bar by numbers: an offset of 5 and a width of 10 make it span 5 to 15 pixels below
// the baseline, with its middle at 10. The squares reach 20 below the baseline, so the bar crosses
// them, and a point only 2 below the baseline still shows the glyph.
TEST_F(StyledTextRendererTest, WordBoxesAndUnderline)
{
    TextStyle style = probeStyle();
    style.wordHighlight.enabled = true;
    style.wordHighlight.color = QColor(200, 0, 0);
    style.wordHighlight.padding = 8;
    style.wordHighlight.radius = 0;
    style.underlineEnabled = true;
    style.underlineColor = QColor(0, 0, 200);
    style.underlineOffset = 5;
    style.underlineWidth = 10;
    const QString text = kSquare + QLatin1Char(' ') + kSquare + QLatin1Char('\n') + kSquare;
    const QList<tovel::TextGlyphRun> runs = runsInImage(text, style, m_rect);
    // The line break makes runs 0 and 1 share the first line and puts run 2 alone on the second.
    // The indexes used below rely on that.
    ASSERT_EQ(runs.size(), 3);
    const QImage image = tovel::renderStyledText(clipWith(style), text, m_rect, 1.0, -1).image;
    // Word boxes are measured from the cell and not from the ink. With a padding of 8, a point 4
    // pixels to the left is inside the box and one 10 pixels to the left is outside.
    const QRectF cell = runs[0].cellRect;
    expectColor(image, {cell.left() - 4, cell.top() + 30}, QColor(200, 0, 0), "word box padding");
    expectTransparent(image, {cell.left() - 10, cell.top() + 30}, "outside the word box");
    // The bar runs from the first cell to the last of line 0, across the space.
    const double barY = runs[0].baseline + 5 + 5;
    expectColor(image, {(runs[0].cellRect.right() + runs[1].cellRect.left()) / 2, barY}, QColor(0, 0, 200), "bar in the gap");
    expectColor(image, {runs[1].cellRect.right() - 2, barY}, QColor(0, 0, 200), "bar over the glyph");
    expectColor(image, {runs[0].cellRect.center().x(), runs[0].baseline + 2}, QColor(0, 255, 0), "glyph above the bar");
    // Line 1 gets its own bar, no longer than its one cell.
    const double bar1Y = runs[2].baseline + 10;
    expectColor(image, {runs[2].cellRect.center().x(), bar1Y}, QColor(0, 0, 200), "second line's bar");
    // The distance of 12 also clears the 8 pixels of word box padding. The check says something
    // only when the second line ends well short of the first, since otherwise a bar as long as the
    // first line's would not show up here.
    if (runs[2].cellRect.right() + 12 < runs[1].cellRect.right())
        expectTransparent(image, {runs[2].cellRect.right() + 12, bar1Y}, "the second bar ends at its cell");
}

// The first-word rule makes run 0 the accent and leaves run 1 plain. Left of the accent's ink the
// outline takes 4 pixels and the box reaches on to 12, so the points at 2 and 8 hit one layer
// each.
TEST_F(StyledTextRendererTest, AccentColourOutlineAndBox)
{
    TextStyle style = probeStyle();
    style.accent.rule = tovel::TextAccentRule::firstWord;
    style.accent.colorEnabled = true;
    style.accent.color = QColor(255, 214, 64);
    style.accent.outlineEnabled = true;
    style.accent.outlineWidth = 4;
    style.accent.outlineColor = QColor(10, 20, 30);
    style.accent.highlight.enabled = true;
    style.accent.highlight.color = QColor(90, 0, 90);
    style.accent.highlight.padding = 12;
    style.accent.highlight.radius = 0;
    const QString text = kSquare + QLatin1Char(' ') + kSquare;
    const QList<tovel::TextGlyphRun> runs = runsInImage(text, style, m_rect);
    const QImage image = tovel::renderStyledText(clipWith(style), text, m_rect, 1.0, -1).image;
    expectColor(image, runs[0].inkRect.center(), QColor(255, 214, 64), "accent fill");
    expectColor(image, runs[1].inkRect.center(), QColor(0, 255, 0), "plain fill");
    expectColor(image, {runs[0].inkRect.left() - 2, runs[0].inkRect.center().y()}, QColor(10, 20, 30), "accent outline");
    expectColor(image, {runs[0].inkRect.left() - 8, runs[0].inkRect.center().y()}, QColor(90, 0, 90), "accent box");
    // The base style switches on neither an outline nor a word box, so any colour beside the
    // second word would have leaked over from the accent.
    expectTransparent(image, {runs[1].inkRect.right() + 2, runs[1].inkRect.center().y()}, "no outline on plain words");
}

// One box-blur pass computed the plain way: the mean of the 2r+1 clamped neighbours per channel.
QImage naivePass(const QImage &src, int r, bool horizontal)
{
    // The result goes to a separate picture, because writing in place would feed already averaged
    // pixels into the means that follow.
    QImage out(src.size(), src.format());
    for (int y = 0; y < src.height(); ++y) {
        for (int x = 0; x < src.width(); ++x) {
            // The sums have ample room: the largest radius used here is 30, and 61 samples of 255
            // come to 15555.
            quint32 sum[4] = {0, 0, 0, 0};
            for (int k = -r; k <= r; ++k) {
                // Outside the picture the border pixel is repeated. With r = 3 at x = 0, the
                // offsets -3 to 0 all read column 0, so it counts four times among the seven
                // samples.
                const int sx = horizontal ? std::clamp(x + k, 0, src.width() - 1) : x;
                const int sy = horizontal ? y : std::clamp(y + k, 0, src.height() - 1);
                // The pixel is read as one 32-bit value and split by shifts, so the loop need not
                // know which byte holds which channel; the four are treated alike.
                const quint32 p = reinterpret_cast<const quint32 *>(src.constScanLine(sy))[sx];
                for (int c = 0; c < 4; ++c)
                    sum[c] += (p >> (8 * c)) & 0xff;
            }
            quint32 v = 0;
            // Integer division rounds down, and the tested blur must do the same to match bit for
            // bit: with r = 1 the samples 255, 0 and 1 sum to 256 and give 85.
            for (int c = 0; c < 4; ++c)
                v |= (sum[c] / (2 * r + 1)) << (8 * c);
            reinterpret_cast<quint32 *>(out.scanLine(y))[x] = v;
        }
    }
    return out;
}

// Compares single passes with the plain version on noise, where a window that is off by one pixel
// changes the result almost anywhere.
TEST(BoxBlurTest, PassesMatchThePlainMean)
{
    // Unequal odd sides expose swapped width and height. At radius 30 the window of 61 pixels is
    // wider than both, so it runs past both ends at once.
    QImage image(37, 23, QImage::Format_ARGB32_Premultiplied);
    // The fixed seed gives the same picture on every run, so a failure can be repeated.
    QRandomGenerator random(7);
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            // Alpha is drawn first and limits the colour channels, because a premultiplied channel
            // may not exceed its alpha. An alpha of 0 leaves 0 as the only choice for the others.
            const int a = random.bounded(256);
            image.setPixel(x, y, qRgba(random.bounded(a + 1), random.bounded(a + 1), random.bounded(a + 1), a));
        }
    }
    for (int r : {1, 3, 30}) {
        // The target starts with undefined pixels and is used again for the vertical pass, so a
        // pass that skipped a pixel would leave something foreign behind.
        QImage target(image.size(), image.format());
        tovel::boxBlurHorizontal(image, target, r);
        EXPECT_EQ(target, naivePass(image, r, true)) << "horizontal r " << r;
        tovel::boxBlurVertical(image, target, r);
        EXPECT_EQ(target, naivePass(image, r, false)) << "vertical r " << r;
    }
}

TEST(BoxBlurTest, BlurredPathsAgainstAPlainReference)
{
    // Far from the edges, at an edge, partly outside, and filling the picture.
    const QList<QRectF> squares{QRectF(60, 50, 30, 30), QRectF(-5, 30, 20, 20), QRectF(130, -10, 40, 30),
                                QRectF(-10, -10, 200, 180)};
    // The shapes above are chosen against this size: the second pokes out on the left, the third
    // at the top and right, and the last passes all four borders.
    const QSize size(160, 140);
    for (const QRectF &rect : squares) {
        // The radii round to 1, 4 and 9, so the middle one tests the rounding as well.
        for (double radius : {1.0, 4.4, 9.0}) {
            QPainterPath square;
            // Despite the variable's name the shape is an ellipse. Its curved, antialiased rim
            // puts partly covered pixels into the blur, and even the largest one leaves some
            // corners of the picture bare.
            square.addEllipse(rect);
            const QImage blurred = tovel::renderBlurredPaths({square}, size, QColor(255, 0, 0), radius);

            QImage reference(size, QImage::Format_ARGB32_Premultiplied);
            // A new QImage has undefined contents, and the blur would spread any leftovers.
            reference.fill(Qt::transparent);
            {
                // The inner block ends the painter before the picture it draws on is read and
                // replaced.
                QPainter p(&reference);
                p.setRenderHint(QPainter::Antialiasing);
                p.fillPath(square, QBrush(QColor(255, 0, 0), Qt::SolidPattern));
            }
            const int r = static_cast<int>(std::round(radius));
            // Each round runs horizontally and then vertically. Because every pass rounds down,
            // another order could differ in the last bit, so it is part of what the comparison
            // fixes.
            for (int pass = 0; pass < 3; ++pass)
                reference = naivePass(naivePass(reference, r, true), r, false);
            EXPECT_EQ(blurred, reference) << "rect " << rect.x() << "," << rect.y() << " radius " << radius;
            EXPECT_EQ(blurred.format(), QImage::Format_ARGB32_Premultiplied);
        }
    }

    QPainterPath square;
    // The rectangle lies on whole pixels and has no soft edge: column 21 is fully covered and
    // column 19 not at all.
    square.addRect(20, 20, 30, 30);
    // A radius below one half draws the sharp fill.
    const QImage sharp = tovel::renderBlurredPaths({square}, QSize(80, 70), QColor(255, 0, 0), 0.4);
    EXPECT_EQ(qAlpha(sharp.pixel(21, 21)), 255);
    EXPECT_EQ(qAlpha(sharp.pixel(19, 21)), 0);
    EXPECT_TRUE(tovel::renderBlurredPaths({square}, QSize(0, 0), Qt::red, 3).isNull());
}

// Shows what makes two requests share a picture. Copies of a QImage that share their data report
// the same cacheKey, so equal keys mean a hit and different keys a new drawing, even where the
// pixels would look alike.
TEST_F(StyledTextRendererTest, CachedPictureFollowsThePosition)
{
    TextStyle style = probeStyle();
    const tovel::StyledTextImage first = tovel::renderStyledText(clipWith(style), kSquare, m_rect, 1.0, -1);
    // The scale 1.0004 becomes 1000 thousandths, just like 1.0. The position is not part of the
    // lookup either; it is applied to the returned rect afterwards.
    const tovel::StyledTextImage moved =
        tovel::renderStyledText(clipWith(style), kSquare, m_rect.translated(300, 40), 1.0004, -1);
    EXPECT_EQ(moved.image.cacheKey(), first.image.cacheKey()) << "scale to 1/1000 hits";
    EXPECT_EQ(moved.rect, first.rect.translated(300, 40));

    // Neither the preset id nor the animations enter, except a blur animation's margin.
    TextStyle other = style;
    other.packId = QStringLiteral("title");
    other.animIn.kind = tovel::TextAnimKind::fade;
    other.animOut.kind = tovel::TextAnimKind::slideUp;
    EXPECT_EQ(tovel::renderStyledText(clipWith(other), kSquare, m_rect, 1.0, -1).image.cacheKey(), first.image.cacheKey());
    other.animIn.kind = tovel::TextAnimKind::blur;
    const tovel::StyledTextImage blurred = tovel::renderStyledText(clipWith(other), kSquare, m_rect, 1.0, -1);
    EXPECT_NE(blurred.image.cacheKey(), first.image.cacheKey());
    // The blur animation adds 24 pixels of margin on either side, 48 in all. The picture therefore
    // has another size and cannot be shared.
    EXPECT_EQ(blurred.image.width(), first.image.width() + 48);

    // The karaoke word and the scale do.
    EXPECT_NE(tovel::renderStyledText(clipWith(style), kSquare, m_rect, 1.0, 0).image.cacheKey(), first.image.cacheKey());
    // The scale 1.002 becomes 1002 thousandths and so is a different request.
    EXPECT_NE(tovel::renderStyledText(clipWith(style), kSquare, m_rect, 1.002, -1).image.cacheKey(), first.image.cacheKey());
}

// Relies on the reload in SetUp for an empty cache, since the count must start at zero. Filling it
// to the limit keeps all entries, and the next new one discards them together instead of just the
// oldest.
TEST_F(StyledTextRendererTest, BlockCacheEmptiesAt256)
{
    const tovel::Clip clip = clipWith(probeStyle());
    const auto render = [&](int i) {
        // The appended number makes each text, and with it each request, distinct.
        return tovel::renderStyledText(clip, kSquare + QString::number(i), m_rect, 1.0, -1).image.cacheKey();
    };
    QList<qint64> keys;
    for (int i = 0; i < 256; ++i)
        keys << render(i);
    // Both lookups are hits and add nothing, so the cache still holds exactly 256 entries when the
    // next text arrives.
    EXPECT_EQ(render(0), keys[0]) << "256 entries fit";
    EXPECT_EQ(render(255), keys[255]);
    const qint64 newest = render(256); // empties the cache first
    // The picture that caused the emptying is itself stored afterwards, so asking for it again is
    // a hit.
    EXPECT_EQ(render(256), newest);
    // Drawing text 0 anew gives other image data and thus a new key, although the pixels are the
    // same.
    EXPECT_NE(render(0), keys[0]);
}

// The limit counts requests and not sprites. Texts 0 to 15 fit, and number 16 empties the cache
// before it is stored.
TEST_F(StyledTextRendererTest, SpriteCacheEmptiesAt16)
{
    const tovel::Clip clip = clipWith(probeStyle());
    const auto render = [&](int i) {
        // The square and its digits have no space between them, so they form one word and the
        // first sprite is the only one.
        return tovel::renderStyledTextUnits(clip, kSquare + QString::number(i), m_rect, 1.0, tovel::TextAnimUnit::word, -1)
            .first()
            .image.cacheKey();
    };
    QList<qint64> keys;
    for (int i = 0; i < 16; ++i)
        keys << render(i);
    EXPECT_EQ(render(0), keys[0]);
    render(16);
    EXPECT_NE(render(0), keys[0]);
}

// A title first drawn before its font pack was installed must not keep the fallback face.
TEST_F(StyledTextRendererTest, FontCatalogueReloadRefreshesBothCaches)
{
    TextStyle style = probeStyle();
    // No installed pack has this name yet, so the first drawing uses a fallback face.
    style.fontFamily = QStringLiteral("Late Pack");
    const tovel::Clip clip = clipWith(style);
    // The letter is what changes with the new face. As the second word it is also the last sprite,
    // which is the one compared at the end.
    const QString text = kSquare + QStringLiteral(" x");
    const QImage before = tovel::renderStyledText(clip, text, m_rect, 1.0, -1).image;
    const QList<tovel::TextUnitSprite> spritesBefore =
        tovel::renderStyledTextUnits(clip, text, m_rect, 1.0, tovel::TextAnimUnit::word, -1);

    writePack(tempPath(QStringLiteral("fonts/late")), QStringLiteral("Late Pack"),
              {face(QStringLiteral("/usr/share/fonts/truetype/dejavu/DejaVuSerif-Bold.ttf"), 700)});
    FontCatalog::reload({tempPath(QStringLiteral("fonts"))});
    // The lookup uses lower case on purpose, so it also checks that family names match regardless
    // of case. It stops the test if the pack did not load, as the comparisons below could not
    // succeed then.
    ASSERT_NE(FontCatalog::family(QStringLiteral("late pack")), nullptr);

    const QImage after = tovel::renderStyledText(clip, text, m_rect, 1.0, -1).image;
    // A new key shows that the picture was drawn again, and the unequal pixels checked next show
    // that it was drawn with another face.
    EXPECT_NE(after.cacheKey(), before.cacheKey());
    EXPECT_NE(after, before) << "drawn again with the installed face";
    const QList<tovel::TextUnitSprite> spritesAfter =
        tovel::renderStyledTextUnits(clip, text, m_rect, 1.0, tovel::TextAnimUnit::word, -1);
    // Stops the test on a different count, so that the last sprites compared below belong to the
    // same word.
    ASSERT_EQ(spritesAfter.size(), spritesBefore.size());
    EXPECT_NE(spritesAfter.last().image.cacheKey(), spritesBefore.last().image.cacheKey());
}

// Checks that a sprite is cut tightly around its own word and placed on the canvas: its corner is
// the box's origin plus the ink's corner in the layout, minus the margin.
TEST_F(StyledTextRendererTest, WordSprites)
{
    TextStyle style = probeStyle();
    const QString text = kSquare + QLatin1Char(' ') + kSquare + QLatin1Char(' ') + kSquare;
    const QRectF rect(40, 60, 600, 300);
    const QList<tovel::TextUnitSprite> sprites =
        tovel::renderStyledTextUnits(clipWith(style), text, rect, 1.0, tovel::TextAnimUnit::word, -1);
    ASSERT_EQ(sprites.size(), 3);
    const tovel::TextFonts fonts = tovel::textStyleFonts(style, 1.0);
    const QList<tovel::TextGlyphRun> runs =
        tovel::layoutStyledText(text, style, fonts.font, fonts.accentFont, 600, 300, -1, false);
    // This style has no outline, shadow, glow or box, so only the fixed 2 pixels remain of the
    // margin.
    const int m = 2;
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(sprites[i].unitIndex, i);
        EXPECT_EQ(sprites[i].unitCount, 3);
        // Picture and rect have the same size, so a sprite is drawn without any scaling.
        EXPECT_EQ(sprites[i].rect.size(), QSizeF(sprites[i].image.size()));
        const QRectF g = runs[i].inkRect;
        EXPECT_NEAR(sprites[i].rect.x(), rect.x() + g.x() - m, 1e-6);
        EXPECT_NEAR(sprites[i].rect.y(), rect.y() + g.y() - m, 1e-6);
        // The unit is drawn at the sprite's margin.
        EXPECT_EQ(QColor::fromRgba(sprites[i].image.pixel(m + 50, m + 50)).rgba(), QColor(0, 255, 0).rgba());
        // The corner pixel lies in the margin, where no ink may appear.
        EXPECT_EQ(qAlpha(sprites[i].image.pixel(0, 0)), 0);
    }
    // A cache hit comes back moved to the new rectangle, sharing the pictures.
    const QList<tovel::TextUnitSprite> again =
        tovel::renderStyledTextUnits(clipWith(style), text, rect.translated(-40, 5), 1.0, tovel::TextAnimUnit::word, -1);
    ASSERT_EQ(again.size(), 3);
    for (int i = 0; i < 3; ++i) {
        // Exact equality is expected because the hit only adds the offset to stored rectangles.
        EXPECT_EQ(again[i].rect, sprites[i].rect.translated(-40, 5));
        EXPECT_EQ(again[i].image.cacheKey(), sprites[i].image.cacheKey());
    }
}

// A background box belongs to the whole text and not to a line, so it comes as a sprite of its
// own. Its index is -1, and it stands first in the list, to be drawn beneath the others.
TEST_F(StyledTextRendererTest, LineSpritesWithTheBoxFirst)
{
    TextStyle style = probeStyle();
    style.boxEnabled = true;
    style.boxColor = QColor(0, 0, 255);
    style.boxPadding = 6;
    const QString text = kSquare + QLatin1Char(' ') + kSquare + QLatin1Char('\n') + kSquare;
    const QRectF rect(10, 10, 600, 300);
    const QList<tovel::TextUnitSprite> sprites =
        tovel::renderStyledTextUnits(clipWith(style), text, rect, 1.0, tovel::TextAnimUnit::line, -1);
    ASSERT_EQ(sprites.size(), 3);
    EXPECT_EQ(sprites[0].unitIndex, -1);
    EXPECT_EQ(sprites[1].unitIndex, 0);
    EXPECT_EQ(sprites[2].unitIndex, 1);
    // The box is left out of the count: three sprites are returned, yet all of them, the box
    // included, report two units.
    for (const tovel::TextUnitSprite &s : sprites)
        EXPECT_EQ(s.unitCount, 2);
    // The box sprite covers both lines plus its padding, drawn in the box colour.
    EXPECT_TRUE(sprites[0].rect.contains(sprites[1].rect.adjusted(2, 2, -2, -2)));
    // Shrinking the line's rect by 2 takes off its empty margin, leaving the ink that the box has
    // to enclose.
    EXPECT_TRUE(sprites[0].rect.contains(sprites[2].rect.adjusted(2, 2, -2, -2)));
    // Pixel (2, 2) is the first one inside the sprite's margin, so it is the corner of the box's
    // padding, where no glyph can be.
    EXPECT_EQ(QColor::fromRgba(sprites[0].image.pixel(2, 2)).rgba(), QColor(0, 0, 255).rgba());
    // The line sprites hold no box.
    EXPECT_EQ(qAlpha(sprites[1].image.pixel(0, 0)), 0);

    // Character units: one per square.
    EXPECT_EQ(tovel::renderStyledTextUnits(clipWith(probeStyle()), text, rect, 1.0, tovel::TextAnimUnit::character, -1).size(), 3);
}

// Draws the expected pictures on one thread, empties the caches, and then lets six threads ask for
// the same pictures in different orders.
TEST_F(StyledTextRendererTest, SeveralThreadsAtOnce)
{
    // More distinct requests than the sprite cache holds, so that the threads miss, insert and
    // empty the caches while the others read.
    std::vector<tovel::Clip> clips;
    QStringList texts;
    for (int i = 0; i < 20; ++i) {
        // Outline widths 0, 1 and 2 and the alternating shadow give the requests different margins
        // and picture sizes, so a mix-up between cache entries shows in the size as well as in the
        // pixels.
        TextStyle style = probeStyle();
        style.outlineWidth = i % 3;
        style.shadowEnabled = i % 2;
        clips.push_back(clipWith(style));
        texts << kSquare + QLatin1Char(' ') + QString::number(i);
    }
    QList<QImage> references;
    QList<QList<tovel::TextUnitSprite>> referenceSprites;
    for (int i = 0; i < 20; ++i) {
        references << tovel::renderStyledText(clips[i], texts[i], m_rect, 0.5, -1).image;
        referenceSprites << tovel::renderStyledTextUnits(clips[i], texts[i], m_rect, 0.5, tovel::TextAnimUnit::word, -1);
    }
    // Without this reload the block pictures would still be cached, and the threads would compare
    // the references with themselves.
    FontCatalog::reload({tempPath(QStringLiteral("fonts"))}); // empties both caches

    std::atomic<int> mismatches{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < 6; ++t) {
        threads.emplace_back([&, t] {
            for (int n = 0; n < 40; ++n) {
                // Since 7 and 20 share no factor, 20 consecutive steps visit every request once,
                // and 40 steps visit it twice. The threads start 3 apart: thread 0 takes 0, 7, 14,
                // 1 and thread 1 takes 3, 10, 17, 4.
                const int i = (n * 7 + t * 3) % 20;
                // Compares pixels and not cache keys, since a picture drawn again is as good as a
                // cached one.
                if (tovel::renderStyledText(clips[i], texts[i], m_rect, 0.5, -1).image != references[i])
                    ++mismatches;
                const QList<tovel::TextUnitSprite> sprites =
                    tovel::renderStyledTextUnits(clips[i], texts[i], m_rect, 0.5, tovel::TextAnimUnit::word, -1);
                if (sprites.size() != referenceSprites[i].size()) {
                    ++mismatches;
                    // With different counts, the loop below could index past the end of the
                    // reference list.
                    continue;
                }
                for (int k = 0; k < sprites.size(); ++k) {
                    if (sprites[k].image != referenceSprites[i][k].image || sprites[k].rect != referenceSprites[i][k].rect)
                        ++mismatches;
                }
            }
        });
    }
    // The threads hold references to local variables, so they must be joined before the function
    // ends and before the counter is read.
    for (std::thread &thread : threads)
        thread.join();
    EXPECT_EQ(mismatches.load(), 0);
}

// Titles as users write them, in a system face: colour emoji (which have no outlines to fill and
// are drawn as pictures at their place) and words wider than their box.
class UserTitleTest : public StyledTextRendererTest {
protected:
    // Without the probe pack, whose squares stand for some emoji (a man, a woman) and would take
    // them from the emoji font.
    void SetUp() override
    {
        // The base class still writes the probe pack to disk and loads it; the second reload then
        // takes it out of the catalogue.
        StyledTextRendererTest::SetUp();
        FontCatalog::reload({tempPath(QStringLiteral("none"))});
    }

    static TextStyle plainStyle()
    {
        TextStyle style;
        style.fontFamily = QStringLiteral("DejaVu Sans"); // a system face; emoji come from the emoji font
        style.pixelSize = 80;
        style.color = Qt::white;
        style.fontWeight = 400;
        return style;
    }

    // Drawn in the emoji's own colours rather than the white fill: mostly opaque, and clearly
    // coloured or dark.
    static bool colourful(QRgb p)
    {
        // White has a spread of 0 and a maximum of 255 and fails both tests. A yellow of (255,
        // 200, 60) passes by its spread of 195, a brown of (90, 60, 40) by its low maximum. Soft
        // white edges are kept out by the alpha limit.
        const int hi = std::max({qRed(p), qGreen(p), qBlue(p)});
        const int lo = std::min({qRed(p), qGreen(p), qBlue(p)});
        return qAlpha(p) > 200 && (hi - lo > 60 || hi < 160);
    }

    static int colourfulPixels(const QImage &image, const QRect &area)
    {
        int n = 0;
        // Clipping to the picture keeps pixel() in range. QRect's bottom and right are the last
        // pixels inside, hence the <= in the loops, and an area wholly outside the picture gives
        // 0.
        const QRect inside = area & image.rect();
        for (int y = inside.top(); y <= inside.bottom(); ++y)
            for (int x = inside.left(); x <= inside.right(); ++x)
                n += colourful(image.pixel(x, y));
        return n;
    }

    // Columns of the image that hold any ink.
    static std::pair<int, int> inkColumns(const QImage &image)
    {
        // The starting values lie beyond both ends, so a picture without ink returns its width and
        // -1, with left greater than right.
        int left = image.width(), right = -1;
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x)
                if (qAlpha(image.pixel(x, y)) > 0) {
                    left = std::min(left, x);
                    right = std::max(right, x);
                }
        return {left, right};
    }
};

TEST_F(UserTitleTest, EmojiAreDrawnWhereTheLayoutPutsThem)
{
    // The emoji come from this system font. Without it the checks below would fail for reasons
    // that are hard to read, so the test stops with a plain message.
    ASSERT_TRUE(QFile::exists(QStringLiteral("/usr/share/fonts/truetype/noto/NotoColorEmoji.ttf")))
        << "Debian's fonts-noto-color-emoji draws the emoji of these titles";
    // The cases go from a single code point to sequences of several, each of which has to come out
    // as one picture.
    const struct {
        const char *name;
        QString emoji;
    } cases[] = {
        {"single", QString::fromUtf8("\xF0\x9F\x8E\x89")},                      // party popper
        {"skin tone", QString::fromUtf8("\xF0\x9F\x91\x8D\xF0\x9F\x8F\xBD")}, // thumbs up, medium
        {"joined family", QString::fromUtf8("\xF0\x9F\x91\xA8\xE2\x80\x8D\xF0\x9F\x91\xA9\xE2\x80\x8D\xF0\x9F\x91\xA7")},
        {"flag", QString::fromUtf8("\xF0\x9F\x87\xAB\xF0\x9F\x87\xB7")},
    };
    const QString outDir = QStringLiteral(TOVEL_TEST_OUTPUT_DIR "/text-emoji");
    QDir().mkpath(outDir);
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        TextStyle style = plainStyle();
        style.underlineEnabled = true;
        style.underlineColor = QColor(255, 0, 0);
        const QString text = QStringLiteral("party ") + c.emoji;
        const QRectF rect(50, 30, 1000, 300);
        const QList<tovel::TextGlyphRun> runs = runsInImage(text, style, rect);
        // The space splits the text into two words, so run 1 is the emoji alone.
        ASSERT_EQ(runs.size(), 2);
        const tovel::TextGlyphRun &emoji = runs[1];
        ASSERT_FALSE(emoji.picture.isNull()) << "the emoji is kept as a picture";
        EXPECT_EQ(emoji.pictureRect.size(), QSizeF(emoji.picture.size()));
        // One glyph for the whole sequence: the joined family is not three people side by side.
        EXPECT_LT(emoji.pictureRect.width(), 1.6 * style.pixelSize);
        // At 80 pixels per em the picture must be between 40 and 128 pixels wide. Separate people
        // in a row would exceed the upper limit.
        EXPECT_GT(emoji.pictureRect.width(), 0.5 * style.pixelSize);
        // The picture may stick out of its cell by a fifth of an em, here 16 pixels, on either
        // side.
        EXPECT_GE(emoji.pictureRect.left(), emoji.cellRect.left() - 0.2 * style.pixelSize);
        EXPECT_LE(emoji.pictureRect.right(), emoji.cellRect.right() + 0.2 * style.pixelSize);
        // The ink follows the visible shape and not the picture's rectangle, which may have
        // transparent borders.
        EXPECT_EQ(emoji.inkRect, emoji.pictureShape.boundingRect());

        const tovel::StyledTextImage out = tovel::renderStyledText(clipWith(style), text, rect, 1.0, -1);
        ASSERT_FALSE(out.image.isNull());
        // A title inside its box: the picture is the box with the margin, so the runs' coordinates
        // are the picture's pixels.
        const int m = static_cast<int>(std::ceil(tovel::textStyleMargin(style))) + 2;
        // The later checks use run coordinates directly as pixels, which is right only if the
        // picture starts exactly one margin outside the box.
        ASSERT_EQ(rect.topLeft() - out.rect.topLeft(), QPointF(m, m));
        // An eighth of the area is enough: the picture has transparent parts, and pale areas of an
        // emoji do not count as colourful.
        EXPECT_GT(colourfulPixels(out.image, emoji.pictureRect.toAlignedRect()), emoji.picture.width() * emoji.picture.height() / 8)
            << "the emoji's own colours are in the picture";

        // The line is centred with its emoji: the ink's middle is the box's middle.
        const auto [left, right] = inkColumns(out.image);
        // The tolerance is a tenth of an em, 8 pixels, because the visible ink need not fill the
        // advance of the first and last glyph evenly.
        EXPECT_NEAR((left + right) / 2.0, m + rect.width() / 2, 0.1 * style.pixelSize);
        // The underline runs on under the emoji.
        const double barY = emoji.baseline + style.underlineOffset + style.underlineWidth / 2;
        expectColor(out.image, {emoji.cellRect.center().x(), barY}, QColor(255, 0, 0), "underline under the emoji");

        // Word sprites draw the emoji too.
        const QList<tovel::TextUnitSprite> sprites =
            tovel::renderStyledTextUnits(clipWith(style), text, rect, 1.0, tovel::TextAnimUnit::word, -1);
        ASSERT_EQ(sprites.size(), 2);
        // Sprite 1 is the emoji's word, searched as a whole with the same threshold as above.
        EXPECT_GT(colourfulPixels(sprites[1].image, sprites[1].image.rect()), emoji.picture.width() * emoji.picture.height() / 8);

        QImage sheet(1200, 760, QImage::Format_ARGB32_Premultiplied);
        QPainter painter(&sheet);
        // The two fills together cover all 760 rows, which matters because the new sheet has
        // undefined pixels. The same title is then drawn once on dark and once on light.
        painter.fillRect(QRect(0, 0, 1200, 380), QColor(24, 26, 30));
        painter.fillRect(QRect(0, 380, 1200, 380), QColor(236, 238, 242));
        painter.drawImage(out.rect.topLeft(), out.image);
        painter.drawImage(out.rect.topLeft() + QPointF(0, 380), out.image);
        painter.end();
        sheet.save(QDir(outDir).filePath(QString::fromLatin1(c.name).replace(QLatin1Char(' '), QLatin1Char('-')) + ".png"));
    }
}

// The outline, shadow and glow of an emoji follow its shape (the picture's alpha).
TEST_F(UserTitleTest, OutlineAndShadowFollowTheEmojisShape)
{
    const QString text = QStringLiteral("hi ") + QString::fromUtf8("\xF0\x9F\x87\xAB\xF0\x9F\x87\xB7");
    const QRectF rect(0, 0, 800, 300);
    TextStyle style = plainStyle();
    style.outlineWidth = 5;
    style.outlineColor = QColor(0, 0, 255);
    const QList<tovel::TextGlyphRun> runs = runsInImage(text, style, rect);
    ASSERT_EQ(runs.size(), 2);
    const tovel::TextGlyphRun &emoji = runs[1];
    ASSERT_FALSE(emoji.picture.isNull());
    // The row through the middle of the emoji: its first and last opaque pixels.
    const int row = emoji.picture.height() / 2;
    int first = -1, last = -1;
    for (int x = 0; x < emoji.picture.width(); ++x) {
        // Half coverage counts as the edge of the shape. The first hit fixes the left end, and the
        // right end moves along with each further one.
        if (qAlpha(emoji.picture.pixel(x, row)) >= 128) {
            last = x;
            if (first < 0)
                first = x;
        }
    }
    // Stays at -1 if the middle row has no opaque pixel, and then the positions below would be
    // meaningless.
    ASSERT_GE(first, 0);
    const QPointF origin = emoji.pictureRect.topLeft();
    const double y = origin.y() + row + 0.5;
    const tovel::StyledTextImage outlined = tovel::renderStyledText(clipWith(style), text, rect, 1.0, -1);
    expectColor(outlined.image, {origin.x() + first - 3, y}, QColor(0, 0, 255), "outline left of the emoji");
    // Pixel number last covers the span from last to last + 1, so adding 4 lands 3 pixels beyond
    // the edge, inside the outline of 5. Adding 9 lands 8 beyond it, clear of the outline.
    expectColor(outlined.image, {origin.x() + last + 4, y}, QColor(0, 0, 255), "outline right of the emoji");
    expectTransparent(outlined.image, {origin.x() + last + 9, y}, "past the outline");

    TextStyle shadowed = plainStyle();
    shadowed.shadowEnabled = true;
    shadowed.shadowBlur = 0;
    shadowed.shadowOpacity = 1;
    shadowed.shadowOffsetX = 30;
    shadowed.shadowOffsetY = 0;
    shadowed.shadowColor = QColor(255, 0, 255);
    // The shadow changes the margin, so the runs are laid out again for a new origin. The row and
    // the last opaque column are relative to the emoji's picture and are used again as they are.
    const QList<tovel::TextGlyphRun> shadowRuns = runsInImage(text, shadowed, rect);
    ASSERT_EQ(shadowRuns.size(), 2);
    const QPointF shadowOrigin = shadowRuns[1].pictureRect.topLeft();
    const tovel::StyledTextImage shadow = tovel::renderStyledText(clipWith(shadowed), text, rect, 1.0, -1);
    // This point lies 14 pixels beyond the emoji's edge, about the middle of the strip that a
    // shadow moved by 30 uncovers.
    expectColor(shadow.image, {shadowOrigin.x() + last + 15, shadowOrigin.y() + row + 0.5}, QColor(255, 0, 255),
                "the emoji's shadow");

    TextStyle glowing = plainStyle();
    glowing.glowEnabled = true;
    glowing.glowColor = QColor(255, 255, 0);
    glowing.glowRadius = 6;
    glowing.glowOpacity = 1;
    const QList<tovel::TextGlyphRun> glowRuns = runsInImage(text, glowing, rect);
    const QPointF glowOrigin = glowRuns[1].pictureRect.topLeft();
    // Sampled 3 pixels beyond the edge, well within the reach of a glow of radius 6.
    const QColor glow = at(tovel::renderStyledText(clipWith(glowing), text, rect, 1.0, -1).image,
                           {glowOrigin.x() + last + 4, glowOrigin.y() + row + 0.5});
    EXPECT_GT(glow.alpha(), 40) << "the glow reaches out from the emoji";
    EXPECT_EQ(glow.blue(), 0);
}

// Each thread that draws titles has font engines of its own: emoji come out the same on all of them.
TEST_F(UserTitleTest, ThreadsDrawTheSameEmoji)
{
    // Four emoji times two words give eight texts. The word with the dash has no space after it,
    // so its letters and the emoji are in one piece of text.
    QStringList texts;
    for (const char *emoji : {"\xF0\x9F\x8E\x89", "\xF0\x9F\x91\x8D\xF0\x9F\x8F\xBD", "\xF0\x9F\x87\xAB\xF0\x9F\x87\xB7",
                              "\xE2\x9C\xA8"})
        for (const char *word : {"go ", "yes\u2014"})
            texts << QString::fromUtf8(word) + QString::fromUtf8(emoji);
    TextStyle style = plainStyle();
    style.outlineWidth = 3;
    const tovel::Clip clip = clipWith(style);
    QList<QImage> references;
    for (const QString &text : texts)
        references << tovel::renderStyledText(clip, text, m_rect, 1.0, -1).image;
    // Needed for the comparison to mean anything: otherwise the threads would get the very
    // pictures that the references were taken from.
    FontCatalog::reload({tempPath(QStringLiteral("none"))}); // empties the caches

    std::atomic<int> mismatches{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t) {
        threads.emplace_back([&, t] {
            for (int n = 0; n < texts.size(); ++n) {
                // Each of the four threads goes through all eight texts once, starting at 0, 3, 6
                // and 1, so that different texts are in work at the same time.
                const int i = (n + t * 3) % texts.size();
                if (tovel::renderStyledText(clip, texts[i], m_rect, 1.0, -1).image != references[i])
                    ++mismatches;
            }
        });
    }
    for (std::thread &thread : threads)
        thread.join();
    EXPECT_EQ(mismatches.load(), 0);
    // Equal pictures say little if the emoji failed to appear in all of them, so the references
    // are searched for coloured pixels too.
    for (const QImage &reference : references)
        EXPECT_GT(colourfulPixels(reference, reference.rect()), 200);
}

// Pieces of one character keep emoji sequences whole.
TEST_F(UserTitleTest, CharacterPiecesKeepAnEmojiSequenceWhole)
{
    const QString family =
        QString::fromUtf8("\xF0\x9F\x91\xA8\xE2\x80\x8D\xF0\x9F\x91\xA9\xE2\x80\x8D\xF0\x9F\x91\xA7");
    const QString text = QStringLiteral("a") + family + QStringLiteral("b");
    const TextStyle style = plainStyle();
    const tovel::TextFonts fonts = tovel::textStyleFonts(style, 1.0);
    // The last argument asks for pieces of single characters; the same call with false, further
    // down, gives whole words.
    const QList<tovel::TextGlyphRun> runs =
        tovel::layoutStyledText(text, style, fonts.font, fonts.accentFont, 800, 300, -1, true);
    // The letter, the family and the second letter: three pieces, although the family is made of
    // several code points.
    ASSERT_EQ(runs.size(), 3);
    EXPECT_TRUE(runs[0].picture.isNull());
    EXPECT_FALSE(runs[1].picture.isNull());
    EXPECT_TRUE(runs[2].picture.isNull());
    // The pieces must follow one another from left to right, with 2 pixels allowed for ink that
    // reaches over a cell's edge.
    EXPECT_LT(runs[0].inkRect.right(), runs[1].inkRect.left() + 2);
    EXPECT_LT(runs[1].inkRect.right(), runs[2].inkRect.left() + 2);
    // A word that mixes letters and an emoji keeps both: the letters as outlines, the emoji as picture.
    const QList<tovel::TextGlyphRun> word =
        tovel::layoutStyledText(text, style, fonts.font, fonts.accentFont, 800, 300, -1, false);
    ASSERT_EQ(word.size(), 1);
    EXPECT_FALSE(word[0].path.isEmpty());
    EXPECT_FALSE(word[0].picture.isNull());
    // The outlines start before the picture and end after it, so both letters are in the path with
    // the emoji between them.
    EXPECT_LT(word[0].path.boundingRect().left(), word[0].pictureRect.left());
    EXPECT_GT(word[0].path.boundingRect().right(), word[0].pictureRect.right());
}

// A word wider than its box is never cut: the picture, its underline and word box cover its ink,
// and the word's sprite shows the same as the block picture.
TEST_F(UserTitleTest, AWordWiderThanTheBoxKeepsAllItsInk)
{
    const QString word = QStringLiteral("Honorificabilitudinitatibus");
    ASSERT_EQ(word.size(), 27);
    // The word offers no place to break, so both settings must give a single run of the full
    // width.
    for (bool wrap : {true, false}) {
        SCOPED_TRACE(wrap ? "wrapping" : "not wrapping");
        TextStyle style = plainStyle();
        style.pixelSize = 100;
        style.wordWrap = wrap;
        style.underlineEnabled = true;
        style.underlineColor = QColor(255, 0, 0);
        style.wordHighlight.enabled = true;
        style.wordHighlight.color = QColor(0, 0, 255);
        style.wordHighlight.padding = 6;
        const QRectF rect(100, 50, 600, 300);
        const QList<tovel::TextGlyphRun> runs = runsInImage(word, style, rect);
        ASSERT_EQ(runs.size(), 1);
        const QRectF ink = runs[0].inkRect;
        const QRectF cell = runs[0].cellRect;
        // Makes sure that the word really overflows: it is more than 1200 pixels wide in a box of
        // 600.
        EXPECT_GT(ink.width(), 2 * rect.width());
        EXPECT_LE(cell.left(), ink.left() + 1);
        EXPECT_GE(cell.right(), ink.right() - 1) << "the cell spans the whole word";

        const tovel::StyledTextImage block = tovel::renderStyledText(clipWith(style), word, rect, 1.0, -1);
        ASSERT_FALSE(block.image.isNull());
        EXPECT_EQ(block.image.size(), block.rect.size().toSize());
        const auto [left, right] = inkColumns(block.image);
        // Column 0 and the last column stay empty. Ink touching either would mean that the picture
        // ends inside the word.
        EXPECT_GT(left, 0) << "nothing cut at the left";
        EXPECT_LT(right, block.image.width() - 1) << "nothing cut at the right";
        // The word box adds 6 pixels at both ends, so the visible span is the ink plus 12, less 2
        // pixels of allowance for rounding and soft edges.
        EXPECT_GE(right - left, ink.width() + 2 * style.wordHighlight.padding - 2);

        // The runs sit at the margin from the box's corner; the picture reaches further out, so
        // they are moved by what it adds beyond the margin.
        const double m = std::ceil(tovel::textStyleMargin(style)) + 2;
        // Where a word fits, this shift is zero. A word of 1400 pixels centred in 600 would begin
        // 400 to the left of the box, and the shift in x would be about 400.
        const QPointF toImage = rect.topLeft() - block.rect.topLeft() - QPointF(m, m);
        EXPECT_GT(toImage.x(), 0);
        const double barY = runs[0].baseline + style.underlineOffset + style.underlineWidth / 2;
        expectColor(block.image, QPointF(ink.left() + 4, barY) + toImage, QColor(255, 0, 0), "underline, left end");
        expectColor(block.image, QPointF(ink.right() - 4, barY) + toImage, QColor(255, 0, 0), "underline, right end");
        expectColor(block.image, QPointF(ink.left() - 3, ink.center().y()) + toImage, QColor(0, 0, 255), "word box, left");
        expectColor(block.image, QPointF(ink.right() + 3, ink.center().y()) + toImage, QColor(0, 0, 255), "word box, right");

        // The word's sprite and the block picture, each drawn at its place, agree.
        const QList<tovel::TextUnitSprite> sprites =
            tovel::renderStyledTextUnits(clipWith(style), word, rect, 1.0, tovel::TextAnimUnit::word, -1);
        ASSERT_EQ(sprites.size(), 1);
        // The overflowing word starts left of x = 0 on the canvas, so both pictures are moved
        // right by 1000 before their ink is compared.
        QImage fromBlock(3000, 500, QImage::Format_ARGB32_Premultiplied);
        QImage fromSprite(3000, 500, QImage::Format_ARGB32_Premultiplied);
        fromBlock.fill(Qt::transparent);
        fromSprite.fill(Qt::transparent);
        const QPointF place(1000, 0);
        // The temporary painter is destroyed at the end of the statement, so the canvas is
        // finished before it is read.
        QPainter(&fromBlock).drawImage(block.rect.topLeft() + place, block.image);
        QPainter(&fromSprite).drawImage(sprites[0].rect.topLeft() + place, sprites[0].image);
        const auto [blockLeft, blockRight] = inkColumns(fromBlock);
        const auto [spriteLeft, spriteRight] = inkColumns(fromSprite);
        EXPECT_NEAR(blockLeft, spriteLeft, 1);
        EXPECT_NEAR(blockRight, spriteRight, 1);
    }
}

// Pictures that cannot be had are not cached; the caches are bounded by the memory they hold.
TEST_F(StyledTextRendererTest, FailedPicturesAreNotCachedAndMemoryBoundsTheCache)
{
    const tovel::Clip clip = clipWith(probeStyle());
    // Rows longer than an image can have (QImage refuses them before allocating, so sanitizer
    // builds see no giant request): no picture, and none remembered for next time.
    const QRectF huge(0, 0, 1e9, 100);
    // At 4 bytes per pixel such a row would need about 4e9 bytes, more than a 32-bit signed length
    // can hold. The second call has to fail in the same clean way, with a null rect as well.
    for (int i = 0; i < 2; ++i) {
        const tovel::StyledTextImage out = tovel::renderStyledText(clip, kSquare, huge, 1.0, -1);
        EXPECT_TRUE(out.image.isNull()) << "call " << i;
        EXPECT_TRUE(out.rect.isNull()) << "call " << i;
    }

    // Full-frame titles of about 8 MB each: far fewer than 256 fill the cache's memory, after
    // which it starts afresh.
    const QRectF frame(0, 0, 1900, 1040);
    const auto render = [&](int i) {
        return tovel::renderStyledText(clip, kSquare + QString::number(i), frame, 1.0, -1).image.cacheKey();
    };
    const qint64 first = render(0);
    EXPECT_EQ(render(0), first) << "a hit while the cache has room";
    // With the first picture this makes 40. Each is 1904 x 1044 pixels of 4 bytes, about 8 MB, so
    // together they come to some 318 MB in far fewer than 256 entries.
    for (int i = 1; i < 40; ++i)
        render(i);
    EXPECT_NE(render(0), first) << "40 such pictures do not all stay";
}

// Where a run's layers show in a picture: a point inside its glyphs, one in its outline's ring
// left of its first glyph, and one in its word box left of its cell. Runs in picture pixels.
struct RunProbes {
    QPointF inside;
    QPointF outline;
    QPointF wordBox;
    // Stays false when no row gave a point deep enough inside the glyphs. The three points are
    // then still (0, 0) and must not be used.
    bool found = false;
};

// Searches rows near the middle of the ink, finds the leftmost glyph edge on a row, and walks
// right from there to the first pixel centre well inside the glyph. The points for the fill and
// the outline come from that same row, so nothing but the outline lies left of the edge there.
RunProbes probesOf(const tovel::TextGlyphRun &run, double outlineWidth, double boxPadding)
{
    RunProbes probes;
    const QRectF ink = run.path.boundingRect();
    // The pixel around p and its soft edge lie inside the glyphs.
    const auto deep = [&run](const QPointF &p) {
        // Tests the point and eight more on a circle of about 1.8 pixels around it (1.3 on both
        // axes is 1.84 away), so a thin stroke or a spot near an edge is refused.
        for (const QPointF &d : {QPointF(0, 0), QPointF(-1.8, 0), QPointF(1.8, 0), QPointF(0, -1.8), QPointF(0, 1.8),
                                 QPointF(-1.3, -1.3), QPointF(1.3, -1.3), QPointF(-1.3, 1.3), QPointF(1.3, 1.3)})
            if (!run.path.contains(p + d))
                return false;
        return true;
    };
    // The middle row may pass through a gap or through thin strokes only, so rows up to 12 pixels
    // above and below are tried in turn.
    for (double dy : {0.0, -4.0, 4.0, -8.0, 8.0, -12.0, 12.0}) {
        // Snaps to the centre of a pixel row: a middle of 100.3 with dy = -4 gives 96.3 and then
        // 96.5.
        const double y = std::floor(ink.center().y() + dy) + 0.5;
        double edge = -1;
        // Steps of an eighth of a pixel place the edge closely enough to hit the middle of a
        // narrow outline. The value -1 stands for not found, which works because the runs are in
        // picture pixels and so to the right of 0.
        for (double x = std::floor(ink.left()); x < ink.right() && edge < 0; x += 0.125) {
            if (run.path.contains(QPointF(x, y)))
                edge = x;
        }
        if (edge < 0)
            continue;
        // The first candidate may lie left of the edge itself; the depth test refuses it and the
        // walk goes on by whole pixels.
        for (double x = std::floor(edge) + 0.5; x < ink.right(); x += 1) {
            if (deep(QPointF(x, y))) {
                probes.inside = QPointF(x, y);
                // The middle of the outline's ring, where it meets the glyph's left edge.
                probes.outline = QPointF(edge - outlineWidth / 2, y);
                probes.wordBox = QPointF(run.cellRect.left() - boxPadding / 2, run.cellRect.center().y());
                probes.found = true;
                return probes;
            }
        }
    }
    return probes;
}

// Compares the four channels one by one, alpha included. With a tolerance of 16, (250, 10, 0)
// matches (255, 0, 0); with a tolerance of 8 it does not, because green is off by 10.
bool near(const QColor &got, const QColor &expected, int tolerance)
{
    return std::abs(got.red() - expected.red()) <= tolerance && std::abs(got.green() - expected.green()) <= tolerance
        && std::abs(got.blue() - expected.blue()) <= tolerance && std::abs(got.alpha() - expected.alpha()) <= tolerance;
}

// Every built-in preset drawn with the font packs shipped beside the program on a 1080p canvas,
// written out for a look by eye, and probed for the look that sets it apart: its fill and accent
// colours, outline, background box, word boxes, underline, glow and shadow.
TEST_F(StyledTextRendererTest, PresetsAt1080p)
{
    FontCatalog::reload();
    const QString outDir = QStringLiteral(TOVEL_TEST_OUTPUT_DIR "/text-presets");
    // Clears pictures of earlier runs, so a preset that has been renamed or dropped leaves no old
    // file among the new ones.
    QDir(outDir).removeRecursively();
    QDir().mkpath(outDir);
    // Centred on the 1920 x 1080 canvas, with 160 pixels free at the left and right and 140 at the
    // top and bottom.
    const QRectF rect(160, 140, 1600, 800);
    const QString text = QStringLiteral("Make every frame\ncount today");
    const QString accented = QString::fromUtf8("F\xC3\xAAte d'\xC3\xA9t\xC3\xA9 \xF0\x9F\x8E\x89\nna\xC3\xAFve caf\xC3\xA9 \xF0\x9F\x91\x8D\xF0\x9F\x8F\xBD");
    const QList<tovel::TextStylePreset> &presets = tovel::textStylePresets();
    // Has to be changed along with the list of presets.
    ASSERT_EQ(presets.size(), 19);
    for (const tovel::TextStylePreset &preset : presets) {
        SCOPED_TRACE(preset.id.toStdString());
        const TextStyle &style = preset.style;
        // Karaoke styles need a word that is being spoken, here the second one. For the other
        // rules -1 means that there is none.
        const int karaoke = style.accent.rule == tovel::TextAccentRule::karaoke ? 1 : -1;
        const tovel::StyledTextImage image = tovel::renderStyledText(clipWith(style), text, rect, 1.0, karaoke);
        ASSERT_FALSE(image.image.isNull());
        EXPECT_EQ(image.image.size(), image.rect.size().toSize());

        // The runs in picture pixels.
        const tovel::TextFonts fonts = tovel::textStyleFonts(style, 1.0);
        // Taken from the returned rect instead of from the style's margin, so it is also right
        // when the picture reaches beyond the margin.
        const QPointF origin = rect.topLeft() - image.rect.topLeft();
        // The karaoke index must be the one used for drawing, or a different run would carry the
        // accent and be checked for the wrong colours.
        const QList<tovel::TextGlyphRun> runs = tovel::translateTextLayout(
            tovel::layoutStyledText(text, style, fonts.font, fonts.accentFont, rect.width(), rect.height(), karaoke, false),
            origin.x(), origin.y());
        ASSERT_EQ(runs.size(), 5);
        for (const tovel::TextGlyphRun &run : runs) {
            SCOPED_TRACE(run.wordIndex);
            const bool accentFill = run.accent && style.accent.colorEnabled;
            // An accent replaces only what it switches on. Fill, outline and box are decided
            // separately, and what is not switched on falls back to the plain style, as it must in
            // the picture.
            const QColor fill = accentFill ? style.accent.color : style.color;
            const double outline = run.accent && style.accent.outlineEnabled ? style.accent.outlineWidth : style.outlineWidth;
            const tovel::TextHighlightBox &box =
                run.accent && style.accent.highlight.enabled ? style.accent.highlight : style.wordHighlight;
            const RunProbes probes = probesOf(run, outline, box.padding);
            ASSERT_TRUE(probes.found);
            const QColor inside = at(image.image, probes.inside);
            // Two kinds of fill are expected: opaque ones, which must show their colour, and
            // nearly clear ones, through which hardly anything may show.
            if (fill.alpha() == 255)
                EXPECT_TRUE(near(inside, fill, 16)) << "fill " << inside.name(QColor::HexArgb).toStdString();
            else
                EXPECT_LT(inside.alpha(), 40) << "a see-through fill leaves the glyphs hollow";
            if (outline > 0) {
                // A ring of two pixels shares its pixels with the glyph's and its own soft edges:
                // there it is only nearer the outline colour than the fill is.
                const QColor ring = at(image.image, probes.outline);
                // Adds up the differences in red, green and blue. For a white fill with a black
                // outline the fill is 765 away, so a thin ring must come within 382.
                const auto distance = [](const QColor &a, const QColor &b) {
                    return std::abs(a.red() - b.red()) + std::abs(a.green() - b.green()) + std::abs(a.blue() - b.blue());
                };
                const QColor &outlineColor =
                    run.accent && style.accent.outlineEnabled ? style.accent.outlineColor : style.outlineColor;
                if (outline >= 3)
                    EXPECT_TRUE(near(ring, outlineColor, 40)) << "outline " << ring.name(QColor::HexArgb).toStdString();
                else if (fill.alpha() == 255)
                    EXPECT_LT(distance(ring, outlineColor), distance(fill, outlineColor) / 2)
                        << "outline " << ring.name(QColor::HexArgb).toStdString();
            }
            if (box.enabled) {
                const QColor behind = at(image.image, probes.wordBox);
                EXPECT_TRUE(near(behind, box.color, 12)) << "word box " << behind.name(QColor::HexArgb).toStdString();
            }
            if (style.underlineEnabled) {
                // The middle of the bar below the middle of the word, with the bar's top at the
                // baseline plus the offset.
                const QPointF bar(run.cellRect.center().x(), run.baseline + style.underlineOffset + style.underlineWidth / 2);
                EXPECT_TRUE(near(at(image.image, bar), style.underlineColor, 12)) << "underline";
            }
            if (style.glowEnabled) {
                // Goes from the middle of the ring to its outer edge and then a quarter of the
                // glow radius further: with an outline of 4 and a radius of 12, that is 7 pixels
                // left of the glyph.
                const QColor glow = at(image.image, probes.outline - QPointF(outline / 2 + style.glowRadius / 4, 0));
                EXPECT_GT(glow.alpha(), 20) << "glow around the glyphs";
            }
        }
        if (style.boxEnabled) {
            // The box surrounds the bounds of all runs together, so half its padding left of them
            // is background with no glyph on it.
            const QRectF bounds = tovel::styledTextBounds(runs, style, 1.0);
            const QColor behind = at(image.image, {bounds.left() - style.boxPadding / 2, bounds.center().y()});
            EXPECT_TRUE(near(behind, style.boxColor, 12)) << "background box " << behind.name(QColor::HexArgb).toStdString();
        }
        // The shadow shows just below the glyphs of the last line, clear of their outline.
        if (style.shadowEnabled) {
            for (const tovel::TextGlyphRun &run : runs) {
                // Below earlier lines there may be glyphs of the next line, which would pass for a
                // shadow.
                if (run.lineIndex != runs.last().lineIndex)
                    continue;
                // The loop above has already made sure that a point is found for this run, and
                // that point does not depend on the outline or padding passed here. The word box
                // point is not used, hence the 0.
                const RunProbes probes = probesOf(run, style.outlineWidth, 0);
                QPointF below = probes.inside;
                // Walks down in half pixels until it leaves the glyph, then passes the outline and
                // 2 pixels more, so that what is left to see there is the shadow.
                while (run.path.contains(below))
                    below.ry() += 0.5;
                below.ry() += style.outlineWidth + 2;
                EXPECT_GT(at(image.image, below).alpha(), 10) << "shadow below word " << run.wordIndex;
            }
        }

        // The first round reuses the picture that was probed above; the second draws the accented
        // text only to be looked at. The suffix keeps the two files of a preset apart.
        for (const auto &[content, suffix] : {std::pair{text, QString()}, std::pair{accented, QStringLiteral("-accents")}}) {
            const tovel::StyledTextImage picture = content == text ? image : tovel::renderStyledText(clipWith(style), content, rect, 1.0, karaoke);
            ASSERT_FALSE(picture.image.isNull());
            QImage canvas(1920, 1080, QImage::Format_ARGB32_Premultiplied);
            QPainter painter(&canvas);
            QLinearGradient gradient(0, 0, 1920, 1080);
            gradient.setColorAt(0, QColor(40, 60, 90));
            gradient.setColorAt(1, QColor(120, 80, 60));
            // The gradient covers the whole canvas, whose pixels are undefined until then, and
            // shows how a preset looks on changing colours.
            painter.fillRect(canvas.rect(), gradient);
            painter.setPen(QPen(QColor(255, 255, 255, 60), 1, Qt::DashLine));
            painter.drawRect(rect);
            painter.drawImage(picture.rect.topLeft(), picture.image);
            // The painter must let go of the canvas before it is saved.
            painter.end();
            EXPECT_TRUE(canvas.save(QDir(outDir).filePath(preset.id + suffix + QStringLiteral(".png"))));
        }
    }
}

} // namespace
