// The file writer that replaces its target in one rename: the target is its old or its whole new
// self, and the temporary beside it carries a name no user's file has.
#include "files/replacingfile.h"
#include "support/syncprobe.h"
#include "support/tempdirtest.h"
#include "testpackagebuilder.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

using tovel::test::setSyncObserver;
using tovel::test::TempDirTest;
using tovel::test::writeTestFile;

namespace {

QByteArray readAll(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

class ReplacingFileTest : public TempDirTest {
protected:
    QStringList entries() const { return QDir(tempPath()).entryList(QDir::Files | QDir::Hidden); }
};

} // namespace

TEST_F(ReplacingFileTest, TheTargetIsReplacedOnlyOnCommitAndKeepsItsPermissions)
{
    const QString target = tempPath("p.tovel");
    {
        QFile old(target);
        ASSERT_TRUE(old.open(QIODevice::WriteOnly));
        old.write("old");
    }
    const QFileDevice::Permissions permissions = QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadGroup;
    ASSERT_TRUE(QFile::setPermissions(target, permissions));

    ReplacingFile file(target);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    ASSERT_EQ(file.write("new content"), 11);
    // Written beside the target under a name of our own; the target is untouched so far.
    const QStringList during = entries();
    ASSERT_EQ(during.size(), 2) << during.join(' ').toStdString();
    for (const QString &name : during)
        EXPECT_TRUE(name == "p.tovel" || ReplacingFile::isTemporaryOf(name, "p.tovel", 255)) << name.toStdString();
    EXPECT_EQ(readAll(target), "old");

    ASSERT_TRUE(file.commit());
    EXPECT_EQ(readAll(target), "new content");
    // Owner, group and others (the "user" bits only repeat the owner's for us).
    const QFileDevice::Permissions kept = QFileDevice::Permissions(0x7077);
    EXPECT_EQ(QFile::permissions(target) & kept, permissions & kept);
    EXPECT_EQ(entries(), QStringList{"p.tovel"});
}

TEST_F(ReplacingFileTest, ACancelledOrAbandonedWriteLeavesTheTargetAndNoTemporary)
{
    const QString target = tempPath("p.tovel");
    {
        QFile old(target);
        ASSERT_TRUE(old.open(QIODevice::WriteOnly));
        old.write("old");
    }
    {
        ReplacingFile cancelled(target);
        ASSERT_TRUE(cancelled.open(QIODevice::WriteOnly));
        cancelled.write("half");
        cancelled.cancelWriting();
        EXPECT_FALSE(cancelled.commit());
    }
    {
        ReplacingFile abandoned(target);
        ASSERT_TRUE(abandoned.open(QIODevice::WriteOnly | QIODevice::Unbuffered));
        abandoned.write("half");
    }
    EXPECT_EQ(readAll(target), "old");
    EXPECT_EQ(entries(), QStringList{"p.tovel"});
    // Only for writing.
    ReplacingFile reading(target);
    EXPECT_FALSE(reading.open(QIODevice::ReadWrite));
    // A folder that is not there: nothing to open, the reason given.
    ReplacingFile nowhere(tempPath("missing/p.tovel"));
    EXPECT_FALSE(nowhere.open(QIODevice::WriteOnly));
    EXPECT_FALSE(nowhere.errorString().isEmpty());
}

// A name too long for our tail keeps its longest start that fits, in whole characters: that one
// stem and the whole name are ours, no other start of the name.
TEST_F(ReplacingFileTest, OnlyItsOwnTemporaryNamesAreTakenForTemporaries)
{
    const QString tail = ".tovel-save-AbC123.tmp";
    // 240 bytes: the whole name and the tail pass 255, so 233 bytes of it are kept.
    const QString longName = QString(234, QLatin1Char('n')) + ".tovel";
    // 80 characters of three bytes (240 bytes) and ".tovel": 77 whole characters fit in 233 bytes.
    const QString wideName = QString(80, QChar(0x5F71)) + ".tovel";
    const struct {
        QString name;
        QString target;
        long nameMax;
        bool temporary;
    } cases[] = {
        {"p.tovel.tovel-save-AbC123.tmp", "p.tovel", 255, true},
        {"p.tovel.backup", "p.tovel", 255, false},
        {"p.tovel.review", "p.tovel", 255, false},
        {"p.tovel.notes1", "p.tovel", 255, false},
        {"p.tovel.AbCdEf", "p.tovel", 255, false},
        {"p.tovel.tovel-save-AbC12.tmp", "p.tovel", 255, false},
        {"p.tovel.tovel-save-AbC1234.tmp", "p.tovel", 255, false},
        {"p.tovel.tovel-save-AbC12!.tmp", "p.tovel", 255, false},
        {"p.tovel.tovel-save-AbC123.tmp.txt", "p.tovel", 255, false},
        {"q.tovel.tovel-save-AbC123.tmp", "p.tovel", 255, false},
        {"p.tovel", "p.tovel", 255, false},
        // Another target's temporary, whose name starts like this one's.
        {"p.tov.tovel-save-AbC123.tmp", "p.tovel", 255, false},
        {longName.left(233) + tail, longName, 255, true},
        {longName.left(232) + tail, longName, 255, false},
        {longName.left(234) + tail, longName, 255, false},
        {wideName.left(77) + tail, wideName, 255, true},
        {wideName.left(76) + tail, wideName, 255, false},
        // A file system with a shorter limit shortens sooner.
        {longName.left(121) + tail, longName, 143, true},
        {longName.left(233) + tail, longName, 143, false},
        {"p.tovel" + tail, "p.tovel", 143, true},
    };
    for (const auto &c : cases)
        EXPECT_EQ(ReplacingFile::isTemporaryOf(c.name, c.target, c.nameMax), c.temporary) << c.name.toStdString();
}

// Written through to the disk in order: the temporary's content before the rename, the folder's new
// entry after it, so that a power loss after the save was reported done cannot bring the old file
// back.
TEST_F(ReplacingFileTest, TheFoldersNewEntryReachesTheDiskAfterTheRename)
{
    const QString target = tempPath("p.tovel");
    ASSERT_TRUE(writeTestFile(target, "old"));
    QStringList synced;
    setSyncObserver([&](const QString &path, bool folder) {
        const QString what = folder ? "folder " + path
                             : ReplacingFile::isTemporaryOf(QFileInfo(path).fileName(), "p.tovel", 255)
                                 ? QStringLiteral("the temporary")
                                 : path;
        synced << what + ", the target holding " + QString::fromLatin1(readAll(target));
    });
    ReplacingFile file(target);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    ASSERT_EQ(file.write("new"), 3);
    const bool committed = file.commit();
    setSyncObserver({});
    ASSERT_TRUE(committed) << file.errorString().toStdString();
    EXPECT_EQ(synced, (QStringList{"the temporary, the target holding old",
                                   "folder " + tempPath() + ", the target holding new"}));
}
