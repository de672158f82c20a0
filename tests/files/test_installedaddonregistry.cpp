/*
 * Exercises the registry of installed add-ons through its static calls and through the
 * installed.json file it keeps in the add-ons folder. That registry is shared by the whole
 * process, so the fixture deletes the folder and reloads before and after each test. Some tests
 * record add-ons and look at the file that results; others write the file by hand, reload, and
 * look at what find, rootsProviding and ownerOf give back. A reload drops records whose install
 * folder does not exist, which is why many tests create that folder before they record or write
 * anything.
 */
#include "files/installedaddonregistry.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QStandardPaths>

#include <atomic>
#include <thread>
#include <vector>

namespace {

// Builds the smallest metadata a record needs. The name is derived from the id, so that "a"
// becomes "a name" and tests can tell the two fields apart in the file.
PackageMetadata metadata(const QString &id, const QString &version,
                         const QList<PackageProvides> &provides = {})
{
    PackageMetadata m;
    m.id = id;
    m.version = version;
    m.name = id + QStringLiteral(" name");
    // Larger than 32 bits can hold (4294967295 at most), so a size cut short anywhere between
    // memory and file would show.
    m.installedSize = 123456789012LL;
    m.provides = provides;
    return m;
}

// Creates the parent folder first and replaces any earlier content. The file is closed when the
// function returns, so a reload that follows sees all the bytes.
void writeText(const QString &path, const QByteArray &bytes)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile f(path);
    // A failed assertion leaves this helper only. The calling test is marked as failed but goes
    // on.
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(bytes);
}

class InstalledAddonRegistryTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The folder goes first and the reload second. In the other order the registry would read
        // the old records back into memory.
        QDir(addonsRootDir()).removeRecursively();
        InstalledAddonRegistry::reload();
    }
    void TearDown() override
    {
        // Cleans up the in-memory records as well as the files, so that nothing is left for code
        // that runs later in the same process.
        QDir(addonsRootDir()).removeRecursively();
        InstalledAddonRegistry::reload();
    }

    // Reads what is on disk, past the registry's memory. Content that is not a JSON object comes
    // back as an empty object, so the lookups in the tests give default values and their checks
    // fail without a crash.
    static QJsonObject fileObject()
    {
        QFile f(installedJsonPath());
        EXPECT_TRUE(f.open(QIODevice::ReadOnly));
        return QJsonDocument::fromJson(f.readAll()).object();
    }
};

TEST_F(InstalledAddonRegistryTest, Directories)
{
    const QString data = QStandardPaths::writableLocation(QStandardPaths::AppDataLocation);
    EXPECT_EQ(addonsRootDir(), data + QStringLiteral("/addons"));
    // The cache lies among the install folders, directly in the add-ons folder. An add-on with the
    // id "cache" would therefore share its folder.
    EXPECT_EQ(addonsCacheDir(), data + QStringLiteral("/addons/cache"));
    EXPECT_EQ(addonInstallDir(QStringLiteral("fonts-latin")), data + QStringLiteral("/addons/fonts-latin"));
    EXPECT_EQ(installedJsonPath(), data + QStringLiteral("/addons/installed.json"));
}

TEST_F(InstalledAddonRegistryTest, EmptyWithoutFileAndFirstRecordCreatesIt)
{
    EXPECT_FALSE(InstalledAddonRegistry::find(QStringLiteral("a")).has_value());
    EXPECT_TRUE(InstalledAddonRegistry::rootsProviding(QStringLiteral("fonts")).isEmpty());
    // Lookups alone must not create the folder. It comes into being with the first record.
    EXPECT_FALSE(QDir(addonsRootDir()).exists());

    QString error;
    // No install folder exists for this id. Recording does not need one; only a later reload would
    // drop the record.
    ASSERT_TRUE(InstalledAddonRegistry::recordInstalled(
        metadata(QStringLiteral("a"), QStringLiteral("1.0"), {{QStringLiteral("fonts"), QStringLiteral("fonts"), 3}}),
        &error))
        << error.toStdString();
    EXPECT_TRUE(QFile::exists(installedJsonPath()));

    const QJsonObject root = fileObject();
    EXPECT_EQ(root.value(QStringLiteral("schema")).toInt(), 1);
    const QJsonObject entry = root.value(QStringLiteral("addons")).toArray().at(0).toObject();
    EXPECT_EQ(entry.value(QStringLiteral("id")).toString(), QStringLiteral("a"));
    EXPECT_EQ(entry.value(QStringLiteral("version")).toString(), QStringLiteral("1.0"));
    EXPECT_EQ(entry.value(QStringLiteral("name")).toString(), QStringLiteral("a name"));
    // JSON numbers are read as doubles, which hold whole numbers exactly up to 2^53, so this size
    // can be compared without a tolerance.
    EXPECT_EQ(entry.value(QStringLiteral("sizeBytes")).toDouble(), 123456789012.0);
    const QString installedAt = entry.value(QStringLiteral("installedAt")).toString();
    EXPECT_TRUE(installedAt.endsWith(QLatin1Char('Z'))) << installedAt.toStdString();
    // The form yyyy-MM-ddTHH:mm:ssZ has 10 + 1 + 8 + 1 = 20 characters. Milliseconds would add
    // four more.
    EXPECT_EQ(installedAt.size(), 20) << "whole seconds: " << installedAt.toStdString();
    const QJsonObject provides = entry.value(QStringLiteral("provides")).toArray().at(0).toObject();
    EXPECT_EQ(provides.value(QStringLiteral("kind")).toString(), QStringLiteral("fonts"));
    // The file keeps the root relative to the install folder, just as the metadata gave it.
    EXPECT_EQ(provides.value(QStringLiteral("root")).toString(), QStringLiteral("fonts"));
}

TEST_F(InstalledAddonRegistryTest, RoundTripThroughTheFile)
{
    // Creates the install folder, which the record needs to survive the reload, and the effects
    // root within it. The transitions root is left out for the check further down.
    ASSERT_TRUE(QDir().mkpath(QDir(addonInstallDir(QStringLiteral("fx"))).filePath(QStringLiteral("content/effects"))));
    QString error;
    ASSERT_TRUE(InstalledAddonRegistry::recordInstalled(
        metadata(QStringLiteral("fx"), QStringLiteral("2.1"),
                 {{QStringLiteral("effects"), QStringLiteral("content/effects"), 4},
                  {QStringLiteral("transitions"), QStringLiteral("content/transitions"), 1}}),
        &error));
    // Taken before the reload, so the time held in memory can be compared with the one read back
    // from the file.
    const InstalledAddon before = *InstalledAddonRegistry::find(QStringLiteral("fx"));

    InstalledAddonRegistry::reload();
    const std::optional<InstalledAddon> after = InstalledAddonRegistry::find(QStringLiteral("fx"));
    ASSERT_TRUE(after.has_value());
    EXPECT_EQ(after->version, QStringLiteral("2.1"));
    EXPECT_EQ(after->name, QStringLiteral("fx name"));
    EXPECT_EQ(after->sizeBytes, 123456789012LL);
    // Compared in seconds because the file keeps whole seconds, and any finer part of the time in
    // memory is lost on the way.
    EXPECT_EQ(after->installedAt.toSecsSinceEpoch(), before.installedAt.toSecsSinceEpoch());
    EXPECT_EQ(after->installedAt.timeSpec(), Qt::UTC);
    ASSERT_EQ(after->provides.size(), 2);
    EXPECT_EQ(after->provides[0].kind, QStringLiteral("effects"));
    // Reading joins the relative root to the install folder, so callers get a full path although
    // the file holds content/effects.
    EXPECT_EQ(after->provides[0].root, QDir(addonInstallDir(QStringLiteral("fx"))).filePath(QStringLiteral("content/effects")));
    // The transitions root does not exist: it stays in the record but is not offered.
    EXPECT_EQ(InstalledAddonRegistry::rootsProviding(QStringLiteral("transitions")), QStringList());
    EXPECT_EQ(InstalledAddonRegistry::rootsProviding(QStringLiteral("effects")),
              QStringList{after->provides[0].root});
    // Kinds are matched with regard to case.
    EXPECT_TRUE(InstalledAddonRegistry::rootsProviding(QStringLiteral("Effects")).isEmpty());
}

TEST_F(InstalledAddonRegistryTest, BrokenWrongSchemaAndOrphanRecordsReadAsEmpty)
{
    // Only "here" gets an install folder. The record "gone" is just as well formed and is dropped
    // for the lack of one.
    QDir().mkpath(addonInstallDir(QStringLiteral("here")));
    // Makes four records: one without a folder, one with an empty id, and two that share the id
    // "here". Each has a provides entry with an empty kind in front of a usable one. The schema
    // number is the argument, so the same list can be written as a file the registry must refuse.
    const auto addonsJson = [](int schema) {
        QJsonArray list;
        for (const QString &id : {QStringLiteral("gone"), QStringLiteral("here"), QString(), QStringLiteral("here")}) {
            list.append(QJsonObject{{QStringLiteral("id"), id},
                                    {QStringLiteral("version"), QStringLiteral("1")},
                                    {QStringLiteral("provides"),
                                     QJsonArray{QJsonObject{{QStringLiteral("kind"), QString()},
                                                            {QStringLiteral("root"), QStringLiteral("x")}},
                                                QJsonObject{{QStringLiteral("kind"), QStringLiteral("stickers")},
                                                            {QStringLiteral("root"), QStringLiteral("s")}}}}});
        }
        return QJsonDocument(QJsonObject{{QStringLiteral("schema"), schema}, {QStringLiteral("addons"), list}}).toJson();
    };

    writeText(installedJsonPath(), addonsJson(1));
    InstalledAddonRegistry::reload();
    EXPECT_FALSE(InstalledAddonRegistry::find(QStringLiteral("gone")).has_value());
    const std::optional<InstalledAddon> here = InstalledAddonRegistry::find(QStringLiteral("here"));
    ASSERT_TRUE(here.has_value());
    ASSERT_EQ(here->provides.size(), 1) << "entries without a kind are dropped";
    EXPECT_EQ(here->provides[0].kind, QStringLiteral("stickers"));
    // The root is created after the reload and is offered without another one, so its existence is
    // looked up when rootsProviding is called and not when the file is read.
    QDir().mkpath(here->provides[0].root);
    // Records with one id are all kept.
    EXPECT_EQ(InstalledAddonRegistry::rootsProviding(QStringLiteral("stickers")).size(), 2);

    // A schema other than 1, broken JSON, an array at the top and an empty file. The install
    // folder of "here" is still there, so if the id is not found the file's content is the reason.
    for (const QByteArray &bad : {addonsJson(2), QByteArray("{ not json"), QByteArray("[1, 2]"), QByteArray()}) {
        writeText(installedJsonPath(), bad);
        InstalledAddonRegistry::reload();
        EXPECT_FALSE(InstalledAddonRegistry::find(QStringLiteral("here")).has_value()) << bad.left(40).toStdString();
    }
}

// "installed.json" is a file on disk that anything may have changed: its records must not lead
// outside the add-ons folder, and no number in it may turn into an undefined integer.
TEST_F(InstalledAddonRegistryTest, RecordsLeadingOutOfTheAddonsFolderAreDropped)
{
    // The folders named by the bad records are made to exist. Without them the records would be
    // dropped as orphans and the test would prove nothing about their paths.
    QDir().mkpath(addonsCacheDir());
    QDir().mkpath(QDir(addonsRootDir()).filePath(QStringLiteral("fx.partial/fonts")));
    for (const QString &id : {QStringLiteral("good"), QStringLiteral("huge"), QStringLiteral("negative"),
                              QStringLiteral("absolute"), QStringLiteral("climbing")})
        QDir().mkpath(QDir(addonInstallDir(id)).filePath(QStringLiteral("fonts")));
    // One bad entry costs the whole record: "absolute" also has a valid fonts root, and is still
    // expected to vanish. A bad size does not, so "huge" and "negative" stay.
    writeText(installedJsonPath(), R"({"schema": 1, "addons": [
        {"id": "..", "provides": [{"kind": "fonts", "root": "fonts"}]},
        {"id": "cache", "provides": [{"kind": "fonts", "root": "."}]},
        {"id": "fx.partial", "provides": [{"kind": "fonts", "root": "fonts"}]},
        {"id": "good", "sizeBytes": 1000000000000000000, "provides": [{"kind": "fonts", "root": "fonts"}]},
        {"id": "huge", "sizeBytes": 1e300},
        {"id": "negative", "sizeBytes": -5},
        {"id": "absolute", "provides": [{"kind": "fonts", "root": "fonts"}, {"kind": "fonts", "root": "/etc"}]},
        {"id": "climbing", "provides": [{"kind": "fonts", "root": "../good/fonts"}]}]})");
    InstalledAddonRegistry::reload();

    for (const char *id : {"..", "cache", "fx.partial", "absolute", "climbing"})
        EXPECT_FALSE(InstalledAddonRegistry::find(QLatin1String(id)).has_value()) << id;
    ASSERT_TRUE(InstalledAddonRegistry::find(QStringLiteral("good")).has_value());
    // 10^18 lies beyond 2^53 but below the 64-bit limit of about 9.2 × 10^18. It is also a value a
    // double holds exactly, so it must come back unchanged.
    EXPECT_EQ(InstalledAddonRegistry::find(QStringLiteral("good"))->sizeBytes, 1000000000000000000LL);
    ASSERT_TRUE(InstalledAddonRegistry::find(QStringLiteral("huge")).has_value());
    // 1e300 fits no 64-bit integer, and converting it directly would be undefined. It reads as 0,
    // as does the negative size below.
    EXPECT_EQ(InstalledAddonRegistry::find(QStringLiteral("huge"))->sizeBytes, 0);
    ASSERT_TRUE(InstalledAddonRegistry::find(QStringLiteral("negative")).has_value());
    EXPECT_EQ(InstalledAddonRegistry::find(QStringLiteral("negative"))->sizeBytes, 0);
    // The root of "climbing" leads to this same folder, so a record wrongly kept would appear as a
    // second entry in the list.
    EXPECT_EQ(InstalledAddonRegistry::rootsProviding(QStringLiteral("fonts")),
              QStringList{QDir(addonInstallDir(QStringLiteral("good"))).filePath(QStringLiteral("fonts"))});
    // A downloaded file in the cache belongs to no add-on. With the record for "cache" kept, its
    // root "." would have claimed it.
    EXPECT_FALSE(InstalledAddonRegistry::ownerOf(addonsCacheDir() + QStringLiteral("/x.tovelpkg")).has_value());
}

TEST_F(InstalledAddonRegistryTest, RecordingTwiceKeepsPositionAndRemoveForgets)
{
    QString error;
    for (const QString &id : {QStringLiteral("first"), QStringLiteral("second")}) {
        // Both folders exist, so the reloads below keep both records and any that goes missing was
        // removed on purpose.
        QDir().mkpath(addonInstallDir(id));
        ASSERT_TRUE(InstalledAddonRegistry::recordInstalled(metadata(id, QStringLiteral("1.0")), &error));
    }
    // Recording an id again replaces its record where it stands. The list stays at two entries,
    // with "first" still in front and now at version 1.1.
    ASSERT_TRUE(InstalledAddonRegistry::recordInstalled(metadata(QStringLiteral("first"), QStringLiteral("1.1")), &error));
    InstalledAddonRegistry::reload();
    const QJsonArray list = fileObject().value(QStringLiteral("addons")).toArray();
    ASSERT_EQ(list.size(), 2);
    EXPECT_EQ(list[0].toObject().value(QStringLiteral("id")).toString(), QStringLiteral("first"));
    EXPECT_EQ(list[0].toObject().value(QStringLiteral("version")).toString(), QStringLiteral("1.1"));
    EXPECT_EQ(InstalledAddonRegistry::find(QStringLiteral("first"))->version, QStringLiteral("1.1"));

    ASSERT_TRUE(InstalledAddonRegistry::remove(QStringLiteral("first"), &error));
    EXPECT_FALSE(InstalledAddonRegistry::find(QStringLiteral("first")).has_value());
    EXPECT_TRUE(QDir(addonInstallDir(QStringLiteral("first"))).exists()) << "files are left alone";
    InstalledAddonRegistry::reload();
    // After the reload the answer comes from the file, which shows that the removal was written
    // out. The folder still exists, so the record was not dropped as an orphan.
    EXPECT_FALSE(InstalledAddonRegistry::find(QStringLiteral("first")).has_value());
    EXPECT_TRUE(InstalledAddonRegistry::find(QStringLiteral("second")).has_value());
    // Removing an id that is not recorded counts as success.
    EXPECT_TRUE(InstalledAddonRegistry::remove(QStringLiteral("nobody"), &error));
}

TEST_F(InstalledAddonRegistryTest, MismatchedIdIsDroppedAtNextLoad)
{
    QString error;
    ASSERT_TRUE(InstalledAddonRegistry::recordInstalled(metadata(QStringLiteral("never-unpacked"), QStringLiteral("1")), &error));
    // The record can be found for as long as the registry works from memory. It disappears at the
    // reload, which looks for the install folder.
    EXPECT_TRUE(InstalledAddonRegistry::find(QStringLiteral("never-unpacked")).has_value());
    InstalledAddonRegistry::reload();
    EXPECT_FALSE(InstalledAddonRegistry::find(QStringLiteral("never-unpacked")).has_value());
}

TEST_F(InstalledAddonRegistryTest, OwnerOfMatchesWholePathComponents)
{
    QString error;
    // One id is the beginning of the other, so comparing paths as plain text would give files of
    // fonts-latin-extra to fonts-latin.
    for (const QString &id : {QStringLiteral("fonts-latin"), QStringLiteral("fonts-latin-extra")}) {
        QDir().mkpath(addonInstallDir(id));
        ASSERT_TRUE(InstalledAddonRegistry::recordInstalled(metadata(id, QStringLiteral("1")), &error));
    }
    const QString extra = addonInstallDir(QStringLiteral("fonts-latin-extra"));
    const QString latin = addonInstallDir(QStringLiteral("fonts-latin"));
    EXPECT_EQ(InstalledAddonRegistry::ownerOf(extra + QStringLiteral("/fonts/A.ttf"))->id, QStringLiteral("fonts-latin-extra"));
    EXPECT_EQ(InstalledAddonRegistry::ownerOf(latin + QStringLiteral("/fonts/A.ttf"))->id, QStringLiteral("fonts-latin"));
    // The install folder itself belongs to the add-on, not just the files below it.
    EXPECT_EQ(InstalledAddonRegistry::ownerOf(latin)->id, QStringLiteral("fonts-latin"));
    // The path is tidied before it is compared: x/../B.ttf becomes B.ttf, and the folder x does
    // not have to exist.
    EXPECT_EQ(InstalledAddonRegistry::ownerOf(latin + QStringLiteral("/x/../B.ttf"))->id, QStringLiteral("fonts-latin"));
    EXPECT_FALSE(InstalledAddonRegistry::ownerOf(latin.toUpper() + QStringLiteral("/A.ttf")).has_value());
    // The reverse case: a path that is merely the beginning of an install folder has no owner.
    EXPECT_FALSE(InstalledAddonRegistry::ownerOf(addonsRootDir() + QStringLiteral("/fonts-lat")).has_value());
    EXPECT_FALSE(InstalledAddonRegistry::ownerOf(QString()).has_value());
}

TEST_F(InstalledAddonRegistryTest, SingleNameRootRoundTrips)
{
    QDir().mkpath(addonInstallDir(QStringLiteral("s")));
    writeText(installedJsonPath(), R"({"schema": 1, "addons": [
        {"id": "s", "version": "1", "provides": [{"kind": "stickers", "root": "packs"}]}]})");
    InstalledAddonRegistry::reload();
    const std::optional<InstalledAddon> s = InstalledAddonRegistry::find(QStringLiteral("s"));
    ASSERT_TRUE(s.has_value());
    // A record without sizeBytes is kept and reads as size 0.
    EXPECT_EQ(s->sizeBytes, 0);
    EXPECT_EQ(s->provides.value(0).root, QDir(addonInstallDir(QStringLiteral("s"))).filePath(QStringLiteral("packs")));
    QString error;
    // The id is unknown, so the call succeeds and the record of "s" stays. The file must still
    // hold the relative "packs" afterwards and not the full path that find returns.
    ASSERT_TRUE(InstalledAddonRegistry::remove(QStringLiteral("nobody"), &error));
    const QJsonObject entry = fileObject().value(QStringLiteral("addons")).toArray().at(0).toObject();
    EXPECT_EQ(entry.value(QStringLiteral("provides")).toArray().at(0).toObject().value(QStringLiteral("root")).toString(),
              QStringLiteral("packs"));
}

TEST_F(InstalledAddonRegistryTest, FailedWriteIsReportedAndTheChangeStaysInMemory)
{
    // A directory where the registry file should be: the save file cannot be opened, even as root.
    ASSERT_TRUE(QDir().mkpath(installedJsonPath()));
    QString error;
    EXPECT_FALSE(InstalledAddonRegistry::recordInstalled(metadata(QStringLiteral("b"), QStringLiteral("1")), &error));
    EXPECT_TRUE(error.startsWith(QStringLiteral("cannot write installed.json: "))) << error.toStdString();
    // The message has to go on after the prefix, so the cause of the failure reaches the user.
    EXPECT_GT(error.size(), QStringLiteral("cannot write installed.json: ").size());
    // The record is usable for the rest of the session although it was not saved.
    EXPECT_TRUE(InstalledAddonRegistry::find(QStringLiteral("b")).has_value());
    EXPECT_TRUE(QFileInfo(installedJsonPath()).isDir());
}

TEST_F(InstalledAddonRegistryTest, CreateFailureNamesTheDirectory)
{
    // A plain file where the add-ons directory should be.
    const QString data = QStandardPaths::writableLocation(QStandardPaths::AppDataLocation);
    QDir().mkpath(data);
    // The fixture has removed the folder, so the path is free for a plain file.
    writeText(addonsRootDir(), "not a directory");
    QString error;
    EXPECT_FALSE(InstalledAddonRegistry::recordInstalled(metadata(QStringLiteral("a"), QStringLiteral("1")), &error));
    EXPECT_EQ(error, QStringLiteral("cannot create %1").arg(addonsRootDir()));
    // The fixture's cleanup removes a directory, not a plain file. Left in place, this file would
    // block the folder for the tests that follow.
    QFile::remove(addonsRootDir());
}

// Four threads record 20 add-ons each under different ids, so a correct registry ends with 4 × 20
// = 80 records. Each round also reads, so that lookups run while other threads write.
TEST_F(InstalledAddonRegistryTest, ConcurrentCallersAreSerialised)
{
    std::atomic<int> failures{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t) {
        threads.emplace_back([t, &failures] {
            for (int i = 0; i < 20; ++i) {
                const QString id = QStringLiteral("t%1-%2").arg(t).arg(i);
                // Each add-on gets its folder and its root, which both the reload and
                // rootsProviding ask for in the final count.
                QDir().mkpath(QDir(addonInstallDir(id)).filePath(QStringLiteral("fonts")));
                QString error;
                if (!InstalledAddonRegistry::recordInstalled(
                        metadata(id, QStringLiteral("1"), {{QStringLiteral("fonts"), QStringLiteral("fonts"), 1}}), &error))
                    ++failures;
                InstalledAddonRegistry::rootsProviding(QStringLiteral("fonts"));
                InstalledAddonRegistry::find(id);
            }
        });
    }
    for (std::thread &thread : threads)
        thread.join();
    EXPECT_EQ(failures.load(), 0);
    // The count is taken from the file and not from memory. If two threads had overwritten each
    // other's saves, fewer than 80 roots would be left.
    InstalledAddonRegistry::reload();
    EXPECT_EQ(InstalledAddonRegistry::rootsProviding(QStringLiteral("fonts")).size(), 80);
}

} // namespace
