// The emoji glyph item: sized like a text item of its emoji, and each emoji drawn once per font,
// size and pixel ratio until the fonts change.
#include "app/emojiglyph.h"
#include "app/startup.h"

#include <gtest/gtest.h>

#include <QFontDatabase>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>

#include <memory>

namespace {

// The test font's glyphs are squares filling the whole cell (advance and line height one em).
const QString kFamily = QStringLiteral("Tovel Test Emoji");
const QString kGrinning = QStringLiteral("\U0001F600");

class EmojiGlyphTest : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        ASSERT_GE(QFontDatabase::addApplicationFont(QStringLiteral(TOVEL_TEST_EMOJI_FONT)), 0);
        tovel::startup::registerQmlTypes();
    }
};

TEST_F(EmojiGlyphTest, IsSizedLikeATextItemOfItsEmoji)
{
    QQmlEngine engine;
    QQmlComponent component(&engine);
    component.setData(R"(
        import QtQuick
        import Tovel
        Item {
            property alias text: text
            property alias glyph: glyph
            Text { id: text; text: "\u{1F468}"; font.family: "Tovel Test Emoji"; font.pixelSize: 22 }
            EmojiGlyph { id: glyph; emoji: "\u{1F468}"; family: "Tovel Test Emoji"; pixelSize: 22 }
        })",
                      QUrl());
    std::unique_ptr<QObject> root(component.create());
    ASSERT_TRUE(root) << component.errorString().toStdString();
    const auto *text = root->property("text").value<QQuickItem *>();
    auto *glyph = root->property("glyph").value<QQuickItem *>();
    EXPECT_EQ(glyph->implicitWidth(), text->implicitWidth());
    EXPECT_EQ(glyph->implicitHeight(), text->implicitHeight());
    EXPECT_GT(glyph->implicitWidth(), 0);
    // A new emoji or size is measured again; nothing to draw measures nothing.
    glyph->setProperty("pixelSize", 44);
    EXPECT_EQ(glyph->implicitHeight(), 2 * text->implicitHeight());
    glyph->setProperty("emoji", QString());
    EXPECT_EQ(glyph->implicitWidth(), 0);
}

TEST_F(EmojiGlyphTest, EachEmojiIsDrawnOncePerFontSizeAndPixelRatio)
{
    const QImage first = EmojiGlyph::glyphImage(kGrinning, kFamily, 20, 1.0);
    ASSERT_EQ(first.size(), QSize(20, 20));
    // The square glyph in the default text colour, filling the picture.
    EXPECT_EQ(first.pixelColor(10, 10), QColor(Qt::black));
    EXPECT_EQ(first.pixelColor(1, 18), QColor(Qt::black));
    EXPECT_EQ(EmojiGlyph::glyphImage(kGrinning, kFamily, 20, 1.0).cacheKey(), first.cacheKey());

    const struct {
        const char *what;
        QString emoji;
        QString family;
        int pixelSize;
        qreal ratio;
        QSize pixels;
    } others[] = {
        {"another emoji", QStringLiteral("\U0001F466"), kFamily, 20, 1.0, {20, 20}},
        {"another size", kGrinning, kFamily, 30, 1.0, {30, 30}},
        {"another pixel ratio", kGrinning, kFamily, 20, 2.0, {40, 40}},
    };
    for (const auto &other : others) {
        SCOPED_TRACE(other.what);
        const QImage image = EmojiGlyph::glyphImage(other.emoji, other.family, other.pixelSize, other.ratio);
        EXPECT_NE(image.cacheKey(), first.cacheKey());
        EXPECT_EQ(image.size(), other.pixels);
        EXPECT_EQ(image.deviceIndependentSize(), QSizeF(other.pixels) / other.ratio);
    }
    // Fonts added later may draw a family otherwise: what was drawn before is not taken again.
    const int added = QFontDatabase::addApplicationFont(QStringLiteral(TOVEL_TEST_EMOJI_FONT));
    EXPECT_NE(EmojiGlyph::glyphImage(kGrinning, kFamily, 20, 1.0).cacheKey(), first.cacheKey());
    QFontDatabase::removeApplicationFont(added);

    EXPECT_TRUE(EmojiGlyph::glyphImage(QString(), kFamily, 20, 1.0).isNull());
    EXPECT_TRUE(EmojiGlyph::glyphImage(kGrinning, kFamily, 0, 1.0).isNull());
}

} // namespace
