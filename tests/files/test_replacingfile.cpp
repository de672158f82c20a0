// The file writer that replaces its target in one rename: the target is its old or its whole new
// self, and the temporary beside it carries a name no user's file has.
#include "files/replacingfile.h"
#include "support/tempdirtest.h"

#include <QDir>
#include <QFile>

using tovel::test::TempDirTest;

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
        EXPECT_TRUE(name == "p.tovel" || ReplacingFile::isTemporaryOf(name, "p.tovel")) << name.toStdString();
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

TEST_F(ReplacingFileTest, OnlyItsOwnTemporaryNamesAreTakenForTemporaries)
{
    const struct {
        const char *name;
        bool temporary;
    } cases[] = {
        {"p.tovel.tovel-save-AbC123.tmp", true},
        {"p.tovel.backup", false},
        {"p.tovel.review", false},
        {"p.tovel.notes1", false},
        {"p.tovel.AbCdEf", false},
        {"p.tovel.tovel-save-AbC12.tmp", false},
        {"p.tovel.tovel-save-AbC1234.tmp", false},
        {"p.tovel.tovel-save-AbC12!.tmp", false},
        {"p.tovel.tovel-save-AbC123.tmp.txt", false},
        {"q.tovel.tovel-save-AbC123.tmp", false},
        {"p.tovel", false},
    };
    for (const auto &c : cases)
        EXPECT_EQ(ReplacingFile::isTemporaryOf(QString::fromLatin1(c.name), "p.tovel"), c.temporary) << c.name;
}
