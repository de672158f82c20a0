/*
 * Checks the built-in emoji table, then the catalogue that narrows it to what a font can draw, and
 * the pictures it writes. The catalogue is static, so its font and lists outlast a test: most
 * tests place a font in a temporary folder, call reload() with that folder and then query. The
 * fixture's TearDown drops the font and the drawn pictures again. A small test font gives exact
 * expectations, and the last test uses a real colour font where one is installed.
 */
#include "graphics/emojicatalog.h"
#include "graphics/emojitable.h"

#include "support/qtprinters.h"
#include "support/tempdirtest.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QFontDatabase>
#include <QImage>
#include <QStandardPaths>

#include <array>

namespace {

const QString kTestFont = QStringLiteral(TOVEL_TEST_EMOJI_FONT);

// Makes invisible characters readable in failure messages. Numbers are padded to four digits, so
// the digit 0 shows as U+0030 and a grinning face as U+1F600.
QString codePoints(const QString &s)
{
    QStringList parts;
    for (uint cp : s.toUcs4())
        parts << QStringLiteral("U+") + QStringLiteral("%1").arg(cp, 4, 16, QLatin1Char('0')).toUpper();
    return parts.join(QLatin1Char(' '));
}

// Builds a string from code points, so that joiners and selectors stay visible in the source. A
// point above U+FFFF becomes two QChars, which is why the tests compare whole strings and not
// single characters.
QString fromPoints(std::initializer_list<char32_t> points)
{
    QString s;
    for (char32_t cp : points)
        s += QString::fromUcs4(&cp, 1);
    return s;
}

// Pins the table's size, order and contents. The nine group counts add up to 1914, so counting the
// rows one by one also confirms the declared row count.
TEST(EmojiTableTest, RowsGroupsAndSamples)
{
    ASSERT_EQ(kEmojiTableRowCount, 1914);
    ASSERT_EQ(kEmojiTableGroupCount, 9);
    const std::array<std::pair<const char *, int>, 9> groups{{{"Smileys & Emotion", 171},
                                                              {"People & Body", 388},
                                                              {"Animals & Nature", 160},
                                                              {"Food & Drink", 131},
                                                              {"Travel & Places", 219},
                                                              {"Activities", 85},
                                                              {"Objects", 266},
                                                              {"Symbols", 224},
                                                              {"Flags", 270}}};
    std::array<int, 9> counts{};
    int previousGroup = 0;
    for (const EmojiTableRow &row : kEmojiTable) {
        // Must come before the counting below, which uses the group as an index into nine slots.
        // ASSERT ends the test on a bad value.
        ASSERT_LT(row.group, 9);
        // Group numbers that never fall from one row to the next mean that each group forms a
        // single run.
        ASSERT_GE(row.group, previousGroup) << row.name << ": groups are contiguous";
        previousGroup = row.group;
        ++counts[row.group];
        for (uint cp : QString::fromUtf8(row.emoji).toUcs4())
            ASSERT_FALSE(cp >= 0x1F3FB && cp <= 0x1F3FF) << row.name << ": no skin-tone sequences";
    }
    for (int g = 0; g < 9; ++g) {
        EXPECT_STREQ(kEmojiTableGroups[g], groups[g].first);
        EXPECT_EQ(counts[g], groups[g].second) << groups[g].first;
    }

    struct Sample {
        QString emoji;
        const char *name;
        const char *subgroup;
        int group;
    };
    // One sample per kind of sequence: a single character, a character with variation selector
    // U+FE0F, a keycap (digit, selector, U+20E3), and a flag spelled as a black flag followed by
    // the tag letters g, b, e, n, g and a closing tag.
    const Sample samples[] = {
        {fromPoints({0x1F600}), "grinning face", "face smiling", 0},
        {fromPoints({0x2764, 0xFE0F}), "red heart", "heart", 0},
        {fromPoints({0x1F435}), "monkey face", "animal mammal", 2},
        {fromPoints({0x30, 0xFE0F, 0x20E3}), "keycap: 0", "keycap", 7},
        {fromPoints({0x1F3F4, 0xE0067, 0xE0062, 0xE0065, 0xE006E, 0xE0067, 0xE007F}), "flag: England", "subdivision flag", 8},
    };
    for (const Sample &sample : samples) {
        // Stays null when no row has the name; the ASSERT below then stops the test before the
        // pointer is used.
        const EmojiTableRow *found = nullptr;
        for (const EmojiTableRow &row : kEmojiTable) {
            if (QString::fromUtf8(row.name) == QLatin1String(sample.name))
                found = &row;
        }
        ASSERT_NE(found, nullptr) << sample.name;
        EXPECT_EQ(QString::fromUtf8(found->emoji), sample.emoji) << sample.name << " " << codePoints(QString::fromUtf8(found->emoji)).toStdString();
        EXPECT_STREQ(found->subgroup, sample.subgroup);
        EXPECT_EQ(found->group, sample.group);
    }
    EXPECT_STREQ(kEmojiTable[0].name, "grinning face");
    EXPECT_STREQ(kEmojiTable[kEmojiTableRowCount - 1].name, "flag: Wales");

    QStringList names;
    for (const EmojiTableRow &row : kEmojiTable)
        names << QString::fromUtf8(row.name);
    for (const char *recent : {"distorted face", "fight cloud", "hairy creature", "orca", "landslide", "trombone",
                               "treasure chest", "face with bags under eyes", "fingerprint", "flag: Sark"})
        EXPECT_TRUE(names.contains(QLatin1String(recent))) << recent;
    // Text-default characters carry their variation selector; emoji-default ones do not.
    EXPECT_TRUE(names.contains(QStringLiteral("smiling face")));
    // The loop checks only rows it meets, so the presence check above is needed to notice a
    // missing "smiling face".
    for (const EmojiTableRow &row : kEmojiTable) {
        if (QLatin1String(row.name) == QLatin1String("smiling face")) {
            EXPECT_EQ(QString::fromUtf8(row.emoji), fromPoints({0x263A, 0xFE0F}));
        }
        if (QLatin1String(row.name) == QLatin1String("neutral face")) {
            EXPECT_EQ(QString::fromUtf8(row.emoji), fromPoints({0x1F610}));
        }
    }
}

// Gives each catalogue test a known start. Pictures lie in the application's data folder, and one
// left behind would be returned by the next test without being drawn.
class EmojiCatalogTest : public tovel::test::TempDirTest {
protected:
    void TearDown() override
    {
        // A folder that does not exist holds no font, so this empties the catalogue and
        // unregisters the test font.
        EmojiCatalog::reload({tempPath(QStringLiteral("none"))});
        QDir(emojiFolder()).removeRecursively();
    }

    // Works out the picture folder independently of the catalogue; the picture test compares the
    // two.
    static QString emojiFolder()
    {
        return QDir(QStandardPaths::writableLocation(QStandardPaths::AppDataLocation)).filePath(QStringLiteral("emoji"));
    }

    // Copies the test font to a path below the temporary folder. QFile::copy neither makes folders
    // nor replaces a file, so the parents are made here and each target must be new. The check is
    // an EXPECT because ASSERT cannot be used in a function that returns a value.
    QString placeFont(const QString &relative)
    {
        const QString target = tempPath(relative);
        QDir().mkpath(QFileInfo(target).absolutePath());
        EXPECT_TRUE(QFile::copy(kTestFont, target));
        return target;
    }
};

// Without a font the catalogue must answer each query with an empty result, also for an emoji that
// is in the table.
TEST_F(EmojiCatalogTest, NoFontMeansNothing)
{
    EmojiCatalog::reload({tempPath(QStringLiteral("empty"))});
    EXPECT_TRUE(EmojiCatalog::fontFamily().isEmpty());
    EXPECT_TRUE(EmojiCatalog::emojis().isEmpty());
    EXPECT_TRUE(EmojiCatalog::groups().isEmpty());
    EXPECT_TRUE(EmojiCatalog::imagePath(fromPoints({0x1F600})).isEmpty());
}

// The font lacks joiners, variation selectors and tag characters, yet sequences that contain them
// are expected. They must therefore not count as missing: man, woman and boy are enough for
// "family: man, woman, boy", although the string also holds two joiners.
TEST_F(EmojiCatalogTest, FilterKeepsExactlyWhatTheFontSupports)
{
    placeFont(QStringLiteral("fonts/test.ttf"));
    EmojiCatalog::reload({tempPath(QStringLiteral("fonts"))});
    EXPECT_EQ(EmojiCatalog::fontFamily(), QStringLiteral("Tovel Test Emoji"));

    QStringList names;
    for (const EmojiEntry &e : EmojiCatalog::emojis())
        names << e.name;
    // The font maps 0, U+20E3, U+2764, U+1F3F4, boy, man, woman and grinning face, nothing else.
    const QStringList expected{
        QStringLiteral("grinning face"),
        QStringLiteral("red heart"),
        QStringLiteral("boy"),
        QStringLiteral("man"),
        QStringLiteral("woman"),
        QStringLiteral("couple with heart: woman, man"),
        QStringLiteral("couple with heart: man, man"),
        QStringLiteral("couple with heart: woman, woman"),
        QStringLiteral("family: man, woman, boy"),
        QStringLiteral("family: man, woman, boy, boy"),
        QStringLiteral("family: man, man, boy"),
        QStringLiteral("family: man, man, boy, boy"),
        QStringLiteral("family: woman, woman, boy"),
        QStringLiteral("family: woman, woman, boy, boy"),
        QStringLiteral("family: man, boy"),
        QStringLiteral("family: man, boy, boy"),
        QStringLiteral("family: woman, boy"),
        QStringLiteral("family: woman, boy, boy"),
        QStringLiteral("keycap: 0"),
        QStringLiteral("black flag"),
        QStringLiteral("flag: England"),
        QStringLiteral("flag: Scotland"),
        QStringLiteral("flag: Wales"),
    };
    // List equality covers order as well as content, so this also shows that filtering keeps the
    // table's order.
    EXPECT_EQ(names, expected);
    // Groups left without an emoji drop out: only four of the nine remain.
    EXPECT_EQ(EmojiCatalog::groups(),
              (QStringList{QStringLiteral("Smileys & Emotion"), QStringLiteral("People & Body"),
                           QStringLiteral("Symbols"), QStringLiteral("Flags")}));
    const QList<EmojiEntry> entries = EmojiCatalog::emojis();
    EXPECT_EQ(entries[0].emoji, fromPoints({0x1F600}));
    EXPECT_EQ(entries[0].group, QStringLiteral("Smileys & Emotion"));
    EXPECT_EQ(entries[0].subgroup, QStringLiteral("face smiling"));
    // Entry 8 in the list above is "family: man, woman, boy": three people joined by U+200D.
    EXPECT_EQ(entries[8].emoji, fromPoints({0x1F468, 0x200D, 0x1F469, 0x200D, 0x1F466}));
    // Entry 5 is the woman and man with a heart, whose selector U+FE0F must survive the filtering.
    EXPECT_EQ(entries[5].emoji, fromPoints({0x1F469, 0x200D, 0x2764, 0xFE0F, 0x200D, 0x1F468}));
}

TEST_F(EmojiCatalogTest, FindsTheFontFile)
{
    // Files that must not be chosen hold no font: choosing one would leave the catalogue empty.
    const auto junk = [this](const QString &relative) {
        QDir().mkpath(QFileInfo(tempPath(relative)).absolutePath());
        QFile f(tempPath(relative));
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("not a font");
    };
    // "real" files receive the test font and "junk" files only text, while "dirs" is the search
    // order given to reload(). The right choice shows as the test font's family name.
    struct Case {
        QString name;
        QStringList real;
        QStringList junk;
        QStringList dirs;
    };
    // In the second case x comes before y, and z.ttc before zz.ttf. In the last, the first folder
    // is missing and the second has a font name only two levels down, which the search must not
    // reach, so the third supplies the font.
    const Case cases[] = {
        {QStringLiteral("a file directly inside beats a sub-directory that sorts first"),
         {QStringLiteral("a/zz.otf")}, {QStringLiteral("a/0sub/first.ttf")}, {QStringLiteral("a")}},
        {QStringLiteral("the first sub-directory with a font, its first file"),
         {QStringLiteral("b/x/z.ttc")}, {QStringLiteral("b/y/a.ttf"), QStringLiteral("b/x/zz.ttf")}, {QStringLiteral("b")}},
        {QStringLiteral("name order decides, not the extension"),
         {QStringLiteral("c/a.ttc")}, {QStringLiteral("c/b.otf"), QStringLiteral("c/c.ttf")}, {QStringLiteral("c")}},
        {QStringLiteral("a directory without fonts gives way to the next"),
         {QStringLiteral("e/f.ttf")}, {QStringLiteral("d/sub/deeper/g.ttf"), QStringLiteral("d/readme.txt")},
         {QStringLiteral("missing"), QStringLiteral("d"), QStringLiteral("e")}},
    };
    // The cases share one temporary folder but use different top-level names, so files from one
    // are not seen by another.
    for (const Case &c : cases) {
        for (const QString &r : c.real)
            placeFont(r);
        for (const QString &j : c.junk)
            junk(j);
        QStringList dirs;
        for (const QString &d : c.dirs)
            dirs << tempPath(d);
        EmojiCatalog::reload(dirs);
        EXPECT_EQ(EmojiCatalog::fontFamily(), QStringLiteral("Tovel Test Emoji")) << c.name.toStdString();
        // And the other way round: the chosen file itself refused leaves no font.
        QFile::remove(tempPath(c.real.first()));
        // Now every file of the case is junk, so reload() must let go of the font it had. Removing
        // the copy first matters if the source font is read-only: QFile::copy passes permissions
        // on, and the copy could not be opened for writing.
        junk(c.real.first());
        EmojiCatalog::reload(dirs);
        EXPECT_TRUE(EmojiCatalog::fontFamily().isEmpty()) << c.name.toStdString();
        EXPECT_TRUE(EmojiCatalog::emojis().isEmpty());
    }
}

// reload() without arguments uses the default search places, and this variable can add a folder to
// them.
TEST_F(EmojiCatalogTest, DefaultSearchReadsTheEnvironmentVariable)
{
    placeFont(QStringLiteral("env/f.ttf"));
    qputenv("TOVEL_EMOJI_FONT_DIR", tempPath(QStringLiteral("env")).toLocal8Bit());
    EmojiCatalog::reload();
    // Unset before the expectation, because the environment belongs to the whole process and later
    // tests would see it.
    qunsetenv("TOVEL_EMOJI_FONT_DIR");
    EXPECT_EQ(EmojiCatalog::fontFamily(), QStringLiteral("Tovel Test Emoji"));
}

// Qt's font list is shared by the whole application, so a font not unregistered would stay
// available after the catalogue had dropped it. The ASSERT in the middle proves that it was
// registered at all.
TEST_F(EmojiCatalogTest, ReloadUnregistersTheOldFont)
{
    placeFont(QStringLiteral("fonts/test.ttf"));
    EmojiCatalog::reload({tempPath(QStringLiteral("fonts"))});
    ASSERT_TRUE(QFontDatabase::families().contains(QStringLiteral("Tovel Test Emoji")));
    EmojiCatalog::reload({tempPath(QStringLiteral("none"))});
    EXPECT_FALSE(QFontDatabase::families().contains(QStringLiteral("Tovel Test Emoji")));
    EXPECT_TRUE(EmojiCatalog::emojis().isEmpty());
    EXPECT_TRUE(EmojiCatalog::groups().isEmpty());
}

// The name is each code point in lower-case hex, joined by dashes and without padding: the digit 0
// gives "30". Selectors and tags are kept, so sequences that differ only in those get different
// files. No font is needed.
TEST(EmojiImageFileNameTest, Cases)
{
    EXPECT_EQ(EmojiCatalog::imageFileName(fromPoints({0x1F600})), QStringLiteral("1f600.png"));
    EXPECT_EQ(EmojiCatalog::imageFileName(fromPoints({0x2764, 0xFE0F})), QStringLiteral("2764-fe0f.png"));
    EXPECT_EQ(EmojiCatalog::imageFileName(fromPoints({0x30, 0xFE0F, 0x20E3})), QStringLiteral("30-fe0f-20e3.png"));
    EXPECT_EQ(EmojiCatalog::imageFileName(fromPoints({0x1F3F4, 0xE0067, 0xE0062, 0xE0065, 0xE006E, 0xE0067, 0xE007F})),
              QStringLiteral("1f3f4-e0067-e0062-e0065-e006e-e0067-e007f.png"));
}

// The ink rectangle of a picture's non-transparent pixels.
QRect inkBounds(const QImage &image)
{
    // Only pixels more than half opaque count, so faint smoothed edges do not widen the result.
    // Uniting with an empty QRect gives the other rectangle, which makes the first pixel the
    // start. A blank picture, or one that failed to load, gives an empty rectangle.
    QRect ink;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            if (qAlpha(image.pixel(x, y)) > 127)
                ink |= QRect(x, y, 1, 1);
    return ink;
}

// Follows one picture from its first drawing to a repeated request. The order matters: the size
// and position checks need the drawn picture, which the marker then replaces.
TEST_F(EmojiCatalogTest, ImageIsCentredDrawnOnceAndWrittenWhole)
{
    placeFont(QStringLiteral("fonts/test.ttf"));
    EmojiCatalog::reload({tempPath(QStringLiteral("fonts"))});
    const QString smile = fromPoints({0x1F600});
    EXPECT_TRUE(EmojiCatalog::imagePath(QString()).isEmpty());

    const QString path = EmojiCatalog::imagePath(smile);
    ASSERT_EQ(path, QDir(emojiFolder()).filePath(QStringLiteral("1f600.png")));
    const QImage image(path);
    ASSERT_EQ(image.size(), QSize(160, 160));
    // The test glyph's ink fills its whole cell: the square is centred with its side about 152.
    const QRect ink = inkBounds(image);
    // QRect::center() works in whole pixels and rounds down. Ink from 4 to 155 is 152 wide and
    // gives 79, so adding the half makes 79.5, well within the tolerance around 80.
    EXPECT_NEAR(ink.center().x() + 0.5, 80.0, 1.5);
    EXPECT_NEAR(ink.center().y() + 0.5, 80.0, 1.5);
    EXPECT_NEAR(std::max(ink.width(), ink.height()), 152, 3);
    // Nothing but the picture is left in the folder: no temporary file.
    EXPECT_EQ(QDir(emojiFolder()).entryList(QDir::Files), QStringList{QStringLiteral("1f600.png")});

    // Drawn once: a second request returns the file as it is, also after the font is gone.
    QImage marker(8, 8, QImage::Format_ARGB32);
    // A small red square takes the picture's place. Its 8 by 8 size tells it from a fresh drawing,
    // which would be 160 by 160.
    marker.fill(Qt::red);
    ASSERT_TRUE(marker.save(path, "PNG"));
    EmojiCatalog::reload({tempPath(QStringLiteral("none"))});
    placeFont(QStringLiteral("other/test.ttf"));
    // With a font loaded again the catalogue could redraw the picture, so the marker surviving
    // shows that the existing file was used.
    EmojiCatalog::reload({tempPath(QStringLiteral("other"))});
    EXPECT_EQ(EmojiCatalog::imagePath(smile), path);
    EXPECT_EQ(QImage(path).size(), QSize(8, 8));

    // A sequence draws too.
    const QString keycap = EmojiCatalog::imagePath(fromPoints({0x30, 0xFE0F, 0x20E3}));
    EXPECT_TRUE(keycap.endsWith(QStringLiteral("/30-fe0f-20e3.png")));
    // A file that is missing or blank would give an empty rectangle here.
    EXPECT_FALSE(inkBounds(QImage(keycap)).isEmpty());
}

// A plain file takes the name of the picture folder, so the folder cannot be made. Unlike removed
// permissions, this also stops the superuser.
TEST_F(EmojiCatalogTest, UnwritableFolderGivesNoPath)
{
    placeFont(QStringLiteral("fonts/test.ttf"));
    EmojiCatalog::reload({tempPath(QStringLiteral("fonts"))});
    // The parent must exist, or the blocking file itself could not be created.
    QDir().mkpath(QFileInfo(emojiFolder()).absolutePath());
    QFile blocker(emojiFolder());
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    EXPECT_TRUE(EmojiCatalog::imagePath(fromPoints({0x1F600})).isEmpty());
    // TearDown removes a folder, not a plain file, so the blocker has to go here or it would stop
    // later tests from writing pictures.
    QFile::remove(emojiFolder());
}

// The real colour emoji font from Debian, for a look by eye at what the picker and clips show.
TEST_F(EmojiCatalogTest, ColourEmojiFontForALookByEye)
{
    const QString noto = QStringLiteral("/usr/share/fonts/truetype/noto");
    if (!QFileInfo::exists(noto + QStringLiteral("/NotoColorEmoji.ttf")))
        GTEST_SKIP() << "fonts-noto-color-emoji is not installed";
    EmojiCatalog::reload({noto});
    ASSERT_FALSE(EmojiCatalog::fontFamily().isEmpty());
    const QList<EmojiEntry> entries = EmojiCatalog::emojis();
    // This font predates the newest emoji, so a part of the table is left out.
    EXPECT_GT(entries.size(), 1700);
    // Holds only while the installed font lacks some rows of the table; a font that covers them
    // all would fail here.
    EXPECT_LT(entries.size(), kEmojiTableRowCount);
    EXPECT_EQ(EmojiCatalog::groups().size(), 9);

    const QString out = QStringLiteral(TOVEL_TEST_OUTPUT_DIR "/emoji");
    // Clears the pictures of an earlier run. This is needed because QFile::copy below does not
    // replace existing files.
    QDir(out).removeRecursively();
    QDir().mkpath(out);
    for (const QString &emoji : {fromPoints({0x1F600}), fromPoints({0x2764, 0xFE0F}), fromPoints({0x1F435}),
                                 fromPoints({0x30, 0xFE0F, 0x20E3}),
                                 fromPoints({0x1F3F4, 0xE0067, 0xE0062, 0xE0065, 0xE006E, 0xE0067, 0xE007F}),
                                 fromPoints({0x1F468, 0x200D, 0x1F469, 0x200D, 0x1F466})}) {
        const QString path = EmojiCatalog::imagePath(emoji);
        ASSERT_FALSE(path.isEmpty()) << codePoints(emoji).toStdString();
        const QImage image(path);
        EXPECT_EQ(image.size(), QSize(160, 160));
        const QRect ink = inkBounds(image);
        // A real glyph need not fill its cell as the test glyph does, so the size has only a lower
        // bound. The width check that follows catches a family drawn as three people in a row,
        // which would be far wider than high.
        EXPECT_GT(std::max(ink.width(), ink.height()), 100) << codePoints(emoji).toStdString();
        // One glyph, not the pieces of a sequence side by side.
        EXPECT_LT(ink.width(), ink.height() * 1.5) << codePoints(emoji).toStdString();
        // The tolerance is wider than for the test font because real drawings need not be
        // symmetrical.
        EXPECT_NEAR(ink.center().x(), 80, 12) << codePoints(emoji).toStdString();
        EXPECT_NEAR(ink.center().y(), 80, 12) << codePoints(emoji).toStdString();
        // Copied out because TearDown deletes the catalogue's own folder, while these are meant to
        // be looked at after the run.
        QFile::copy(path, QDir(out).filePath(QFileInfo(path).fileName()));
    }
}

} // namespace
