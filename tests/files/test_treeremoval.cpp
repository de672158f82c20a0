/*
 * Checks removeTree on trees made of links, plain files, hidden entries or nothing, and on a
 * folder that refuses deletion. The fixture fills a folder outside the trees, and the cases point
 * their links into it. A snapshot of that folder before and after each removal shows whether a
 * link was followed, since a followed link would cost it entries.
 */
#include "files/treeremoval.h"

#include "support/readonlyfolder.h"
#include "support/tempdirtest.h"
#include "testpackagebuilder.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>

#include <functional>
#include <map>

using namespace tovel::test;

namespace {

// Every entry below a folder: files with their bytes, folders, and links with where they point.
std::map<QString, QByteArray> snapshot(const QString &dir)
{
    std::map<QString, QByteArray> entries;
    // Hidden brings in names with a leading dot and System brings in links that point to nothing.
    // Without FollowSymlinks a link to a folder is listed but not entered.
    QDirIterator it(dir, QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        const QFileInfo info(path);
        // The link test comes first because isDir() looks through a link: a link to a folder would
        // otherwise be recorded as a plain folder.
        entries[QDir(dir).relativeFilePath(path)] = info.isSymLink() ? "-> " + info.symLinkTarget().toUtf8()
                                                    : info.isDir()   ? QByteArray("<dir>")
                                                                     : readTestFile(path);
    }
    return entries;
}

class TreeRemovalTest : public TempDirTest {
protected:
    void SetUp() override
    {
        TempDirTest::SetUp();
        m_outside = tempPath("outside");
        ASSERT_TRUE(writeTestFile(m_outside + "/a.txt", "a"));
        // The explicit length keeps the zero byte and what follows it; without it the array would
        // end after the first "b".
        ASSERT_TRUE(writeTestFile(m_outside + "/sub/b.bin", QByteArray("b\0b", 3)));
        ASSERT_TRUE(writeTestFile(m_outside + "/sub/deeper/c.txt", "c"));
    }

    void link(const QString &target, const QString &path)
    {
        // QFile::link does not create missing folders, so a path such as deep/er/to-sub needs its
        // parents made first.
        ASSERT_TRUE(QDir().mkpath(QFileInfo(path).absolutePath()));
        ASSERT_TRUE(QFile::link(target, path)) << path.toStdString();
    }

    QString m_outside;
};

} // namespace

// Links at the start and anywhere below go as links: what they point to keeps every entry, byte for
// byte, and nothing is left where the tree was.
TEST_F(TreeRemovalTest, RemovesLinksAsLinks)
{
    const struct {
        const char *what;
        std::function<void(const QString &tree)> make;
    } cases[] = {
        {"a link to a folder in place of the tree", [&](const QString &tree) { link(m_outside, tree); }},
        {"a link to a file in place of the tree", [&](const QString &tree) { link(m_outside + "/a.txt", tree); }},
        {"a link to nothing in place of the tree", [&](const QString &tree) { link(m_outside + "/none", tree); }},
        {"a plain file in place of the tree", [&](const QString &tree) { ASSERT_TRUE(writeTestFile(tree, "x")); }},
        {"links below",
         [&](const QString &tree) {
             ASSERT_TRUE(writeTestFile(tree + "/own.txt", "own"));
             ASSERT_TRUE(writeTestFile(tree + "/.hidden/own.txt", "own"));
             link(m_outside, tree + "/to-folder");
             link(m_outside + "/a.txt", tree + "/to-file");
             link(m_outside + "/none", tree + "/to-nothing");
             link(m_outside + "/sub", tree + "/deep/er/to-sub");
             // A relative target counts from the folder that holds the link: from trees/5, two
             // steps up and then "outside" is m_outside.
             link("../../outside", tree + "/relative");
         }},
        {"an empty folder", [&](const QString &tree) { ASSERT_TRUE(QDir().mkpath(tree)); }},
        {"nothing at all", [](const QString &) {}},
    };
    int n = 0;
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        // Each case gets its own path, trees/1 to trees/7, so that leftovers of one cannot affect
        // the next.
        const QString tree = tempPath(QStringLiteral("trees/%1").arg(++n));
        const auto before = snapshot(m_outside);
        c.make(tree);
        QString error;
        // The last case makes nothing, so a missing tree must also count as success with an empty
        // message.
        EXPECT_TRUE(removeTree(tree, &error)) << error.toStdString();
        EXPECT_TRUE(error.isEmpty());
        EXPECT_FALSE(pathEntryExists(tree));
        EXPECT_EQ(snapshot(m_outside), before);
    }
}

// A folder whose entries cannot be removed stays, and the message names the first one with the
// system's reason.
TEST_F(TreeRemovalTest, SaysWhatCouldNotBeRemoved)
{
    const QString tree = tempPath("tree");
    ASSERT_TRUE(writeTestFile(tree + "/kept/inner.txt", "inner"));
    ReadOnlyFolder readOnly(tree + "/kept");
    // If the folder could not be made read-only, the removal could succeed and the expectations
    // below would mean nothing.
    if (!readOnly.isReadOnly())
        GTEST_SKIP() << readOnly.problem().toStdString();
    QString error;
    EXPECT_FALSE(removeTree(tree, &error));
    EXPECT_EQ(error, "cannot remove " + tree + "/kept/inner.txt: " + readOnly.reason());
    EXPECT_EQ(readTestFile(tree + "/kept/inner.txt"), "inner");
    // With the folder writable again the same call must succeed, which shows that the refusal
    // alone stopped the first one.
    readOnly.release();
    EXPECT_TRUE(removeTree(tree, &error));
    EXPECT_FALSE(pathEntryExists(tree));
}
