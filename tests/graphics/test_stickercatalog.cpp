/*
 * Writes small sticker packs into a temporary folder, points StickerCatalog at the folders that
 * hold them and checks which stickers, categories and paths come out. A test builds a manifest
 * with pack and sticker, has makePack put it on disk with its picture files, calls
 * StickerCatalog::reload with the search folders and then reads the static getters. The catalogue
 * is state shared by the whole process, so reload has to follow the last change on disk and come
 * before the first read. Sticker ids come back as the pack's id, a slash and the sticker's id,
 * which keeps equal ids in different packs apart.
 */
#include "graphics/stickercatalog.h"

#include "support/tempdirtest.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

namespace {

// The base class supplies the temporary folder through tempPath; this class adds the pack builders
// and clears the shared catalogue after each test.
class StickerCatalogTest : public tovel::test::TempDirTest {
protected:
    // No test makes a folder called none, so the catalogue ends up without this test's packs and a
    // later test cannot see paths from a temporary folder that is gone.
    void TearDown() override { StickerCatalog::reload({tempPath(QStringLiteral("none"))}); }

    // A pack folder with its manifest; every sticker file named in `present` is created.
    QString makePack(const QString &searchDir, const QString &folder, const QJsonObject &manifest,
                     const QStringList &present)
    {
        // The pack lies one level below the search folder, and it is the search folder that reload
        // is given. Several packs in one searchDir are thus found by a single entry in the list.
        const QString dir = QDir(tempPath(searchDir)).filePath(folder);
        // EXPECT is used here because the ASSERT macros of GoogleTest return without a value and
        // do not compile in a function that returns a string.
        EXPECT_TRUE(QDir().mkpath(dir));
        for (const QString &file : present) {
            const QString path = QDir(dir).filePath(file);
            // A name may hold folders, as img/star.png does, or climb out of the pack, as
            // ../outside.png does, so the parent of the finished path is created rather than only
            // the pack's folder.
            QDir().mkpath(QFileInfo(path).absolutePath());
            QFile f(path);
            EXPECT_TRUE(f.open(QIODevice::WriteOnly));
            // These bytes are not an image. The tests still expect such stickers to be listed, so
            // listing must not depend on decoding the picture.
            f.write("png");
        }
        // The QFile is closed and flushed by its destructor on return, so the manifest is complete
        // on disk before the caller gets to reload.
        QFile json(QDir(dir).filePath(QStringLiteral("pack.json")));
        EXPECT_TRUE(json.open(QIODevice::WriteOnly));
        json.write(QJsonDocument(manifest).toJson());
        return dir;
    }

    // A category or label left out is written as an empty string, not omitted from the object.
    static QJsonObject sticker(const QString &id, const QString &file, const QString &category = QString(),
                               const QString &label = QString())
    {
        return {{QStringLiteral("id"), id}, {QStringLiteral("file"), file},
                {QStringLiteral("category"), category}, {QStringLiteral("label"), label}};
    }

    // A lower order puts the pack earlier in the catalogue; the name and licence are filler that
    // no test here reads back.
    static QJsonObject pack(const QString &id, int order, const QJsonArray &stickers,
                            const QJsonArray &categories = {})
    {
        return {{QStringLiteral("id"), id}, {QStringLiteral("name"), id + QStringLiteral(" pack")},
                {QStringLiteral("license"), QStringLiteral("CC0")}, {QStringLiteral("order"), order},
                {QStringLiteral("stickers"), stickers}, {QStringLiteral("categories"), categories}};
    }

    // Comparing the ids as one list checks the number of stickers, their order and the pack prefix
    // together.
    static QStringList ids(const QList<Sticker> &stickers)
    {
        QStringList out;
        for (const Sticker &s : stickers)
            out << s.id;
        return out;
    }
};

// Six entries go in and two come out: gone has no file on disk, one entry has a file but no id,
// nofile names no file, and 42 is not an object. A bad entry is skipped without losing the good
// ones after it.
TEST_F(StickerCatalogTest, StickersOfAPack)
{
    const QString dir = makePack(
        QStringLiteral("s"), QStringLiteral("basic"),
        pack(QStringLiteral("basic"), 0,
             {sticker(QStringLiteral("star"), QStringLiteral("img/star.png"), QStringLiteral("shapes"), QStringLiteral("Star")),
              sticker(QStringLiteral("gone"), QStringLiteral("gone.png")),
              sticker(QString(), QStringLiteral("noid.png")),
              sticker(QStringLiteral("nofile"), QString()),
              QJsonValue(42),
              sticker(QStringLiteral("heart"), QStringLiteral("heart.png"), QStringLiteral("undeclared"))},
             {QJsonObject{{QStringLiteral("id"), QStringLiteral("shapes")}, {QStringLiteral("label"), QStringLiteral("Shapes")}},
              QJsonObject{{QStringLiteral("label"), QStringLiteral("No id")}},
              QJsonObject{{QStringLiteral("id"), QStringLiteral("bare")}}}),
        {QStringLiteral("img/star.png"), QStringLiteral("noid.png"), QStringLiteral("heart.png")});
    StickerCatalog::reload({tempPath(QStringLiteral("s"))});

    const QList<Sticker> stickers = StickerCatalog::stickers();
    // An assertion that stops the test, because the indexing below needs both stickers.
    ASSERT_EQ(ids(stickers), (QStringList{QStringLiteral("basic/star"), QStringLiteral("basic/heart")}));
    EXPECT_EQ(stickers[0].label, QStringLiteral("Star"));
    EXPECT_EQ(stickers[0].category, QStringLiteral("shapes"));
    EXPECT_EQ(stickers[0].path, dir + QStringLiteral("/img/star.png"));
    // A category the pack does not declare stays on the sticker but adds nothing to the category
    // list.
    EXPECT_EQ(stickers[1].category, QStringLiteral("undeclared"));

    const QList<StickerCategory> categories = StickerCatalog::categories();
    // Of three declared categories the one without an id is dropped, while bare is kept with an
    // empty label.
    ASSERT_EQ(categories.size(), 2);
    EXPECT_EQ(categories[0].id, QStringLiteral("shapes"));
    EXPECT_EQ(categories[0].label, QStringLiteral("Shapes"));
    EXPECT_EQ(categories[1].id, QStringLiteral("bare"));
    EXPECT_TRUE(categories[1].label.isEmpty());
}

// The orders 5, 0, 5 must come out as zero, five-a, five-b. The tie between the two fives leaves
// five-a first, which is both its folder order and its id order.
TEST_F(StickerCatalogTest, PacksSortedByOrderAndDeduplicatedById)
{
    const auto one = [](const QString &id) {
        return QJsonArray{sticker(id, QStringLiteral("a.png"))};
    };
    makePack(QStringLiteral("first"), QStringLiteral("a"), pack(QStringLiteral("five-a"), 5, one(QStringLiteral("x"))), {QStringLiteral("a.png")});
    makePack(QStringLiteral("first"), QStringLiteral("b"), pack(QStringLiteral("zero"), 0, one(QStringLiteral("x"))), {QStringLiteral("a.png")});
    makePack(QStringLiteral("first"), QStringLiteral("c"), pack(QStringLiteral("five-b"), 5, one(QStringLiteral("x"))), {QStringLiteral("a.png")});
    // The same id later in the search: dropped whatever its order.
    makePack(QStringLiteral("second"), QStringLiteral("a"), pack(QStringLiteral("zero"), -10, one(QStringLiteral("late"))), {QStringLiteral("a.png")});
    // Unusable packs.
    makePack(QStringLiteral("second"), QStringLiteral("b"), pack(QString(), 0, one(QStringLiteral("x"))), {QStringLiteral("a.png")});
    // The manifest is sound but its only picture is not created, so the pack has no usable
    // sticker, and its category c must not show up either.
    makePack(QStringLiteral("second"), QStringLiteral("c"),
             pack(QStringLiteral("empty"), 0, one(QStringLiteral("x")),
                  {QJsonObject{{QStringLiteral("id"), QStringLiteral("c")}}}),
             {});
    // A folder without a pack.json is passed over.
    QDir().mkpath(tempPath(QStringLiteral("second/d")));
    // The list's order decides which duplicate stays: zero from first wins, although the one in
    // second has the lower order of -10.
    StickerCatalog::reload({tempPath(QStringLiteral("first")), tempPath(QStringLiteral("second"))});

    EXPECT_EQ(ids(StickerCatalog::stickers()),
              (QStringList{QStringLiteral("zero/x"), QStringLiteral("five-a/x"), QStringLiteral("five-b/x")}));
    EXPECT_TRUE(StickerCatalog::categories().isEmpty());
}

// Folder a comes first by name but has order 2, so the pack in b, with order 1, is first in the
// catalogue and its label Early wins over Late. Ids are compared with case, which makes fun and
// Fun two categories.
TEST_F(StickerCatalogTest, CategoriesKeepTheFirstLabelInCatalogueOrder)
{
    const QJsonArray one{sticker(QStringLiteral("x"), QStringLiteral("a.png"))};
    const auto cat = [](const QString &id, const QString &label) {
        return QJsonObject{{QStringLiteral("id"), id}, {QStringLiteral("label"), label}};
    };
    makePack(QStringLiteral("s"), QStringLiteral("a"), pack(QStringLiteral("late"), 2, one, {cat(QStringLiteral("fun"), QStringLiteral("Late"))}),
             {QStringLiteral("a.png")});
    makePack(QStringLiteral("s"), QStringLiteral("b"),
             pack(QStringLiteral("early"), 1, one, {cat(QStringLiteral("fun"), QStringLiteral("Early")), cat(QStringLiteral("Fun"), QStringLiteral("Other"))}),
             {QStringLiteral("a.png")});
    StickerCatalog::reload({tempPath(QStringLiteral("s"))});
    const QList<StickerCategory> categories = StickerCatalog::categories();
    ASSERT_EQ(categories.size(), 2);
    EXPECT_EQ(categories[0].label, QStringLiteral("Early"));
    EXPECT_EQ(categories[1].id, QStringLiteral("Fun"));
}

TEST_F(StickerCatalogTest, StickerFilesStayInsideThePack)
{
    const QString outside = tempPath(QStringLiteral("s/outside.png"));
    const QString dir = makePack(
        QStringLiteral("s"), QStringLiteral("p"),
        pack(QStringLiteral("p"), 0,
             {sticker(QStringLiteral("plain"), QStringLiteral("plain.png")),
              sticker(QStringLiteral("roundabout"), QStringLiteral("sub/../round.png")),
              sticker(QStringLiteral("up"), QStringLiteral("../outside.png")),
              sticker(QStringLiteral("absolute"), outside),
              sticker(QStringLiteral("link"), QStringLiteral("link.png"))}),
        {QStringLiteral("plain.png"), QStringLiteral("round.png"), QStringLiteral("../outside.png")});
    // The refused file must exist, or its entries would be dropped merely for having no file and
    // the test would prove nothing about location.
    ASSERT_TRUE(QFile::exists(outside));
    // The link itself lies in the pack and only its target is outside, so the check has to follow
    // links.
    ASSERT_TRUE(QFile::link(outside, QDir(dir).filePath(QStringLiteral("link.png"))));
    StickerCatalog::reload({tempPath(QStringLiteral("s"))});

    const QList<Sticker> stickers = StickerCatalog::stickers();
    ASSERT_EQ(ids(stickers), (QStringList{QStringLiteral("p/plain"), QStringLiteral("p/roundabout")}));
    // The path comes back cleaned: sub/../round.png becomes round.png directly in the pack, though
    // no folder sub was made.
    EXPECT_EQ(stickers[1].path, dir + QStringLiteral("/round.png"));
}

// The rest of a path after the built-in prefix is looked up in the packs in catalogue order. It
// need not be a listed sticker: emoji/smile.png is in neither manifest and is still found.
TEST_F(StickerCatalogTest, RemapBuiltinPath)
{
    const QString first = makePack(QStringLiteral("s"), QStringLiteral("a"),
                                   pack(QStringLiteral("first"), 0, {sticker(QStringLiteral("x"), QStringLiteral("x.png"))}),
                                   {QStringLiteral("x.png"), QStringLiteral("emoji/smile.png")});
    const QString second = makePack(QStringLiteral("s"), QStringLiteral("b"),
                                    pack(QStringLiteral("second"), 1, {sticker(QStringLiteral("y"), QStringLiteral("y.png"))}),
                                    {QStringLiteral("y.png"), QStringLiteral("emoji/smile.png"), QStringLiteral("only.png")});
    StickerCatalog::reload({tempPath(QStringLiteral("s"))});

    const QString prefix = QStringLiteral(":/qt/qml/Tovel/resources/stickers/");
    // Pins the literal's length, so that a slip in typing the prefix shows here and not as a
    // puzzling empty result below.
    EXPECT_EQ(prefix.size(), 34);
    // Both packs hold this file, and the one with order 0 answers before the one with order 1.
    EXPECT_EQ(StickerCatalog::remapBuiltinPath(prefix + QStringLiteral("emoji/smile.png")), first + QStringLiteral("/emoji/smile.png"));
    EXPECT_EQ(StickerCatalog::remapBuiltinPath(prefix + QStringLiteral("only.png")), second + QStringLiteral("/only.png"));
    EXPECT_TRUE(StickerCatalog::remapBuiltinPath(prefix + QStringLiteral("missing.png")).isEmpty());
    // The prefix is matched with case: only.png exists, but the capital S makes the path a foreign
    // one.
    EXPECT_TRUE(StickerCatalog::remapBuiltinPath(QStringLiteral(":/qt/qml/Tovel/resources/Stickers/only.png")).isEmpty());
    // A path without the prefix gives an empty string even when the file exists, so empty means
    // there is nothing to remap.
    EXPECT_TRUE(StickerCatalog::remapBuiltinPath(second + QStringLiteral("/only.png")).isEmpty());
}

TEST_F(StickerCatalogTest, DefaultSearchReadsTheEnvironmentVariable)
{
    makePack(QStringLiteral("env"), QStringLiteral("p"), pack(QStringLiteral("env"), 0, {sticker(QStringLiteral("x"), QStringLiteral("x.png"))}),
             {QStringLiteral("x.png")});
    // The variable has to be set before reload is called without a list, since that call reads it.
    qputenv("TOVEL_STICKERS_DIR", tempPath(QStringLiteral("env")).toLocal8Bit());
    StickerCatalog::reload();
    qunsetenv("TOVEL_STICKERS_DIR");
    // The variable's pack comes first; after it only the pack shipped beside the program.
    const QList<Sticker> found = StickerCatalog::stickers();
    ASSERT_FALSE(found.isEmpty());
    EXPECT_EQ(found.first().id, QStringLiteral("env/x"));
    const QString besideProgram = QDir(QCoreApplication::applicationDirPath()).filePath(QStringLiteral("stickers"));
    // With a single sticker found, mid(1) is empty and the loop passes, so the test does not
    // require a shipped pack.
    for (const Sticker &sticker : found.mid(1))
        EXPECT_TRUE(sticker.path.startsWith(besideProgram)) << sticker.path.toStdString();
}

} // namespace
