// The sticker pack shipped beside the program, found as a fresh installation finds it (no search
// folder given, no environment variable): enough stickers in a few categories for the stickers tab,
// with the content's licence beside them, named in the interface's spelling, each a picture of its
// own that stands free on a transparent square.
#include "graphics/stickercatalog.h"

#include "support/qtprinters.h"
#include "support/shippedcontent.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QHash>
#include <QImage>
#include <QSet>

#include <algorithm>
#include <cmath>

namespace {

class ShippedStickers : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        qunsetenv("TOVEL_STICKERS_DIR");
        StickerCatalog::reload();
    }
};

// The picture at card size, premultiplied, to compare two stickers' drawings.
QImage cardSized(const QImage &picture)
{
    return picture.scaled(112, 112, Qt::IgnoreAspectRatio, Qt::SmoothTransformation)
        .convertToFormat(QImage::Format_RGBA8888_Premultiplied);
}

// The share of the pixels where two pictures differ plainly (by more than a quarter of the range in
// some channel): faces on one round base still differ in their eyes and mouths (the wink from the
// smile in some 2.5 % of the card), a drawing repeated under another name nowhere.
double differingShare(const QImage &a, const QImage &b)
{
    int differing = 0;
    for (int y = 0; y < a.height(); ++y) {
        const uchar *p = a.constScanLine(y);
        const uchar *q = b.constScanLine(y);
        for (int x = 0; x < a.width(); ++x) {
            int most = 0;
            for (int c = 0; c < 4; ++c)
                most = std::max(most, std::abs(int(p[x * 4 + c]) - int(q[x * 4 + c])));
            differing += most > 64 ? 1 : 0;
        }
    }
    return double(differing) / (a.width() * a.height());
}

TEST_F(ShippedStickers, ThePackFillsTheStickersTabFromTheProgramsFolder)
{
    EXPECT_EQ(tovel::test::shippedLicenceProblem(QStringLiteral("stickers")), QString());
    const QString folder = QDir(tovel::test::shippedFolder(QStringLiteral("stickers"))).absolutePath();
    const QList<Sticker> stickers = StickerCatalog::stickers();
    const QList<StickerCategory> categories = StickerCatalog::categories();
    EXPECT_GE(stickers.size(), 24);
    EXPECT_GE(categories.size(), 3);

    QHash<QString, int> inCategory;
    QSet<QString> labels;
    for (const Sticker &sticker : stickers) {
        SCOPED_TRACE(sticker.id.toStdString());
        EXPECT_TRUE(QFileInfo(sticker.path).absoluteFilePath().startsWith(folder));
        EXPECT_FALSE(sticker.label.isEmpty());
        EXPECT_FALSE(labels.contains(sticker.label)) << "two stickers named alike";
        labels.insert(sticker.label);
        EXPECT_EQ(tovel::test::otherSpellings(sticker.label), QStringList());
        ++inCategory[sticker.category];
    }
    // Every chip of the tab leads to a page of stickers, and every sticker is on a page.
    QSet<QString> declared;
    for (const StickerCategory &category : categories) {
        EXPECT_GE(inCategory.value(category.id), 4) << category.id.toStdString();
        EXPECT_EQ(tovel::test::otherSpellings(category.label), QStringList());
        declared.insert(category.id);
    }
    for (auto it = inCategory.cbegin(); it != inCategory.cend(); ++it)
        EXPECT_TRUE(declared.contains(it.key())) << it.key().toStdString();
}

// Each sticker is a picture large enough for a clip on a full HD canvas (a quarter of its height),
// standing free on a transparent square so that it sits over the video, and none repeats another.
TEST_F(ShippedStickers, EachStickerIsAPictureOfItsOwnOnATransparentSquare)
{
    QList<QPair<QString, QImage>> drawn;
    for (const Sticker &sticker : StickerCatalog::stickers()) {
        SCOPED_TRACE(sticker.id.toStdString());
        const QImage picture = QImage(sticker.path).convertToFormat(QImage::Format_RGBA8888);
        ASSERT_FALSE(picture.isNull());
        EXPECT_EQ(picture.width(), picture.height());
        EXPECT_GE(picture.width(), 270);
        int covered = 0;
        for (int y = 0; y < picture.height(); ++y)
            for (int x = 0; x < picture.width(); ++x)
                covered += picture.pixelColor(x, y).alpha() > 128 ? 1 : 0;
        const double share = double(covered) / (picture.width() * picture.height());
        EXPECT_GT(share, 0.1) << "the drawing fills the square well";
        EXPECT_LT(share, 0.9) << "the drawing stands free of the square's edges";
        // Nothing is cut off at the square's edges, not even the shadow.
        int atEdges = 0;
        for (int i = 0; i < picture.width(); ++i)
            atEdges += picture.pixelColor(i, 0).alpha() + picture.pixelColor(i, picture.height() - 1).alpha()
                       + picture.pixelColor(0, i).alpha() + picture.pixelColor(picture.width() - 1, i).alpha();
        EXPECT_EQ(atEdges, 0);
        drawn.append({sticker.id, cardSized(picture)});
    }
    for (int i = 0; i < drawn.size(); ++i)
        for (int j = i + 1; j < drawn.size(); ++j)
            EXPECT_GT(differingShare(drawn[i].second, drawn[j].second), 0.015)
                << drawn[i].first.toStdString() << " and " << drawn[j].first.toStdString() << " look alike";
}

} // namespace
