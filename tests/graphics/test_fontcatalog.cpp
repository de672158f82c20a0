/*
 * Builds small font packs in a temporary folder, points the catalog at them with a reload and
 * checks what it then reports: families and their order, faces, the QFont chosen for a text style,
 * and the fonts registered with Qt. The catalog is reached through static calls, so its state
 * outlives a test, and a fixture teardown reloads it from a folder that holds no packs. A pack
 * must be complete on disk before the reload that reads it, and families are looked up after that
 * reload. The face matching examples build families in memory instead, and one test reads the
 * packs shipped with the program.
 */
#include "graphics/fontcatalog.h"
#include "model/textstyle.h"
#include "model/textstylepresets.h"

#include "support/qtprinters.h"
#include "support/tempdirtest.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QFontDatabase>
#include <QFontInfo>
#include <QRawFont>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

namespace {

// The tests copy real faces from this folder, so the DejaVu fonts have to be installed here or the
// copies fail their expectations. The trailing slash matters because file names are appended
// directly.
const QString kDejaVu = QStringLiteral("/usr/share/fonts/truetype/dejavu/");

// One entry of a manifest's "faces" list together with the file to put behind it. The field order
// is used by the brace initializers in the tests: source, weight, italic, style name. An empty
// source writes the manifest entry but no file, which is how a test gets a face whose file is
// missing.
struct FaceFixture {
    QString source; // file under the DejaVu folder, or literal bytes when it starts with '!'
    // Held as a JSON value and not an int, so a test can write a fraction such as 350.5 or a
    // string such as "700". Undefined leaves the key out of the manifest.
    QJsonValue weight = QJsonValue::Undefined;
    bool italic = false;
    // Left out of the manifest when empty.
    QString styleName;
};

// Gives the catalog tests their pack builders and their cleanup. Search folders are named relative
// to the temporary folder, so "s" in a test means tempPath("s").
class FontCatalogTest : public tovel::test::TempDirTest {
protected:
    // Drops the test's packs from the static catalog, so the next test does not start with
    // families whose files lived in this test's folder. No test creates "none", so the reload
    // finds nothing there.
    void TearDown() override { FontCatalog::reload({tempPath(QStringLiteral("none"))}); }

    // Writes a pack folder with a "family.json" and copies of the face files.
    QString makePack(const QString &searchDir, const QString &packName, const QJsonObject &extra,
                     const QList<FaceFixture> &faces)
    {
        // The pack becomes a subfolder of the search folder: searchDir "a" and packName "p1" give
        // a/p1. Calls with the same searchDir put their packs side by side.
        const QString dir = QDir(tempPath(searchDir)).filePath(packName);
        // EXPECT and not ASSERT in this helper, because a fatal GoogleTest assertion needs a
        // function that returns void.
        EXPECT_TRUE(QDir().mkpath(dir));
        QJsonArray faceList;
        int n = 0;
        for (const FaceFixture &fixture : faces) {
            // Files are named by their place in the list, starting at face0.ttf, whatever the
            // source was called. Tests rely on this when they look for "face2.ttf" or replace
            // "face0.ttf". The number also advances for a face with no file.
            const QString fileName = QStringLiteral("face%1.ttf").arg(n++);
            const QString target = QDir(dir).filePath(fileName);
            if (fixture.source.startsWith(QLatin1Char('!'))) {
                // The file object lives in this block only, so the bytes are flushed and the file
                // closed before the next face is handled.
                QFile f(target);
                EXPECT_TRUE(f.open(QIODevice::WriteOnly));
                // Drops the '!' marker and writes the rest as the file's content, which gives a
                // file that exists but is not a font.
                f.write(fixture.source.mid(1).toUtf8());
            } else if (!fixture.source.isEmpty()) {
                // QFile::copy refuses to overwrite, so a pack name can be used once per search
                // folder within a test.
                EXPECT_TRUE(QFile::copy(kDejaVu + fixture.source, target)) << fixture.source.toStdString();
            }
            // The italic flag is written even when false, and it comes from the fixture, not from
            // the font file. A slanted file can therefore be declared upright.
            QJsonObject face{{QStringLiteral("file"), fileName}, {QStringLiteral("italic"), fixture.italic}};
            if (!fixture.weight.isUndefined())
                face.insert(QStringLiteral("weight"), fixture.weight);
            if (!fixture.styleName.isEmpty())
                face.insert(QStringLiteral("styleName"), fixture.styleName);
            faceList.append(face);
        }
        // The face list is put in last, so a "faces" key in extra would be replaced by it.
        QJsonObject manifest = extra;
        manifest.insert(QStringLiteral("faces"), faceList);
        QFile json(QDir(dir).filePath(QStringLiteral("family.json")));
        EXPECT_TRUE(json.open(QIODevice::WriteOnly));
        // The manifest reaches the disk when json is destroyed on return, so a caller can reload
        // as soon as it has the folder path.
        json.write(QJsonDocument(manifest).toJson());
        return dir;
    }

    // Writes a pack with a single upright face of weight 400. These packs share the same DejaVu
    // Sans source, so they differ in manifest data alone and report the same Qt family. An empty
    // category is still written, as an empty string.
    QString makeSimplePack(const QString &searchDir, const QString &packName, const QString &family,
                           const QString &category = QString(), int order = 0)
    {
        return makePack(searchDir, packName,
                        {{QStringLiteral("family"), family},
                         {QStringLiteral("category"), category},
                         {QStringLiteral("order"), order}},
                        {{QStringLiteral("DejaVuSans.ttf"), 400}});
    }

    // Keeps the catalog's order, so comparing the result with a list checks the sorting as well as
    // the content.
    static QStringList names(const QList<FontCatalogFamily> &families)
    {
        QStringList out;
        for (const FontCatalogFamily &f : families)
            out << f.family;
        return out;
    }
};

// Three packs claim one name in different letter case. The winner is p1: its folder "a" is listed
// before "b", and within "a" it comes before p2. The leading "missing" folder does not exist and
// must not stop the search of the folders after it.
TEST_F(FontCatalogTest, FirstPackOfANameWinsInAnyLetterCase)
{
    const QString first = makeSimplePack(QStringLiteral("a"), QStringLiteral("p1"), QStringLiteral("Inter"));
    makeSimplePack(QStringLiteral("a"), QStringLiteral("p2"), QStringLiteral("inter"));
    makeSimplePack(QStringLiteral("b"), QStringLiteral("p0"), QStringLiteral("INTER"));
    FontCatalog::reload({tempPath(QStringLiteral("missing")), tempPath(QStringLiteral("a")), tempPath(QStringLiteral("b"))});

    EXPECT_EQ(names(FontCatalog::families()), QStringList{QStringLiteral("Inter")});
    // The lookup ignores letter case but returns the name as the winning manifest spells it.
    const FontCatalogFamily *found = FontCatalog::family(QStringLiteral("INTER"));
    ASSERT_NE(found, nullptr);
    EXPECT_EQ(found->family, QStringLiteral("Inter"));
    // The folder tells the three packs apart, since they contain the same face file.
    EXPECT_EQ(found->dir, first);
    // The manifest name and the name Qt knows the font by are separate: the pack calls itself
    // Inter while the file inside is DejaVu Sans.
    EXPECT_EQ(found->qtFamily, QStringLiteral("DejaVu Sans"));
    EXPECT_EQ(FontCatalog::family(QStringLiteral("Roboto")), nullptr);
}

// Each pack here fails at a different stage: the family name, the face file, the face list, Qt's
// own loading of the font, or the manifest itself. One reload reads them together, so none of them
// may add a family.
TEST_F(FontCatalogTest, UnusablePacksAddNothing)
{
    makePack(QStringLiteral("s"), QStringLiteral("empty-family"), {{QStringLiteral("family"), QString()}},
             {{QStringLiteral("DejaVuSans.ttf")}});
    makePack(QStringLiteral("s"), QStringLiteral("no-family"), {{QStringLiteral("id"), QStringLiteral("x")}},
             {{QStringLiteral("DejaVuSans.ttf")}});
    makePack(QStringLiteral("s"), QStringLiteral("missing-file"), {{QStringLiteral("family"), QStringLiteral("Gone")}},
             {{QString()}});
    makePack(QStringLiteral("s"), QStringLiteral("no-faces"), {{QStringLiteral("family"), QStringLiteral("Bare")}}, {});
    makePack(QStringLiteral("s"), QStringLiteral("rejected"), {{QStringLiteral("family"), QStringLiteral("Junk")}},
             {{QStringLiteral("!this is not a font")}});
    QDir().mkpath(tempPath(QStringLiteral("s/no-manifest")));
    QDir().mkpath(tempPath(QStringLiteral("s/bad-json")));
    QFile bad(tempPath(QStringLiteral("s/bad-json/family.json")));
    ASSERT_TRUE(bad.open(QIODevice::WriteOnly));
    // Valid JSON, but the root is an array where a manifest is an object, so parsing succeeds and
    // the shape of the content is what rules it out.
    bad.write("[\"Inter\"]");
    // Closed by hand because the file object stays in scope during the reload, and buffered bytes
    // might not be on disk yet.
    bad.close();

    // Static so that the handler below can use it without a capture; a lambda that captures cannot
    // be converted to the plain function pointer Qt takes. It keeps its content between runs of
    // the test in one process, hence the clear.
    static QStringList warnings;
    warnings.clear();
    const QtMessageHandler previous = qInstallMessageHandler(
        [](QtMsgType type, const QMessageLogContext &, const QString &msg) {
            if (type == QtWarningMsg)
                warnings << msg;
        });
    FontCatalog::reload({tempPath(QStringLiteral("s"))});
    // The old handler goes back right after the reload, so messages from the checks below are not
    // collected.
    qInstallMessageHandler(previous);

    EXPECT_TRUE(FontCatalog::families().isEmpty());
    // Looks for this one message among the warnings and does not compare the whole list, so other
    // warnings during the reload do no harm. The path names the pack by folder and face0.ttf, its
    // first face.
    EXPECT_TRUE(warnings.contains(QStringLiteral("FontCatalog: Qt rejected %1").arg(tempPath(QStringLiteral("s/rejected/face0.ttf")))))
        << warnings.join(QLatin1Char('\n')).toStdString();
}

// Weights are held to 100..900: 1000 becomes 900 and 50 becomes 100. A missing weight reads as
// 400. The faces are then ordered by weight, and upright comes before italic at the same weight.
TEST_F(FontCatalogTest, FaceWeightsAreClampedAndFacesSorted)
{
    makePack(QStringLiteral("s"), QStringLiteral("p"), {{QStringLiteral("family"), QStringLiteral("Weights")}},
             {
                 {QStringLiteral("DejaVuSans-Bold.ttf"), 1000},
                 {QStringLiteral("DejaVuSans-Oblique.ttf"), QJsonValue::Undefined, true, QStringLiteral("Oblique")},
                 {QStringLiteral("DejaVuSans-ExtraLight.ttf"), 50},
                 {QStringLiteral("DejaVuSans.ttf"), 350.5},
                 {QStringLiteral("DejaVuSans-BoldOblique.ttf"), QStringLiteral("700")},
             });
    // The manifest lists the faces as 1000, none, 50, 350.5 and "700", so the catalog has to
    // reorder them for the checks below to hold.
    FontCatalog::reload({tempPath(QStringLiteral("s"))});
    const FontCatalogFamily *family = FontCatalog::family(QStringLiteral("weights"));
    ASSERT_NE(family, nullptr);
    QList<std::pair<int, bool>> faces;
    for (const FontCatalogFace &f : family->faces)
        faces.append({f.weight, f.italic});
    // 350.5 and the string "700" are not whole numbers and read as 400.
    const QList<std::pair<int, bool>> expected{{100, false}, {400, false}, {400, true}, {400, false}, {900, false}};
    ASSERT_EQ(faces.size(), 5);
    EXPECT_EQ(faces[0], expected[0]);
    EXPECT_EQ(faces[4], expected[4]);
    // At weight 400 the two upright faces come before the italic one.
    EXPECT_FALSE(faces[1].second);
    // The uprights at 400 come from the DejaVuSans and BoldOblique files. The second counts as
    // upright because its manifest entry says so, even though its glyphs are slanted.
    EXPECT_FALSE(faces[2].second);
    EXPECT_TRUE(faces[3].second);
    EXPECT_EQ(family->faces[3].styleName, QStringLiteral("Oblique"));
    // The lightest face was third in the manifest, so its file is face2.ttf. This shows that the
    // path moves with its weight when the faces are sorted.
    EXPECT_TRUE(family->faces[0].file.endsWith(QStringLiteral("/p/face2.ttf")));
    // Two upright faces have weight 400, but the list names that weight once.
    EXPECT_EQ(family->uprightWeights(), (QList<int>{100, 400, 900}));
    EXPECT_TRUE(family->hasItalic());
}

// Categories compare by code unit, so "Zany" comes before "clean" because capital Z has a lower
// code than small c. Within "clean", Delta and Gamma share order 1 and fall back to the name, and
// Beta with order 2 follows them. The sort does not use the display order of the categories, where
// "impact" leads.
TEST_F(FontCatalogTest, FamiliesSortByCategoryCodeUnitsThenOrderThenName)
{
    makeSimplePack(QStringLiteral("s"), QStringLiteral("1"), QStringLiteral("Zeta"), QStringLiteral("playful"));
    makeSimplePack(QStringLiteral("s"), QStringLiteral("2"), QStringLiteral("Beta"), QStringLiteral("clean"), 2);
    makeSimplePack(QStringLiteral("s"), QStringLiteral("3"), QStringLiteral("Alpha"), QStringLiteral("impact"));
    makeSimplePack(QStringLiteral("s"), QStringLiteral("4"), QStringLiteral("Delta"), QStringLiteral("clean"), 1);
    makeSimplePack(QStringLiteral("s"), QStringLiteral("5"), QStringLiteral("Gamma"), QStringLiteral("clean"), 1);
    makeSimplePack(QStringLiteral("s"), QStringLiteral("6"), QStringLiteral("Omega"), QStringLiteral("Zany"));
    // The pack folders are numbered in a different order from the expected result, so reading them
    // in folder order would not pass.
    FontCatalog::reload({tempPath(QStringLiteral("s"))});
    const QStringList expected{QStringLiteral("Omega"), QStringLiteral("Delta"), QStringLiteral("Gamma"),
                               QStringLiteral("Beta"), QStringLiteral("Alpha"), QStringLiteral("Zeta")};
    EXPECT_EQ(names(FontCatalog::families()), expected);
    // The index follows the sorted positions.
    for (const QString &name : expected)
        EXPECT_EQ(FontCatalog::family(name.toUpper())->family, name);
}

// Calling reload without arguments uses the default search folders, and a folder named by the
// variable is one of them.
TEST_F(FontCatalogTest, DefaultSearchReadsTheEnvironmentVariable)
{
    makeSimplePack(QStringLiteral("env"), QStringLiteral("p"), QStringLiteral("From Env"));
    // Has to be set before the reload, which is when the variable is expected to take effect.
    // Environment values are bytes, so the path goes through the local encoding.
    qputenv("TOVEL_FONTS_DIR", tempPath(QStringLiteral("env")).toLocal8Bit());
    FontCatalog::reload();
    // Cleared at once because the environment belongs to the whole process, and the shipped pack
    // test also reloads with the default search.
    qunsetenv("TOVEL_FONTS_DIR");
    // Beside the packs shipped with the program.
    const FontCatalogFamily *fromEnv = FontCatalog::family(QStringLiteral("From Env"));
    ASSERT_NE(fromEnv, nullptr);
    EXPECT_EQ(fromEnv->dir, QDir(tempPath(QStringLiteral("env"))).filePath(QStringLiteral("p")));
    // This pack has an empty category, and an empty string sorts before a non-empty one, so it
    // leads the shipped families.
    EXPECT_EQ(names(FontCatalog::families()).first(), QStringLiteral("From Env")) << "no category sorts first";
}

// Needs no files and no reload: the families are filled in by hand, so this covers the choice of a
// face and nothing else. The nearest weight wins. At equal distance the request decides: 300
// between 200 and 400 goes to the lighter face, while 400 between 300 and 500 and 600 between 500
// and 700 go to the heavier one.
TEST(FontCatalogFamilyTest, BestFaceExamples)
{
    // Lists the upright faces first and the italic ones after them, in the order given. Nothing is
    // sorted here, so the tests below control the order of the faces.
    const auto familyOf = [](const QList<int> &upright, const QList<int> &italic) {
        FontCatalogFamily f;
        for (int w : upright)
            f.faces.append({w, false, QString(), QString()});
        for (int w : italic)
            f.faces.append({w, true, QString(), QString()});
        return f;
    };
    struct Case {
        QList<int> upright;
        int request;
        int expected;
    };
    // Each row is the upright weights, the requested weight and the expected one. For example, 600
    // against 400 and 700 is 200 and 100 away, so 700 is chosen.
    const Case cases[] = {
        {{300, 500, 700}, 600, 700}, {{300, 500, 700}, 350, 300}, {{300, 500, 700}, 400, 500},
        {{300, 500, 700}, 900, 700}, {{400, 700}, 600, 700},      {{400, 700}, 300, 400},
        {{200, 400}, 300, 200},      {{400}, 400, 400},           {{100, 900}, 100, 100},
    };
    for (const Case &c : cases) {
        const FontCatalogFamily family = familyOf(c.upright, {});
        const FontCatalogFace *face = family.bestFace(c.request, false);
        ASSERT_NE(face, nullptr);
        EXPECT_EQ(face->weight, c.expected) << "request " << c.request;
    }
    const FontCatalogFamily uprightOnly = familyOf({400, 700}, {});
    // Slant is a hard condition in bestFace: a request for italic gets null and not an upright
    // face. Falling back to an upright face happens in FontCatalog::font, which the style test
    // covers.
    EXPECT_EQ(uprightOnly.bestFace(400, true), nullptr);
    EXPECT_FALSE(uprightOnly.hasItalic());
    const FontCatalogFamily mixed = familyOf({400}, {700});
    // The upright face matches 400 exactly, but the italic one, 300 away, is returned because
    // slant counts before weight.
    EXPECT_EQ(mixed.bestFace(400, true)->weight, 700);
    EXPECT_TRUE(mixed.bestFace(400, true)->italic);

    // Equal scores: the earlier face wins.
    FontCatalogFamily twins = familyOf({500, 500}, {});
    // The faces are equal in weight and slant, so the name marks the second one. An empty name in
    // the result means the first was taken.
    twins.faces[1].styleName = QStringLiteral("second");
    EXPECT_TRUE(twins.bestFace(500, false)->styleName.isEmpty());

    FontCatalogFamily weights = familyOf({400, 700}, {700});
    // The faces are now 700 italic, 700 upright, 400 upright, and one more 400 upright is added.
    // The result must still be ascending and free of duplicates, so uprightWeights cannot lean on
    // the faces being sorted already.
    std::swap(weights.faces[0], weights.faces[2]);
    weights.faces.append({400, false, QString(), QString()});
    EXPECT_EQ(weights.uprightWeights(), (QList<int>{400, 700}));
}

// The order is fixed by hand and is not alphabetical. The ids are plain strings of the kind the
// manifests carry under "category", so changing one would separate packs from their category.
TEST(FontCatalogCategoriesTest, FourInDisplayOrder)
{
    const QList<FontCategory> categories = FontCatalog::categories();
    ASSERT_EQ(categories.size(), 4);
    EXPECT_EQ(categories[0].id, QStringLiteral("impact"));
    EXPECT_EQ(categories[0].label, QStringLiteral("High-Impact & Bold"));
    EXPECT_EQ(categories[1].id, QStringLiteral("clean"));
    EXPECT_EQ(categories[1].label, QStringLiteral("Clean & Minimal"));
    EXPECT_EQ(categories[2].id, QStringLiteral("editorial"));
    EXPECT_EQ(categories[2].label, QStringLiteral("Classy & Editorial"));
    EXPECT_EQ(categories[3].id, QStringLiteral("playful"));
    EXPECT_EQ(categories[3].label, QStringLiteral("Creative & Playful"));
}

// Follows a text style to the QFont it yields. For a catalogued family the font takes the Qt
// family, weight, slant and style name of the chosen face, not of the request. Pixel sizes below 4
// are raised to 4.
TEST_F(FontCatalogTest, FontForAStyle)
{
    makePack(QStringLiteral("s"), QStringLiteral("p"), {{QStringLiteral("family"), QStringLiteral("Deja Test")}},
             {
                 {QStringLiteral("DejaVuSans.ttf"), 400, false, QStringLiteral("Book")},
                 {QStringLiteral("DejaVuSans-Bold.ttf"), 700, false, QStringLiteral("Bold")},
             });
    // The regular face is upright and the bold one is the only italic, so an italic request at 400
    // has to cross to weight 700.
    makePack(QStringLiteral("s"), QStringLiteral("q"), {{QStringLiteral("family"), QStringLiteral("Deja Italic")}},
             {
                 {QStringLiteral("DejaVuSans.ttf"), 400},
                 {QStringLiteral("DejaVuSans-BoldOblique.ttf"), 700, true},
             });
    FontCatalog::reload({tempPath(QStringLiteral("s"))});

    struct Case {
        QString family;
        int weight;
        bool italic;
        int pixelSize;
        QString qtFamily;
        int expectedWeight;
        bool expectedItalic;
        int expectedPixels;
        QString styleName;
    };
    // In the first row 600 is 100 from 700 and 200 from 400, so the Bold face is used and the font
    // reports 700. Letter case in the family name makes no difference.
    const Case cases[] = {
        {QStringLiteral("deja test"), 600, false, 40, QStringLiteral("DejaVu Sans"), 700, false, 40, QStringLiteral("Bold")},
        {QStringLiteral("DEJA TEST"), 300, false, 3, QStringLiteral("DejaVu Sans"), 400, false, 4, QStringLiteral("Book")},
        // No italic face: the nearest upright one, not slanted.
        {QStringLiteral("Deja Test"), 700, true, 0, QStringLiteral("DejaVu Sans"), 700, false, 4, QStringLiteral("Bold")},
        {QStringLiteral("Deja Italic"), 400, true, 12, QStringLiteral("DejaVu Sans"), 700, true, 12, QString()},
        // Not catalogued: the name is kept, the weight clamped, the slant kept.
        {QStringLiteral("No Such Family"), 1200, true, 20, QStringLiteral("No Such Family"), 900, true, 20, QString()},
        {QStringLiteral("No Such Family"), 20, false, 1, QStringLiteral("No Such Family"), 100, false, 4, QString()},
    };
    for (const Case &c : cases) {
        tovel::TextStyle style;
        style.fontFamily = c.family;
        style.fontWeight = c.weight;
        style.italic = c.italic;
        const QFont f = FontCatalog::font(style, c.pixelSize);
        // The loop runs many checks per row, so the trace names the row that failed.
        SCOPED_TRACE(c.family.toStdString() + " " + std::to_string(c.weight));
        EXPECT_EQ(f.family(), c.qtFamily);
        EXPECT_EQ(f.weight(), c.expectedWeight);
        EXPECT_EQ(f.style() == QFont::StyleItalic, c.expectedItalic);
        EXPECT_EQ(f.pixelSize(), c.expectedPixels);
        // The style name comes from the manifest and is empty for faces that give none, as in
        // "Deja Italic", and for families that are not catalogued.
        EXPECT_EQ(f.styleName(), c.styleName);
    }
}

// How many fonts the application has registered with Qt's font database.
int applicationFontCount()
{
    // After a removal Qt reports the other fonts' families again once its database is rebuilt.
    QFontDatabase::families();
    int count = 0;
    // Qt offers no count of application fonts, so this probes ids and counts those that return
    // families. An unknown or removed id gives an empty list. Ids from 4096 up are not seen.
    // Callers compare with an earlier count, so fonts registered beforehand do not matter.
    for (int id = 0; id < 4096; ++id)
        count += QFontDatabase::applicationFontFamilies(id).isEmpty() ? 0 : 1;
    return count;
}

// Registration has to follow the packs on disk: repeated reloads must not add a file twice, and a
// pack that disappears must give its font back to Qt.
TEST_F(FontCatalogTest, ReloadsRegisterEachFileOnceAndUnregisterRemovedPacks)
{
    const int before = applicationFontCount();
    makeSimplePack(QStringLiteral("s"), QStringLiteral("keep"), QStringLiteral("Keep"));
    const QString dropped = makeSimplePack(QStringLiteral("s"), QStringLiteral("drop"), QStringLiteral("Drop"));
    for (int i = 0; i < 3; ++i) {
        FontCatalog::reload({tempPath(QStringLiteral("s"))});
        // The two packs hold identical copies of one font, but they are separate files and count
        // as two. The number stays the same over three reloads.
        EXPECT_EQ(applicationFontCount(), before + 2) << "reload " << i;
    }

    ASSERT_TRUE(QDir(dropped).removeRecursively());
    FontCatalog::reload({tempPath(QStringLiteral("s"))});
    // Straight away again: the kept file's family is still known while Qt rebuilds its database.
    FontCatalog::reload({tempPath(QStringLiteral("s"))});
    EXPECT_EQ(names(FontCatalog::families()), QStringList{QStringLiteral("Keep")});
    EXPECT_EQ(applicationFontCount(), before + 1);
    const FontCatalogFamily *kept = FontCatalog::family(QStringLiteral("Keep"));
    ASSERT_NE(kept, nullptr);
    // The kept family must still carry its Qt name after the removal and both reloads.
    EXPECT_EQ(kept->qtFamily, QStringLiteral("DejaVu Sans"));

    FontCatalog::reload({tempPath(QStringLiteral("none"))});
    // With no packs left the count returns to where it started, so nothing stays registered behind
    // the catalog's back.
    EXPECT_EQ(applicationFontCount(), before);
}

// An add-on update replaces a face file under the same name: the next reload registers the new
// file and lets the old one go.
TEST_F(FontCatalogTest, AFaceFileReplacedInPlaceIsRegisteredAgain)
{
    const int before = applicationFontCount();
    const QString pack = makeSimplePack(QStringLiteral("s"), QStringLiteral("swap"), QStringLiteral("Swap"));
    FontCatalog::reload({tempPath(QStringLiteral("s"))});
    ASSERT_NE(FontCatalog::family(QStringLiteral("Swap")), nullptr);
    EXPECT_EQ(FontCatalog::family(QStringLiteral("Swap"))->qtFamily, QStringLiteral("DejaVu Sans"));

    const QString face = QDir(pack).filePath(QStringLiteral("face0.ttf"));
    // The old file has to go first, because QFile::copy does not overwrite an existing one.
    ASSERT_TRUE(QFile::remove(face));
    ASSERT_TRUE(QFile::copy(kDejaVu + QStringLiteral("DejaVuSerif.ttf"), face));
    FontCatalog::reload({tempPath(QStringLiteral("s"))});
    ASSERT_NE(FontCatalog::family(QStringLiteral("Swap")), nullptr);
    // The path is unchanged, so a catalog that recognised files by path alone would still report
    // DejaVu Sans here. The family is fetched again and not kept from before the reload.
    EXPECT_EQ(FontCatalog::family(QStringLiteral("Swap"))->qtFamily, QStringLiteral("DejaVu Serif"));
    // One more than at the start, not two: the old registration was dropped when the new one was
    // made.
    EXPECT_EQ(applicationFontCount(), before + 1);
}

// The packs built beside the program supply every family the built-in presets name, with the
// weight and slant each asks for and the accented letters of Latin-script languages; each pack
// carries its licence.
TEST(ShippedFontPacks, EveryPresetFamilyResolvesToItsOwnFace)
{
    FontCatalog::reload();
    for (const tovel::TextStylePreset &preset : tovel::textStylePresets()) {
        SCOPED_TRACE(preset.id.toStdString());
        const tovel::TextStyle &style = preset.style;
        const FontCatalogFamily *family = FontCatalog::family(style.fontFamily);
        ASSERT_NE(family, nullptr) << style.fontFamily.toStdString() << " has no pack";
        // The lookup ignores letter case, so this also requires the preset to spell the name
        // exactly as the manifest does.
        EXPECT_EQ(family->family, style.fontFamily);
        EXPECT_EQ(family->license, QStringLiteral("OFL-1.1"));
        // QFileInfo gives size 0 for a file that does not exist, so one check covers both a
        // missing licence and a stub.
        EXPECT_GT(QFileInfo(QDir(family->dir).filePath(QStringLiteral("LICENSE.txt"))).size(), 1000);
        const FontCatalogFace *face = family->bestFace(style.fontWeight, style.italic);
        ASSERT_NE(face, nullptr);
        // bestFace returns the nearest weight, so a result alone proves little. Equality shows
        // that the pack really has the weight the preset asks for.
        EXPECT_EQ(face->weight, style.fontWeight);

        const QFont font = FontCatalog::font(style, 64);
        // QFont repeats what was requested, while QFontInfo tells what Qt matched. A substitute
        // font shows up here and not in the QFont.
        const QFontInfo info(font);
        EXPECT_EQ(info.family(), family->qtFamily) << "drawn with the pack's face, not a fallback";
        EXPECT_EQ(info.italic(), style.italic);
        EXPECT_NEAR(info.weight(), style.fontWeight, 1);
        // A raw font stands for one physical font, so the characters are looked up in that face
        // without help from fallback fonts.
        const QRawFont raw = QRawFont::fromFont(font);
        for (QChar c : QString::fromUtf8("\xC3\x87\xC3\xA9\xC3\xB1\xC3\xBC\xC5\x82"))
            EXPECT_TRUE(raw.supportsCharacter(c)) << "U+" << std::hex << int(c.unicode());
    }
    // This test does not use the fixture, so it empties the catalog itself.
    FontCatalog::reload({QStringLiteral("/nonexistent")});
}

// A manifest may name a file that lies outside its pack, and such a face must be refused. The file
// used is a genuine font, so Qt would accept it and its location is the one reason left to turn it
// down.
TEST_F(FontCatalogTest, FaceFilesStayInsideThePack)
{
    // A real font beside the pack, named from the manifest by a relative, an absolute and a linked name.
    const QString outside = tempPath(QStringLiteral("s/shared.ttf"));
    ASSERT_TRUE(QDir().mkpath(tempPath(QStringLiteral("s"))));
    ASSERT_TRUE(QFile::copy(kDejaVu + QStringLiteral("DejaVuSans.ttf"), outside));
    // Called for the folder and a starting manifest. The manifest is rewritten below, once the
    // link exists.
    const QString dir = makePack(QStringLiteral("s"), QStringLiteral("p"), {{QStringLiteral("family"), QStringLiteral("Escape")}},
                                 {{QString()}});
    // The link's own name lies inside the pack, so comparing the text of the path would not catch
    // it. The target has to be resolved.
    ASSERT_TRUE(QFile::link(outside, QDir(dir).filePath(QStringLiteral("link.ttf"))));
    QFile json(QDir(dir).filePath(QStringLiteral("family.json")));
    ASSERT_TRUE(json.open(QIODevice::WriteOnly | QIODevice::Truncate));
    json.write(QJsonDocument(QJsonObject{{QStringLiteral("family"), QStringLiteral("Escape")},
                                         {QStringLiteral("faces"),
                                          QJsonArray{QJsonObject{{QStringLiteral("file"), QStringLiteral("../shared.ttf")}},
                                                     QJsonObject{{QStringLiteral("file"), outside}},
                                                     QJsonObject{{QStringLiteral("file"), QStringLiteral("link.ttf")}}}}})
                   .toJson());
    // Written out before the reload, since json remains in scope until the end of the test.
    json.close();
    // A normal pack beside the refused one. It shows that the reload did read this search folder,
    // so the absence of "Escape" is not just an empty result.
    makePack(QStringLiteral("s"), QStringLiteral("q"), {{QStringLiteral("family"), QStringLiteral("Inside")}},
             {{QStringLiteral("DejaVuSans.ttf")}});
    // Taken after the files are written and before the reload, so the difference counts just what
    // this reload registers.
    const int before = applicationFontCount();
    FontCatalog::reload({tempPath(QStringLiteral("s"))});

    EXPECT_EQ(names(FontCatalog::families()), QStringList{QStringLiteral("Inside")});
    EXPECT_EQ(applicationFontCount(), before + 1) << "nothing outside the packs was registered";
}

// The generation goes up by one per reload. No pack is written here, so the count follows the call
// and does not depend on finding fonts.
TEST_F(FontCatalogTest, ReloadCountsGenerations)
{
    const quint64 before = FontCatalog::generation();
    FontCatalog::reload({tempPath()});
    EXPECT_EQ(FontCatalog::generation(), before + 1);
}

} // namespace
