#include "files/printablename.h"

#include <gtest/gtest.h>

// What prints nothing is written out, so that a message shows the whole name and only the name;
// every other character, beyond the first plane too, stays as it is.
TEST(PrintableName, WritesOutWhatPrintsNothing)
{
    const struct {
        const char *what;
        QString name;
        QString shown;
    } cases[] = {
        {"plain", "effects/glow.json", "effects/glow.json"},
        {"spaces and accents", QString::fromUtf8("Études d'été.mp4"), QString::fromUtf8("Études d'été.mp4")},
        {"NUL", QStringLiteral("clip") + QChar(0) + QStringLiteral(".desktop"), "clip\\u0000.desktop"},
        {"NUL at the end", QStringLiteral("a") + QChar(0), "a\\u0000"},
        {"line break and tab", "a\nb\tc", "a\\u000Ab\\u0009c"},
        {"delete", QStringLiteral("a") + QChar(0x7F), "a\\u007F"},
        // Would show the rest of the name backwards, so that a program passes for a video.
        {"direction override", QStringLiteral("clip") + QChar(0x202E) + QStringLiteral("4pm.exe"),
         "clip\\u202E4pm.exe"},
        {"emoji", QString::fromUtf8("\xF0\x9F\x8E\xAC.mp4"), QString::fromUtf8("\xF0\x9F\x8E\xAC.mp4")},
        {"lone surrogate", QStringLiteral("a") + QChar(0xD800) + QStringLiteral("b"), "a\\uD800b"},
        {"tag character beyond the first plane", QString::fromUtf8("a\xF3\xA0\x80\x81"), "a\\uDB40\\uDC01"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(printableName(c.name), c.shown) << c.what;
}
