// The rows the font and emoji pickers and the effect, template and audio effect browsers read, from
// the content packages of contentpackages.h, real font packs and the graphics tests' emoji font.
#include "controller/controllerharness.h"
#include "controller/contentpackages.h"

#include "graphics/emojicatalog.h"
#include "graphics/fontcatalog.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QMetaType>

using namespace tovel;
using namespace tovel::test;

namespace {

// Ends in a slash because writeFontPack appends the bare file name. The faces have to be installed
// there, or the copy fails its assertion.
const QString kDejaVu = QStringLiteral("/usr/share/fonts/truetype/dejavu/");

// The catalogues are reached through static functions, so what one test loads outlives its
// controller. The fixture therefore loads the packages before each test and empties the effect,
// template, audio, font and emoji catalogues after it.
class CatalogRows : public ControllerTest {
protected:
    void SetUp() override
    {
        ControllerTest::SetUp();
        installContentPackages(tempPath("content"));
        c = makeController();
    }

    void TearDown() override
    {
        // Base teardown comes last, as the calls before it still use tempPath. No test creates
        // "no-fonts", so reading it leaves the font and emoji catalogues without entries.
        clearContentPackages(tempPath("content"));
        FontCatalog::reload({tempPath("no-fonts")});
        EmojiCatalog::reload({tempPath("no-fonts")});
        ControllerTest::TearDown();
    }

    // The row with that id.
    static QVariantMap rowWithId(const QVariantList &rows, const QString &id)
    {
        // Takes the first match. An unknown id gives an empty map, whose values convert to empty
        // strings and lists, so a test that expects something empty should first check with ids()
        // that the row exists.
        for (const QVariant &row : rows) {
            if (row.toMap().value("id") == id)
                return row.toMap();
        }
        return {};
    }

    // Keeps the order of the rows and gives an empty string for a row without an id, so the
    // lengths agree. Category lists can be passed too, since their maps also have an "id".
    static QStringList ids(const QVariantList &rows)
    {
        QStringList out;
        for (const QVariant &row : rows)
            out << row.toMap().value("id").toString();
        return out;
    }

    // A font pack folder with copies of DejaVu faces: file, weight, italic.
    void writeFontPack(const QString &pack, const QJsonObject &manifest, const QList<std::tuple<QString, int, bool>> &faces)
    {
        const QString dir = tempPath("fonts/" + pack);
        // A failed ASSERT leaves this helper only, and the calling test goes on.
        // FontRowsGiveEachPacksFacesAndCategory notices through its check that there are two rows.
        ASSERT_TRUE(QDir().mkpath(dir));
        QJsonArray list;
        for (const auto &[file, weight, italic] : faces) {
            // QFile::copy does not overwrite, so a face can be listed once per pack folder.
            ASSERT_TRUE(QFile::copy(kDejaVu + file, dir + "/" + file));
            list.append(QJsonObject{{"file", file}, {"weight", weight}, {"italic", italic}});
        }
        QJsonObject object = manifest;
        // Replaces a "faces" entry the caller may have put in the manifest, so the file lists
        // exactly the faces copied here.
        object.insert("faces", list);
        QFile json(dir + "/family.json");
        ASSERT_TRUE(json.open(QIODevice::WriteOnly));
        // The file is closed, and so flushed to disk, when json goes out of scope at the end of
        // the helper. The catalogue may be reloaded only after that.
        json.write(QJsonDocument(object).toJson());
    }

    // Destroyed with the fixture, hence after TearDown: the controller is still alive while the
    // catalogues are emptied.
    std::unique_ptr<AppController> c;
};

TEST_F(CatalogRows, EffectRowsCarryThePackagesAndTheirParameters)
{
    const QVariantList rows = c->effectCatalog();
    QStringList want;
    // The expected order comes from the catalogue itself. The fixed count below keeps the
    // comparison from passing with two empty lists.
    for (const EffectPackage &package : EffectCatalog::effects())
        want << package.id;
    EXPECT_EQ(ids(rows), want);
    EXPECT_EQ(want.size(), 4);

    const QVariantMap tint = rowWithId(rows, "color_tint");
    // QVariantMap sorts its keys, so the list is alphabetical, and it is exact: a key added to the
    // rows has to be added here too.
    EXPECT_EQ(tint.keys(), (QStringList{"category", "categoryLabel", "compositorOnly", "displayName", "id", "label",
                                        "params", "thumbnailPath"}));
    EXPECT_EQ(tint.value("label"), "Colour Tint");
    EXPECT_EQ(tint.value("displayName"), "Colour Tint");
    EXPECT_EQ(tint.value("category"), "color");
    EXPECT_EQ(tint.value("categoryLabel"), EffectCatalog::categoryLabel("color"));
    // Two empty labels would also be equal, so the comparison above needs this check beside it.
    EXPECT_FALSE(tint.value("categoryLabel").toString().isEmpty());
    EXPECT_EQ(tint.value("compositorOnly"), false);
    EXPECT_EQ(tint.value("thumbnailPath"), "");
    // A switch is described like a number, with the range 0 to 1 and a numeric default. Only
    // isBoolean tells the two apart.
    EXPECT_EQ(tint.value("params"),
              (QVariantList{QVariantMap{{"key", "amount"}, {"label", "Amount"}, {"min", 0.0}, {"max", 1.0}, {"default", 0.5},
                                        {"isBoolean", false}},
                            QVariantMap{{"key", "invert"}, {"label", "Invert"}, {"min", 0.0}, {"max", 1.0}, {"default", 0.0},
                                        {"isBoolean", true}}}));

    const QVariantMap blur = rowWithId(rows, "two_pass_blur");
    EXPECT_EQ(blur.value("thumbnailPath"), packageFixturePath("effects/two_pass_blur/thumbnail.png"));
    const QVariantMap rgb = rowWithId(rows, "rgb_split");
    // The row of an effect drawn by the compositor still has a "params" key, holding an empty
    // list. Its label here is its id.
    EXPECT_EQ(rgb.value("compositorOnly"), true);
    EXPECT_EQ(rgb.value("params"), QVariantList());
    EXPECT_EQ(rgb.value("label"), "rgb_split");
    EXPECT_EQ(rgb.value("categoryLabel"), EffectCatalog::categoryLabel("glitch"));

    // The four fixed categories first, then those the packages bring, in package order.
    const QVariantList categories = c->effectCategories();
    QVariantList wantCategories;
    for (const EffectCategory &category : EffectCatalog::categories())
        wantCategories.append(QVariantMap{{"id", category.id}, {"label", category.label}});
    EXPECT_EQ(categories, wantCategories);
    EXPECT_EQ(ids(categories).mid(0, 4), (QStringList{"glitch", "retro", "dreamy", "impact"}));
    // "color" is not one of the fixed four; it is in the list because color_tint brings it.
    EXPECT_TRUE(ids(categories).contains("color"));
}

// Follows the template rows from their layers to the thumbnails of the effects they use. The
// thumbnails are looked up in the effect catalogue on each call, which the reload near the end
// relies on.
TEST_F(CatalogRows, TemplateRowsShowEachUsedEffectsThumbnailOnce)
{
    const QVariantList rows = c->effectTemplateCatalog();
    EXPECT_EQ(ids(rows), (QStringList{"glow_pulse", "double_blur", "tint_only"}));
    const QString blurThumbnail = packageFixturePath("effects/two_pass_blur/thumbnail.png");

    const QVariantMap glow = rowWithId(rows, "glow_pulse");
    EXPECT_EQ(glow.keys(), (QStringList{"category", "categoryLabel", "displayName", "effectCount", "effectThumbnails", "id",
                                        "label", "layers", "requiresSegmentation", "sync", "thumbnailPath"}));
    EXPECT_EQ(glow.value("label"), "Glow Pulse");
    EXPECT_EQ(glow.value("displayName"), "Glow Pulse");
    EXPECT_EQ(glow.value("category"), "hype_fun");
    EXPECT_EQ(glow.value("categoryLabel"), EffectTemplateCatalog::categoryLabel("hype_fun"));
    EXPECT_EQ(glow.value("sync"), "beat");
    EXPECT_EQ(glow.value("requiresSegmentation"), true);
    EXPECT_EQ(QFileInfo(glow.value("thumbnailPath").toString()).fileName(), "thumbnail.png");
    // Only the template's own layers are listed, not those of its tracks (which count for the
    // thumbnails).
    EXPECT_EQ(glow.value("layers").toList(), QVariantList());
    // Layers are listed one by one, repeats included, while the same effect gives a single
    // thumbnail in the cases below.
    EXPECT_EQ(rowWithId(rows, "double_blur").value("layers").toList(),
              (QVariantList{QVariantMap{{"effectId", "two_pass_blur"}}, QVariantMap{{"effectId", "two_pass_blur"}}}));

    struct Case {
        const char *id;
        QStringList thumbnails;
    };
    const Case cases[] = {
        {"glow_pulse", {blurThumbnail}}, // from both tracks: the tint has none, the blur's is taken once
        {"double_blur", {blurThumbnail}},
        {"tint_only", {}},
    };
    for (const Case &k : cases) {
        SCOPED_TRACE(k.id);
        const QVariantMap row = rowWithId(rows, k.id);
        EXPECT_EQ(row.value("effectThumbnails").toStringList(), k.thumbnails);
        // The count is that of the distinct thumbnails, not of the effects: double_blur has two
        // layers and gives 1, and glow_pulse uses the tint and the blur and also gives 1.
        EXPECT_EQ(row.value("effectCount"), int(k.thumbnails.size()));
        // QVariant compares numbers of different types by value, so the check above would also
        // pass for a double or a 64-bit integer.
        EXPECT_EQ(row.value("effectCount").metaType().id(), QMetaType::Int);
    }
    EXPECT_EQ(rowWithId(rows, "tint_only").value("sync"), "onset");
    EXPECT_EQ(rowWithId(rows, "tint_only").value("thumbnailPath"), "");

    // An effect uninstalled after the templates were read shows no thumbnail.
    EffectCatalog::reload({tempPath("content/effects")});
    EXPECT_EQ(rowWithId(c->effectTemplateCatalog(), "double_blur").value("effectThumbnails").toStringList(), QStringList());
    EXPECT_EQ(rowWithId(c->effectTemplateCatalog(), "double_blur").value("effectCount"), 0);

    // The categories that occur, in the order their first template brings them.
    EXPECT_EQ(c->effectTemplateCategories(),
              (QVariantList{QVariantMap{{"id", "hype_fun"}, {"label", EffectTemplateCatalog::categoryLabel("hype_fun")}},
                            QVariantMap{{"id", "dreamy"}, {"label", EffectTemplateCatalog::categoryLabel("dreamy")}}}));
}

TEST_F(CatalogRows, AudioEffectRowsWithTheirLabelsAndParameters)
{
    const QVariantList rows = c->audioEffectCatalog();
    // Fixes the package order, on which the accesses by index below depend.
    EXPECT_EQ(ids(rows), (QStringList{"echo_room", "radio", "odd"}));
    const QVariantMap echo = rows.at(0).toMap();
    EXPECT_EQ(echo.keys(), (QStringList{"category", "categoryLabel", "displayName", "icon", "id", "label", "params",
                                        "thumbnailPath"}));
    EXPECT_EQ(echo.value("label"), "Echo Room");
    EXPECT_EQ(echo.value("displayName"), "Echo Room");
    EXPECT_EQ(echo.value("category"), "space");
    EXPECT_EQ(echo.value("categoryLabel"), "Space");
    EXPECT_EQ(echo.value("icon"), "waves");
    EXPECT_EQ(QFileInfo(echo.value("thumbnailPath").toString()).fileName(), "thumbnail.png");
    EXPECT_EQ(echo.value("params"),
              (QVariantList{QVariantMap{{"key", "delay"}, {"label", "Delay"}, {"min", 10.0}, {"max", 2000.0},
                                        {"default", 250.0}, {"isBoolean", false}},
                            QVariantMap{{"key", "sync"}, {"label", "Sync"}, {"min", 0.0}, {"max", 1.0}, {"default", 1.0},
                                        {"isBoolean", true}}}));
    // The literal labels belong to categories that have a label of their own; the expectation for
    // "warble" is taken from the catalogue's fallback instead.
    EXPECT_EQ(rows.at(1).toMap().value("categoryLabel"), "Transmission");
    EXPECT_EQ(rows.at(1).toMap().value("params"), QVariantList());
    EXPECT_EQ(rows.at(1).toMap().value("thumbnailPath"), "");
    // A category without a label of its own takes the catalogue's fallback; a package without a
    // display name shows its id.
    EXPECT_EQ(rows.at(2).toMap().value("categoryLabel"), AudioEffectCatalog::categoryLabel("warble"));
    EXPECT_EQ(rows.at(2).toMap().value("label"), "odd");

    EXPECT_EQ(c->audioEffectCategories(), (QVariantList{QVariantMap{{"id", "space"}, {"label", "Space"}},
                                                        QVariantMap{{"id", "transmission"}, {"label", "Transmission"}},
                                                        QVariantMap{{"id", "warble"}, {"label", AudioEffectCatalog::categoryLabel("warble")}}}));

    // Rows are copies made on each call: a reload shows in the next call only.
    clearContentPackages(tempPath("content"));
    EXPECT_EQ(rows.size(), 3);
    EXPECT_TRUE(c->audioEffectCatalog().isEmpty());
    EXPECT_TRUE(c->audioEffectCategories().isEmpty());
    EXPECT_TRUE(c->effectCatalog().isEmpty());
    EXPECT_TRUE(c->effectTemplateCatalog().isEmpty());
    EXPECT_TRUE(c->effectTemplateCategories().isEmpty());
    // The fixed effect categories do not come from packages and so outlast the clearing, whereas
    // the template and audio categories are gathered from what is installed.
    EXPECT_EQ(ids(c->effectCategories()), (QStringList{"glitch", "retro", "dreamy", "impact"}));
}

// Compares the font rows before and after two packs are installed. The category list must be the
// same both times: unlike effect categories, a pack's own category does not extend it.
TEST_F(CatalogRows, FontRowsGiveEachPacksFacesAndCategory)
{
    const QVariantList categories{QVariantMap{{"id", "impact"}, {"label", "High-Impact & Bold"}},
                                  QVariantMap{{"id", "clean"}, {"label", "Clean & Minimal"}},
                                  QVariantMap{{"id", "editorial"}, {"label", "Classy & Editorial"}},
                                  QVariantMap{{"id", "playful"}, {"label", "Creative & Playful"}}};
    FontCatalog::reload({tempPath("no-fonts")});
    EXPECT_EQ(c->fontCatalog(), QVariantList());
    EXPECT_EQ(c->fontCategories(), categories);

    // The bold face is listed first and weight 400 occurs twice, upright and oblique, so the
    // expected weights 400, 700 show that they are sorted and listed once. The oblique face alone
    // sets hasItalic.
    writeFontPack("sans", {{"id", "sans-pack"}, {"family", "Test Sans"}, {"category", "clean"}},
                  {{"DejaVuSans-Bold.ttf", 700, false}, {"DejaVuSans.ttf", 400, false}, {"DejaVuSans-Oblique.ttf", 400, true}});
    writeFontPack("serif", {{"id", "serif-pack"}, {"family", "Test Serif"}, {"category", "handmade"}},
                  {{"DejaVuSerif.ttf", 400, false}});
    // Takes the parent folder; each pack is a subfolder with its own family.json.
    FontCatalog::reload({tempPath("fonts")});

    const QVariantList rows = c->fontCatalog();
    ASSERT_EQ(rows.size(), 2);
    QStringList order;
    for (const FontCatalogFamily &family : FontCatalog::families())
        order << family.id;
    EXPECT_EQ(ids(rows), order);

    const QVariantMap sans = rowWithId(rows, "sans-pack");
    EXPECT_EQ(sans.keys(), (QStringList{"category", "categoryLabel", "family", "hasItalic", "id", "qtFamily", "weights"}));
    EXPECT_EQ(sans.value("family"), "Test Sans");
    // The lookup uses lower case on purpose: it has to find "Test Sans" whatever the case. The
    // next line rules out that both names are merely empty.
    EXPECT_EQ(sans.value("qtFamily"), FontCatalog::family("test sans")->qtFamily);
    EXPECT_FALSE(sans.value("qtFamily").toString().isEmpty());
    EXPECT_EQ(sans.value("category"), "clean");
    EXPECT_EQ(sans.value("categoryLabel"), "Clean & Minimal");
    EXPECT_EQ(sans.value("weights"), (QVariantList{400, 700}));
    EXPECT_EQ(sans.value("hasItalic"), true);

    // A category outside the four is labelled by its id.
    const QVariantMap serif = rowWithId(rows, "serif-pack");
    EXPECT_EQ(serif.value("categoryLabel"), "handmade");
    EXPECT_EQ(serif.value("weights"), QVariantList{400});
    EXPECT_EQ(serif.value("hasItalic"), false);
    EXPECT_EQ(c->fontCategories(), categories);
}

// Without an emoji font the family, the rows and the groups are empty; once one is loaded they
// have to mirror the catalogue.
TEST_F(CatalogRows, EmojiRowsComeFromTheInstalledEmojiFont)
{
    EmojiCatalog::reload({tempPath("no-fonts")});
    EXPECT_EQ(c->emojiFontFamily(), "");
    EXPECT_EQ(c->emojiCatalog(), QVariantList());
    EXPECT_EQ(c->emojiGroups(), QStringList());

    const QString dir = tempPath("emoji-fonts");
    ASSERT_TRUE(QDir().mkpath(dir));
    ASSERT_TRUE(QFile::copy(QStringLiteral(TOVEL_TEST_EMOJI_FONT), dir + "/test.ttf"));
    EmojiCatalog::reload({dir});
    EXPECT_EQ(c->emojiFontFamily(), EmojiCatalog::fontFamily());
    EXPECT_FALSE(c->emojiFontFamily().isEmpty());
    EXPECT_EQ(c->emojiGroups(), EmojiCatalog::groups());

    const QList<EmojiEntry> entries = EmojiCatalog::emojis();
    const QVariantList rows = c->emojiCatalog();
    // Without entries the loop below would check nothing, and with unequal sizes entries.at(i)
    // could run past the end. Both therefore stop the test.
    ASSERT_FALSE(entries.isEmpty());
    ASSERT_EQ(rows.size(), entries.size());
    for (qsizetype i = 0; i < rows.size(); ++i) {
        const EmojiEntry &e = entries.at(i);
        // The row calls the entry's subgroup "keywords"; the other three keys have the names of
        // their fields.
        EXPECT_EQ(rows.at(i).toMap(),
                  (QVariantMap{{"emoji", e.emoji}, {"name", e.name}, {"group", e.group}, {"keywords", e.subgroup}}));
        EXPECT_TRUE(c->emojiGroups().contains(e.group));
    }
}

} // namespace
