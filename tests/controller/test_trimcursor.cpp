// The timeline's trim cursor: one override cursor at a time, its size and its picture.
#include "controller/controllerharness.h"
#include "controller/trimcursor.h"

#include <QDir>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QPixmap>

using namespace tovel;
using namespace tovel::test;

namespace {

class TrimCursor : public ControllerTest {
protected:
    static int overrideDepth()
    {
        int depth = 0;
        QList<QCursor> taken;
        while (QGuiApplication::overrideCursor()) {
            taken.prepend(*QGuiApplication::overrideCursor());
            QGuiApplication::restoreOverrideCursor();
            ++depth;
        }
        for (const QCursor &cursor : taken)
            QGuiApplication::setOverrideCursor(cursor);
        return depth;
    }
};

TEST_F(TrimCursor, OneCursorAtATimeWithTheAskedHeight)
{
    auto c = makeController();
    struct Case {
        int side, height;
        int wantDepth, wantPixmapHeight;
    };
    const Case cases[] = {
        {1, 10, 1, 18},   // clamped up
        {1, 0, 1, 28},    // no height: the default
        {5, 40, 1, 40},   // sides beyond 1 are the right edge
        {-1, 400, 1, 160},
        {0, 0, 0, 0},
    };
    for (const Case &k : cases) {
        SCOPED_TRACE(testing::Message() << k.side << " " << k.height);
        c->setTimelineTrimCursor(k.side, k.height);
        EXPECT_EQ(overrideDepth(), k.wantDepth);
        if (k.wantDepth) {
            EXPECT_EQ(QGuiApplication::overrideCursor()->pixmap().height(), k.wantPixmapHeight);
            EXPECT_EQ(QGuiApplication::overrideCursor()->pixmap().width(), 22);
        }
    }
    // Removing it again, and asking for the same cursor twice, change nothing.
    c->setTimelineTrimCursor(0);
    EXPECT_EQ(overrideDepth(), 0);
    c->setTimelineTrimCursor(1, 30);
    c->setTimelineTrimCursor(1, 30);
    EXPECT_EQ(overrideDepth(), 1);
    // The controller takes it away when it goes.
    c.reset();
    EXPECT_EQ(overrideDepth(), 0);
}

TEST_F(TrimCursor, ThePictureIsABarWithAnArrowIntoTheClip)
{
    struct Case {
        int side;
        int barX;
        int arrowX; // a column inside the arrow, on the middle row
        int outsideX; // the far side of the bar, where nothing is drawn
    };
    const Case cases[] = {{-1, 14, 17, 3}, {1, 7, 4, 18}};
    // Enlarged pictures to look at.
    const QString out = QStringLiteral(TOVEL_TEST_OUTPUT_DIR "/controller");
    QDir().mkpath(out);
    for (const Case &k : cases) {
        SCOPED_TRACE(k.side);
        const QCursor cursor = timelineTrimCursor(k.side, 40);
        EXPECT_EQ(cursor.hotSpot(), QPoint(k.barX, 20));
        const QImage image = cursor.pixmap().toImage().convertToFormat(QImage::Format_ARGB32);
        // Over a mid grey, where both the white edge and the dark core show.
        QImage shown(image.size(), QImage::Format_ARGB32);
        shown.fill(QColor(128, 128, 128));
        QPainter(&shown).drawImage(0, 0, image);
        shown.scaled(image.size() * 8, Qt::IgnoreAspectRatio, Qt::FastTransformation)
            .save(out + QStringLiteral("/trimcursor-side%1.png").arg(k.side));
        // The dark core of the bar, edged in white, from top to bottom.
        const QColor bar = image.pixelColor(k.barX, 30);
        EXPECT_LT(bar.lightness(), 80);
        EXPECT_EQ(bar.alpha(), 255);
        EXPECT_GT(image.pixelColor(k.barX - 2, 30).lightness(), 200);
        EXPECT_GT(image.pixelColor(k.barX, 3).alpha(), 200);
        EXPECT_LT(image.pixelColor(k.barX, 39).alpha(), 255);
        // The arrow's dark fill at the middle; nothing on the other side of the bar.
        EXPECT_LT(image.pixelColor(k.arrowX, 20).lightness(), 80);
        EXPECT_EQ(image.pixelColor(k.outsideX, 20).alpha(), 0);
    }
}

} // namespace
