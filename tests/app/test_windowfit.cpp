/*
 * Checks with tables of screens how a window is placed in the free area of a screen:
 * fitWindowToArea starts from a wished size and a minimum, refitFramedWindow from a geometry
 * already in place and the frame around it. The rectangles given and expected for the window leave
 * its frame out, so the loops add the margins back before testing that the whole lies inside the
 * area. An invalid result means there is no new geometry to apply.
 */
#include "app/windowfit.h"

#include <gtest/gtest.h>

// The main window's own size and its minimum.
TEST(FitWindowToAreaTest, Table)
{
    const QSize size(1280, 800);
    const QSize minimum(900, 560);
    struct Case {
        const char *name;
        QRect available;
        QMargins frame;
        QRect expected;
    };
    // The margins count towards the space needed, and what is left over is halved. With margins 4,
    // 30, 4, 4 on 1366 x 768 the height becomes 768 - 34 = 734; the framed width of 1288 leaves
    // 78, so x is 39 + 4 = 43.
    const Case cases[] = {
        {"larger screen: own size, centred", QRect(0, 0, 1920, 1080), {}, QRect(320, 140, 1280, 800)},
        {"exactly its size", QRect(0, 0, 1280, 800), {}, QRect(0, 0, 1280, 800)},
        {"lower screen: as high as the screen", QRect(0, 0, 1366, 768), {}, QRect(43, 0, 1280, 768)},
        {"smaller screen: the whole screen", QRect(0, 0, 1024, 600), {}, QRect(0, 0, 1024, 600)},
        {"narrower screen only", QRect(0, 0, 1000, 1200), {}, QRect(0, 200, 1000, 800)},
        {"a panel along the top", QRect(0, 32, 1366, 736), {}, QRect(43, 32, 1280, 736)},
        {"a second screen to the right", QRect(1920, 0, 1366, 768), {}, QRect(1963, 0, 1280, 768)},
        {"a frame with a title bar", QRect(0, 0, 1366, 768), QMargins(4, 30, 4, 4), QRect(43, 30, 1280, 734)},
        {"a frame on a small screen", QRect(0, 0, 1024, 600), QMargins(4, 30, 4, 4), QRect(4, 30, 1016, 566)},
        // Below the minimum the panels would overlap: the window keeps it, its title on the screen.
        {"screen below the minimum", QRect(0, 0, 800, 480), {}, QRect(0, 0, 900, 560)},
        {"below the minimum, offset area", QRect(10, 20, 800, 480), QMargins(0, 30, 0, 0), QRect(10, 50, 900, 560)},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const QRect fitted = fitWindowToArea(size, minimum, c.available, c.frame);
        EXPECT_EQ(fitted, c.expected);
        // A framed minimum larger than the area, such as 900 x 560 on 800 x 480, must run past an
        // edge, so those rows compare the rectangle only.
        const QSize needed = minimum.grownBy(c.frame);
        if (needed.width() <= c.available.width() && needed.height() <= c.available.height())
            EXPECT_TRUE(c.available.contains(fitted.marginsAdded(c.frame))) << "the frame lies inside the area";
    }
}

TEST(FitWindowToAreaTest, NoAreaLeavesTheWindowAsItIs)
{
    EXPECT_FALSE(fitWindowToArea(QSize(1280, 800), QSize(900, 560), QRect()).isValid());
    // One side of zero is enough to make the area invalid.
    EXPECT_FALSE(fitWindowToArea(QSize(1280, 800), QSize(900, 560), QRect(0, 0, 0, 768)).isValid());
}

// Once the window system has drawn the frame around the window where the first fit put it.
TEST(FitWindowToAreaTest, FittedAgainWhereItsFrameRunsPastTheArea)
{
    const QSize minimum(900, 560);
    const QMargins titleBar(4, 30, 4, 4);
    struct Case {
        const char *name;
        QRect geometry;
        QRect available;
        QMargins frame;
        QRect expected; // invalid: stays as it is
    };
    // A refit centres on both axes even if one edge alone is crossed. From x 1100 the framed
    // window ends at 2004 on a 1920 screen, so x becomes (1920 - 908) / 2 + 4 = 510, and y moves
    // from 100 to 253 too.
    const Case cases[] = {
        {"no frame", QRect(43, 0, 1280, 768), QRect(0, 0, 1366, 768), {}, QRect()},
        {"the frame lies inside", QRect(320, 140, 1280, 800), QRect(0, 0, 1920, 1080), titleBar, QRect()},
        {"the title bar above the screen", QRect(43, 0, 1280, 768), QRect(0, 0, 1366, 768), titleBar,
         QRect(43, 30, 1280, 734)},
        {"the whole screen and a frame", QRect(0, 0, 1024, 600), QRect(0, 0, 1024, 600), titleBar,
         QRect(4, 30, 1016, 566)},
        {"past a panel along the top", QRect(43, 32, 1280, 736), QRect(0, 32, 1366, 736), titleBar,
         QRect(43, 62, 1280, 702)},
        {"past the right edge only", QRect(1100, 100, 900, 600), QRect(0, 0, 1920, 1080), titleBar,
         QRect(510, 253, 900, 600)},
        {"on a second screen", QRect(1963, 0, 1280, 768), QRect(1920, 0, 1366, 768), titleBar,
         QRect(1963, 30, 1280, 734)},
        // Already as far in as its minimum lets it: fitting again would not move it.
        {"below the minimum", QRect(4, 30, 900, 560), QRect(0, 0, 800, 480), titleBar, QRect()},
        {"no area", QRect(0, 0, 1280, 800), QRect(), titleBar, QRect()},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const QRect fitted = refitFramedWindow(c.geometry, minimum, c.available, c.frame);
        // Equality compares coordinates, so a row that stays as it is needs exactly QRect(), not
        // just some invalid rectangle.
        EXPECT_EQ(fitted, c.expected);
        if (fitted.isValid()) {
            EXPECT_TRUE(c.available.contains(fitted.marginsAdded(c.frame))) << "the frame lies inside the area";
        }
    }
}
