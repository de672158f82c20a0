#include "app/versioncompare.h"

#include <gtest/gtest.h>

TEST(CompareVersionsTest, Table)
{
    struct Case {
        const char *a;
        const char *b;
        int expected;
    };
    const Case cases[] = {
        {"1.9", "1.10", -1},       // numbers, not text
        {"1.10", "1.9", 1},
        {"1.2", "1.2.0", 0},       // a missing part is 0
        {"1.2.0.1", "1.2", 1},
        {"2.0.0-rc1", "2.0.0", 0}, // a part is read up to its first "-"
        {"2.0.1-rc1", "2.0.0", 1},
        {"1.0", "", 1},
        {"", "", 0},
        {"V1.0.0", "0.1.1", -1},   // a part that begins with a letter is 0
        {"0.1.1", "v0.2.0", -1},  // only the first part loses its number to the letter
        {"1..2", "1.0.2", 0},      // an empty part counts as a part
        {"0.1.1", "0.1.1", 0},
        {"0.1.1", "0.2.0", -1},
        {"10.0", "9.99.99", 1},
        {"1.x", "1.0", 0},
    };
    for (const Case &c : cases) {
        EXPECT_EQ(compareVersions(QString::fromLatin1(c.a), QString::fromLatin1(c.b)), c.expected)
            << c.a << " against " << c.b;
        EXPECT_EQ(compareVersions(QString::fromLatin1(c.b), QString::fromLatin1(c.a)), -c.expected)
            << c.b << " against " << c.a;
    }
}
