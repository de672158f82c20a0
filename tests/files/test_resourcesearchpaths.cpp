/*
 * Tests the helpers that find and read resource files: the ordered list of folders to search, a
 * UTF-8 text reader, a resolver that keeps paths inside a package, and the slug made from a
 * category name. The search tests combine an environment variable, fake add-ons in the shared
 * registry, the program folder and the data folder. Since the variable and the registry outlive a
 * single test, the fixture clears both before and after each one.
 */
#include "files/installedaddonregistry.h"
#include "files/resourcesearchpaths.h"

#include "support/tempdirtest.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QStandardPaths>

namespace {

// Creates missing parent folders first, so a test can name a nested path straight away. The file
// is closed when the helper returns, so its bytes are there for the next reader. A failed ASSERT
// leaves this helper only, not the calling test.
void writeFile(const QString &path, const QByteArray &bytes)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly)) << path.toStdString();
    f.write(bytes);
}

// Installs a fake add-on directory with one content root and records it.
void installAddon(const QString &id, const QString &kind, const QString &root)
{
    // The root has to exist on disk, because the search leaves out an add-on whose root is
    // missing.
    ASSERT_TRUE(QDir().mkpath(QDir(addonInstallDir(id)).filePath(root)));
    PackageMetadata meta;
    meta.id = id;
    meta.version = QStringLiteral("1.0");
    meta.provides.append(PackageProvides{kind, root, 1});
    QString error;
    ASSERT_TRUE(InstalledAddonRegistry::recordInstalled(meta, &error)) << error.toStdString();
}

class ResourceSearchPathsTest : public tovel::test::TempDirTest {
protected:
    void SetUp() override
    {
        // The base class goes first, as it sets up what tempPath() relies on.
        TempDirTest::SetUp();
        QDir(addonsRootDir()).removeRecursively();
        InstalledAddonRegistry::reload();
        qunsetenv(kVar);
    }
    void TearDown() override
    {
        qunsetenv(kVar);
        QDir(addonsRootDir()).removeRecursively();
        InstalledAddonRegistry::reload();
    }

    static QString appDirEntry(const QString &rel) { return QDir(QCoreApplication::applicationDirPath()).filePath(rel); }
    static QString dataDirEntry(const QString &rel)
    {
        return QDir(QStandardPaths::writableLocation(QStandardPaths::AppDataLocation)).filePath(rel);
    }

    // The variable's name is an argument of resourceSearchPaths, so the tests can use one of their
    // own.
    static constexpr const char *kVar = "TOVEL_TEST_CONTENT_DIR";
};

// "/a::relative/b:" splits into four parts, two of them empty, and two entries remain. They are
// passed on as written: the relative one is not made absolute, and neither has to exist. The empty
// last argument asks for no add-on kind.
TEST_F(ResourceSearchPathsTest, EnvironmentEntriesSplitAtColonWithoutEmptyOnes)
{
    qputenv(kVar, "/a::relative/b:");
    const QStringList dirs = resourceSearchPaths(QString::fromLatin1(kVar), QStringLiteral("fonts"), QString());
    const QStringList expected{QStringLiteral("/a"), QStringLiteral("relative/b"), appDirEntry(QStringLiteral("fonts")),
                               dataDirEntry(QStringLiteral("fonts"))};
    EXPECT_EQ(dirs, expected);
}

TEST_F(ResourceSearchPathsTest, OrderIsEnvironmentAddonsProgramFolderDataFolder)
{
    // The root differs from both the kind and the folder name, which shows that the recorded root
    // is what gets listed. The fonts package between the two sticker packs must be skipped. The
    // packs' order fits both installation and alphabet, so this test does not tell the two apart.
    installAddon(QStringLiteral("pack-one"), QStringLiteral("stickers"), QStringLiteral("content"));
    installAddon(QStringLiteral("other-kind"), QStringLiteral("fonts"), QStringLiteral("fonts"));
    installAddon(QStringLiteral("pack-two"), QStringLiteral("stickers"), QStringLiteral("more/stickers"));
    qputenv(kVar, tempPath(QStringLiteral("env")).toLocal8Bit());

    const QStringList dirs =
        resourceSearchPaths(QString::fromLatin1(kVar), QStringLiteral("stickers"), QStringLiteral("stickers"));
    const QStringList expected{
        tempPath(QStringLiteral("env")),
        QDir(addonInstallDir(QStringLiteral("pack-one"))).filePath(QStringLiteral("content")),
        QDir(addonInstallDir(QStringLiteral("pack-two"))).filePath(QStringLiteral("more/stickers")),
        appDirEntry(QStringLiteral("stickers")),
        dataDirEntry(QStringLiteral("stickers")),
    };
    EXPECT_EQ(dirs, expected);
}

// The variable names /x twice and also the program folder, which the search would add by itself
// later. Each keeps its first place, so four candidates before the data folder shrink to two.
TEST_F(ResourceSearchPathsTest, DuplicateKeepsFirstPlace)
{
    const QString programFolder = appDirEntry(QStringLiteral("fonts"));
    qputenv(kVar, (QStringLiteral("/x:") + programFolder + QStringLiteral(":/x")).toLocal8Bit());
    const QStringList dirs = resourceSearchPaths(QString::fromLatin1(kVar), QStringLiteral("fonts"), QString());
    const QStringList expected{QStringLiteral("/x"), programFolder, dataDirEntry(QStringLiteral("fonts"))};
    EXPECT_EQ(dirs, expected);
}

TEST_F(ResourceSearchPathsTest, DeletedAddonRootLeftOutAndEmptyKindListsNoAddon)
{
    installAddon(QStringLiteral("gone"), QStringLiteral("effects"), QStringLiteral("fx"));
    installAddon(QStringLiteral("kept"), QStringLiteral("effects"), QStringLiteral("fx"));
    // Only the content folder goes; the package stays recorded. The search must therefore check
    // the disk as well as the registry.
    ASSERT_TRUE(QDir(QDir(addonInstallDir(QStringLiteral("gone"))).filePath(QStringLiteral("fx"))).removeRecursively());

    // A folder name of its own: the build puts the built-in effects beside the test binaries.
    const QString folder = QStringLiteral("unbuilt-effects");
    const QStringList dirs = resourceSearchPaths(QString::fromLatin1(kVar), folder, QStringLiteral("effects"));
    const QStringList expected{QDir(addonInstallDir(QStringLiteral("kept"))).filePath(QStringLiteral("fx")),
                               appDirEntry(folder), dataDirEntry(folder)};
    EXPECT_EQ(dirs, expected);
    // The program folder is listed although it does not exist.
    EXPECT_FALSE(QDir(appDirEntry(folder)).exists());

    // The same call without a kind: even the package that is still intact drops out, and the two
    // fixed folders remain.
    const QStringList noAddons = resourceSearchPaths(QString::fromLatin1(kVar), folder, QString());
    EXPECT_EQ(noAddons, QStringList({appDirEntry(folder), dataDirEntry(folder)}));
}

TEST_F(ResourceSearchPathsTest, ReadUtf8File)
{
    const QString path = tempPath(QStringLiteral("m.json"));
    // The literal is split after \x9c because "be" are hex digits too and would be read as part of
    // the escape. The two bytes are the UTF-8 form of the capital U with umlaut, and each \r\n
    // must come back as \n.
    writeFile(path, QByteArray("{\"name\": \"\xc3\x9c" "ber\"}\r\nline\r\n"));
    QString error = QStringLiteral("untouched");
    EXPECT_EQ(readUtf8File(path, &error), QStringLiteral("{\"name\": \"\u00dcber\"}\nline\n"));
    EXPECT_EQ(error, QStringLiteral("untouched"));

    const QString empty = tempPath(QStringLiteral("empty.json"));
    writeFile(empty, QByteArray());
    // An empty file is a success: the text is empty and the error string is left alone.
    EXPECT_TRUE(readUtf8File(empty, &error).isEmpty());
    EXPECT_EQ(error, QStringLiteral("untouched"));

    // A missing file and a folder fail in the same way, with a null string and a message that
    // names the path.
    for (const QString &bad : {tempPath(QStringLiteral("missing.json")), tempPath()}) {
        const QString text = readUtf8File(bad, &error);
        EXPECT_TRUE(text.isNull()) << bad.toStdString();
        EXPECT_EQ(error, QStringLiteral("cannot open %1").arg(bad));
    }
    // The error pointer is optional, so a failure without one must not write through it.
    EXPECT_TRUE(readUtf8File(tempPath(QStringLiteral("missing.json")), nullptr).isNull());
}

// A path is accepted only if it exists and stays below the package, both as written and after
// links are followed. Relative paths start at the package folder, and the result is a cleaned
// absolute path or an empty string.
TEST_F(ResourceSearchPathsTest, ResolvePackageFileStaysInsideThePackage)
{
    const QString pkg = tempPath(QStringLiteral("p/fx"));
    writeFile(pkg + QStringLiteral("/shaders/a.frag"), "void main(){}");
    writeFile(tempPath(QStringLiteral("p/secret.txt")), "secret");
    // A sibling folder whose name starts like the package's own, to catch a comparison by plain
    // text prefix.
    writeFile(tempPath(QStringLiteral("p/fx2/b.frag")), "x");
    // One link leads out of the package and is refused. The other leads to a file inside and is
    // accepted, and the result is then the link's own path, not its target's.
    ASSERT_TRUE(QFile::link(tempPath(QStringLiteral("p/secret.txt")), pkg + QStringLiteral("/link.frag")));
    ASSERT_TRUE(QFile::link(pkg + QStringLiteral("/shaders/a.frag"), pkg + QStringLiteral("/inner.frag")));

    struct Case {
        QString path;
        QString expected;
    };
    // Dots are resolved before the lookup, so "shaders/./x/../a.frag" works without a folder x. A
    // folder inside the package is a valid answer, but the package folder itself is not.
    const Case cases[] = {
        {QStringLiteral("shaders/a.frag"), pkg + QStringLiteral("/shaders/a.frag")},
        {QStringLiteral("shaders"), pkg + QStringLiteral("/shaders")},
        {QStringLiteral("shaders/./x/../a.frag"), pkg + QStringLiteral("/shaders/a.frag")},
        {pkg + QStringLiteral("/./shaders/a.frag"), pkg + QStringLiteral("/shaders/a.frag")},
        {QStringLiteral("inner.frag"), pkg + QStringLiteral("/inner.frag")},
        {QStringLiteral("shaders/missing.frag"), QString()},
        {QString(), QString()},
        {QStringLiteral("../secret.txt"), QString()},
        {QStringLiteral("shaders/../../secret.txt"), QString()},
        {QStringLiteral("../fx2/b.frag"), QString()},
        {tempPath(QStringLiteral("p/secret.txt")), QString()},
        {QStringLiteral("/etc/passwd"), QString()},
        {QStringLiteral("link.frag"), QString()},
        {QStringLiteral("."), QString()},
    };
    for (const Case &c : cases)
        EXPECT_EQ(resolvePackageFile(pkg, c.path), c.expected) << "path: " << c.path.toStdString();

    EXPECT_TRUE(resolvePackageFile(tempPath(QStringLiteral("nowhere")), QStringLiteral("a.frag")).isEmpty());
}

// Letters become lower case, digits stay, and each run of other characters turns into one
// underscore: the three characters " & " in "Blur & Focus" give "blur_focus". Underscores at
// either end are dropped. Only ASCII letters count, so the leading umlaut vanishes and "ber_cool"
// is left. Where nothing remains the slug is "misc".
TEST(CategorySlugTest, Cases)
{
    const std::pair<QString, QString> cases[] = {
        {QStringLiteral("Blur & Focus"), QStringLiteral("blur_focus")},
        {QStringLiteral("  Retro-VHS!  "), QStringLiteral("retro_vhs")},
        {QStringLiteral("\u00dcber Cool"), QStringLiteral("ber_cool")},
        {QStringLiteral("__Glitch__"), QStringLiteral("glitch")},
        {QStringLiteral("Light Leaks 2"), QStringLiteral("light_leaks_2")},
        {QString(), QStringLiteral("misc")},
        {QStringLiteral("   "), QStringLiteral("misc")},
        {QStringLiteral("***"), QStringLiteral("misc")},
    };
    for (const auto &[text, slug] : cases)
        EXPECT_EQ(categorySlug(text), slug) << text.toStdString();
}

} // namespace
