/*
 * Checks installPackage() end to end: packages are built and signed in memory, written to a cache
 * folder and installed into a temporary add-ons folder, and the disk is then compared with what
 * was there before. The fixture generates a key pair for the test and registers its public half as
 * the verify key, which is state shared by the whole process and so is reset in TearDown. Failure
 * tests mostly follow one path: installExisting() puts version 0.9.0 in place and takes a
 * snapshot, a damaged or unsuitable 2.0.0 package is refused with an exact message, and
 * expectNothingChanged() compares against that snapshot. The later tests cover the registry,
 * symbolic links, a full disk and a folder shared between users.
 */
#include "files/packagefile.h"
#include "files/installedaddonregistry.h"
#include "files/packageinstaller.h"
#include "files/packagesignature.h"

#include "files/treeremoval.h"

#include "support/qtprinters.h"
#include "support/smalldisk.h"
#include "support/tempdirtest.h"
#include "testpackagebuilder.h"

#include <gtest/gtest.h>

#include <QCryptographicHash>
#include <QDir>
#include <QDirIterator>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QProcess>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QtEndian>

#include <grp.h>
#include <map>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace tovel::test;

namespace {

// Every file below a directory with its content, for before-and-after comparisons.
std::map<QString, QByteArray> snapshot(const QString &dir)
{
    // The map sorts by relative path, so two snapshots compare equal whatever order the directory
    // iterator returned the entries in.
    std::map<QString, QByteArray> files;
    // Without the FollowSymlinks flag the iterator does not descend into linked folders. Hidden
    // entries are included so that a dot file left behind also shows up as a difference.
    QDirIterator it(dir, QDir::Files | QDir::Dirs | QDir::NoDotAndDotDot | QDir::Hidden, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        // Folders are recorded with a marker instead of content, so an empty folder that appears
        // or vanishes changes the snapshot too. Owners, modes and times are not compared.
        files[QDir(dir).relativeFilePath(path)] = QFileInfo(path).isDir() ? QByteArray("<dir>") : readTestFile(path);
    }
    return files;
}

// The same seed gives the same bytes on each run, so a failure can be repeated. Random bytes
// hardly compress, which keeps the packed payload about as large as the file itself.
QByteArray pseudoRandom(qsizetype size, quint32 seed)
{
    QRandomGenerator generator(seed);
    QByteArray bytes(size, Qt::Uninitialized);
    for (qsizetype i = 0; i < size; ++i)
        bytes[i] = char(generator.bounded(256));
    return bytes;
}

// Gives each test a fresh key pair and the install target addons/demo, whose last component has to
// match the id in demoPackage().
class PackageInstallerTest : public TempDirTest {
protected:
    void SetUp() override
    {
        TempDirTest::SetUp();
        m_key = Ed25519KeyPair::generate();
        ASSERT_TRUE(m_key.isValid());
        setPackageVerifyKeyForTesting(m_key.publicKey());
        m_target = tempPath("addons/demo");
    }

    // The verify key outlives the fixture object, so it is cleared here; otherwise the next test
    // in this process would start with this test's key.
    void TearDown() override { setPackageVerifyKeyForTesting(QByteArray()); }

    // Tests refer to these files by index (1 is the shader, 2 the README, 3 and 4 the empty files)
    // and appended files start at 5, so keep the order. The version also goes into effect.json,
    // which lets a test tell from the disk which package is installed. With a five-character
    // version the contents add up to 25 + 600 + 3 + 0 + 0 = 628 bytes.
    TestPackage demoPackage(const QString &version = "1.0.0") const
    {
        TestPackage p;
        p.metadata = testPackageMetadata("demo");
        p.metadata.insert("version", version);
        p.files = {{"effects/glow/effect.json", QByteArray("{\"id\":\"glow\",\"v\":\"") + version.toUtf8() + "\"}"},
                   {"effects/glow/shader.frag", QByteArray("void main() {}\n").repeated(40)},
                   {"effects/README", "abc"},
                   {"effects/empty-1", ""},
                   {"effects/empty-2", ""}};
        return p;
    }

    // Packages go to cache/, beside addons/, so writing one does not disturb a snapshot of the
    // add-ons folder. With the default name each call overwrites the package before it.
    QString writePackage(const QByteArray &bytes, const QString &name = "demo.tovelpkg")
    {
        const QString path = tempPath("cache/" + name);
        EXPECT_TRUE(writeTestFile(path, bytes));
        return path;
    }

    // Installs and returns the error ("<ok>" on success).
    QString install(const QByteArray &bytes, PackageMetadata *metadata = nullptr,
                    const std::function<bool(qint64, qint64)> &progress = {})
    {
        QString error;
        const bool ok = installPackage(writePackage(bytes), m_target, progress, metadata, &error);
        if (ok) {
            // A successful installation must leave the error string untouched, not merely return
            // true.
            EXPECT_TRUE(error.isEmpty());
        }
        return ok ? QStringLiteral("<ok>") : error;
    }

    // A first, good installation that failures must leave alone.
    void installExisting()
    {
        // A failed ASSERT in a helper returns from the helper only, not from the calling test. The
        // test would then go on with an empty m_existing, and the later comparisons would report
        // it.
        ASSERT_EQ(install(buildTestPackage(demoPackage("0.9.0"), m_key)), "<ok>");
        // The snapshot covers the whole add-ons folder rather than just demo, so a scratch or
        // aside folder left next to it counts as a change as well.
        m_existing = snapshot(tempPath("addons"));
        ASSERT_FALSE(m_existing.empty());
    }

    // Needs installExisting() to have run in the same test, since an empty m_existing would only
    // match an empty add-ons folder.
    void expectNothingChanged(const std::string &what)
    {
        EXPECT_EQ(snapshot(tempPath("addons")), m_existing) << what;
        EXPECT_FALSE(QFileInfo::exists(m_target + ".partial")) << what;
    }

    Ed25519KeyPair m_key;
    QString m_target;
    // Content of the add-ons folder right after installExisting(); it stops being valid once a
    // test installs something else successfully.
    std::map<QString, QByteArray> m_existing;
};

} // namespace

TEST_F(PackageInstallerTest, InstallsAVerifiedPackage)
{
    TestPackage package = demoPackage();
    package.frames = 3;
    // Collects the progress reports as (done, total) pairs, both counted in unpacked bytes, as the
    // check on the last pair shows.
    std::vector<std::pair<qint64, qint64>> calls;
    PackageMetadata metadata;
    ASSERT_EQ(install(buildTestPackage(package, m_key), &metadata,
                      [&](qint64 done, qint64 total) {
                          calls.emplace_back(done, total);
                          return true;
                      }),
              "<ok>");

    EXPECT_EQ(metadata.id, "demo");
    EXPECT_EQ(metadata.files.size(), 5);
    for (const TestPackageFile &file : package.files) {
        const QFileInfo info(QDir(m_target).filePath(file.path));
        ASSERT_TRUE(info.isFile()) << file.path.toStdString();
        EXPECT_EQ(readTestFile(info.filePath()), file.content) << file.path.toStdString();
    }
    EXPECT_EQ(snapshot(m_target).size(), 7u); // five files and two folders
    EXPECT_FALSE(QFileInfo::exists(m_target + ".partial"));
    ASSERT_FALSE(calls.empty());
    qint64 raw = 0;
    for (const TestPackageFile &file : package.files)
        raw += file.content.size();
    // The last report must reach the full unpacked size, with done equal to total. For this
    // package both are 628, however small the compressed payload is.
    EXPECT_EQ(calls.back(), std::make_pair(raw, raw));
}

TEST_F(PackageInstallerTest, ReplacesAnExistingInstallationWhole)
{
    installExisting();
    // A file that is in no package. If the installer merged the new files into the old folder it
    // would survive; its absence below shows that the folder was replaced as a whole.
    ASSERT_TRUE(writeTestFile(QDir(m_target).filePath("effects/left-over.txt"), "old"));
    // A stale scratch folder of an interrupted run is cleared first.
    ASSERT_TRUE(writeTestFile(m_target + ".partial/junk/file", "junk"));

    ASSERT_EQ(install(buildTestPackage(demoPackage("2.0.0"), m_key)), "<ok>");
    EXPECT_FALSE(QFileInfo::exists(QDir(m_target).filePath("effects/left-over.txt")));
    EXPECT_EQ(readTestFile(QDir(m_target).filePath("effects/glow/effect.json")), "{\"id\":\"glow\",\"v\":\"2.0.0\"}");
    EXPECT_FALSE(QFileInfo::exists(m_target + ".partial"));
    EXPECT_FALSE(QFileInfo::exists(m_target + ".previous"));
}

TEST_F(PackageInstallerTest, AnyFlippedBitFailsAndChangesNothing)
{
    installExisting();
    const QByteArray good = buildTestPackage(demoPackage("2.0.0"), m_key);
    // The metadata length is a little-endian 32-bit number at offset 12, read from the intact
    // package because the loop below damages these very bytes in some rounds.
    const qsizetype metadataLength = qFromLittleEndian<quint32>(good.constData() + 12);
    // 16 bytes of fixed header, the metadata, then 16 bytes of payload header. With 500 bytes of
    // metadata, for example, the payload would start at 532.
    const qsizetype payloadStart = 32 + metadataLength;
    // The last 96 bytes are a 32-byte digest followed by a 64-byte signature.
    const qsizetype digestStart = good.size() - 96;

    for (qsizetype i = 0; i < good.size(); ++i) {
        QByteArray bad = good;
        // One bit per byte is flipped, moving through the bit positions: byte 0 loses or gains bit
        // 0, byte 10 bit 2, byte 15 bit 7. XOR guarantees that the byte really differs.
        bad[i] = char(bad[i] ^ (1 << (i % 8)));
        bool scratchSeenEarly = false;
        const QString error = install(bad, nullptr, [&](qint64 done, qint64) {
            // Nothing is unpacked before the file is verified.
            if (done == 0 && QFileInfo::exists(m_target + ".partial"))
                scratchSeenEarly = true;
            // Always agreeing to continue means a failure here cannot come from a cancellation.
            return true;
        });
        const std::string what = "byte " + std::to_string(i) + ": " + error.toStdString();
        // Stops the loop at once, because an accepted package would have replaced the existing
        // installation and each later comparison would fail for that reason alone.
        ASSERT_NE(error, "<ok>") << what;
        EXPECT_FALSE(scratchSeenEarly) << what;
        expectNothingChanged(what);
        // Stays empty for bytes 12 up to the payload start. Damage to the length, the metadata or
        // the payload header can be noticed at different stages, so there the test asks for a
        // failure but not for a particular message. The expected format version is read back from
        // the damaged bytes, since that is the number the installer sees.
        QString expected;
        if (i < 8)
            expected = "not a .tovelpkg (bad magic)";
        else if (i < 12)
            expected = QStringLiteral("package format version %1 is newer than this build understands — update Tovel")
                           .arg(qFromLittleEndian<quint32>(bad.constData() + 8));
        else if (i >= payloadStart && i < digestStart + 32)
            expected = "package contents do not match its digest";
        else if (i >= digestStart + 32)
            expected = "package signature is not valid for this build of Tovel";
        if (!expected.isEmpty()) {
            EXPECT_EQ(error, expected) << what;
        }
    }
}

TEST_F(PackageInstallerTest, RefusesOtherKeysIncludingTheBuiltInOne)
{
    installExisting();
    const Ed25519KeyPair other = Ed25519KeyPair::generate();
    // The package is intact and correctly signed, just with a different key, so the digest matches
    // and the signature check alone has to refuse it.
    EXPECT_EQ(install(buildTestPackage(demoPackage("2.0.0"), other)),
              "package signature is not valid for this build of Tovel");
    expectNothingChanged("other key");

    // Without the test seam only the built-in key counts, and no test holds its private half.
    setPackageVerifyKeyForTesting(QByteArray());
    // The same key was accepted for the existing installation a moment ago. That is why
    // installExisting() has to come before the verify key is cleared.
    EXPECT_EQ(install(buildTestPackage(demoPackage("2.0.0"), m_key)),
              "package signature is not valid for this build of Tovel");
    expectNothingChanged("built-in key");
}

TEST_F(PackageInstallerTest, TruncatedOrExtendedFilesAreRefusedBeforeAnythingIsWritten)
{
    installExisting();
    const QByteArray good = buildTestPackage(demoPackage("2.0.0"), m_key);
    const qsizetype metadataLength = qFromLittleEndian<quint32>(good.constData() + 12);
    // The lengths sit on both sides of each boundary in the layout: 15 and 16 around the fixed
    // header, one byte less than the metadata and exactly its end, 15 bytes of the 16-byte payload
    // header and all of it. The last two cut off the digest with the signature, and a single byte.
    struct Case {
        qsizetype length;
        QString message;
    } cases[] = {
        {0, "file is too short to be a .tovelpkg"},
        {15, "file is too short to be a .tovelpkg"},
        {16, "truncated metadata"},
        {16 + metadataLength - 1, "truncated metadata"},
        {16 + metadataLength, "truncated payload header"},
        {16 + metadataLength + 15, "truncated payload header"},
        {32 + metadataLength, "package is truncated or has trailing garbage"},
        {good.size() - 96, "package is truncated or has trailing garbage"},
        {good.size() - 1, "package is truncated or has trailing garbage"},
    };
    for (const Case &c : cases) {
        EXPECT_EQ(install(good.left(c.length)), c.message) << c.length;
        expectNothingChanged(std::to_string(c.length));
    }
    // Surplus data is refused like missing data, even though all the bytes of the good package are
    // still there in front of it.
    EXPECT_EQ(install(good + 'x'), "package is truncated or has trailing garbage");
    expectNothingChanged("appended byte");

    QString error;
    EXPECT_FALSE(installPackage(tempPath("cache/missing.tovelpkg"), m_target, {}, nullptr, &error));
    // Only the start is compared, because the reason after the colon comes from outside this test
    // and may differ between systems.
    EXPECT_TRUE(error.startsWith("cannot open " + tempPath("cache/missing.tovelpkg") + ": ")) << error.toStdString();
}

TEST_F(PackageInstallerTest, ChangedMetadataWithTheOldDigestIsRefusedBeforeUnpacking)
{
    installExisting();
    QByteArray bytes = buildTestPackage(demoPackage("2.0.0"), m_key);
    const qsizetype at = bytes.indexOf("Test add-on demo");
    // indexOf() gives -1 if the builder's display name ever changes; without this check the
    // replacement below would not hit the intended text.
    ASSERT_GT(at, 0);
    // Four bytes replace four bytes, so the lengths and offsets stay right and the metadata still
    // parses. That leaves the digest to notice the change, which shows that it covers the metadata
    // and not just the payload.
    bytes.replace(at, 4, "Evil");
    bool unpacked = false;
    EXPECT_EQ(install(bytes, nullptr,
                      [&](qint64 done, qint64) {
                          // The flag is sticky: one report of unpacked bytes sets it for good,
                          // even if later calls reported zero again.
                          unpacked = unpacked || done > 0;
                          return true;
                      }),
              "package contents do not match its digest");
    EXPECT_FALSE(unpacked);
    expectNothingChanged("changed name");
}

// A package goes only into the folder its own id names: into another add-on's folder it would
// replace that add-on.
TEST_F(PackageInstallerTest, TargetFolderMustBeNamedByThePackageId)
{
    installExisting();
    const QString packagePath = writePackage(buildTestPackage(demoPackage("2.0.0"), m_key));
    // The accepted target must stay last. It replaces the 0.9.0 installation, after which
    // expectNothingChanged() could no longer match. The refused ones differ from the id by another
    // name, by case, by a deeper folder and by a suffix.
    const struct {
        QString target;
        bool ok;
    } cases[] = {
        {tempPath("addons/other"), false},
        {tempPath("addons/Demo"), false},
        {tempPath("addons/demo/effects"), false},
        {tempPath("addons/demo.partial"), false},
        {tempPath("addons/demo/"), true},
    };
    for (const auto &c : cases) {
        QString error;
        const bool ok = installPackage(packagePath, c.target, {}, nullptr, &error);
        EXPECT_EQ(ok, c.ok) << c.target.toStdString();
        if (!c.ok) {
            // The message shows the cleaned path. The same cleaning explains why the trailing
            // slash of the last case does no harm: addons/demo/ becomes addons/demo.
            EXPECT_EQ(error, QDir::cleanPath(c.target) + " is not the folder of add-on demo");
            expectNothingChanged(c.target.toStdString());
        }
    }
    EXPECT_EQ(readTestFile(QDir(m_target).filePath("effects/glow/effect.json")), "{\"id\":\"glow\",\"v\":\"2.0.0\"}");
}

TEST_F(PackageInstallerTest, PlatformMustMatchThisBuild)
{
    TestPackage arm = demoPackage();
    arm.metadata.insert("platform", "win-arm64");
    EXPECT_EQ(install(buildTestPackage(arm, m_key)),
              QStringLiteral("demo is built for win-arm64, but this is %1").arg(platformTag()));
    // Nothing was installed before in this test, so the mere existence of the target folder would
    // show that the refusal came too late.
    EXPECT_FALSE(QFileInfo::exists(m_target));

    TestPackage here = demoPackage();
    // Leading space and upper case must not matter when the package's platform is compared with
    // that of this build.
    here.metadata.insert("platform", " " + platformTag().toUpper());
    EXPECT_EQ(install(buildTestPackage(here, m_key)), "<ok>");
}

// These packages are put together from mismatched parts and then signed with the accepted key, so
// digest and signature pass and the checks behind them have to find the fault.
TEST_F(PackageInstallerTest, SignedButInconsistentPayloadsAreRefusedAndCleanedUp)
{
    installExisting();
    const TestPackage package = demoPackage("2.0.0");
    const QJsonArray table = testPackageFileTable(package.files);
    qint64 raw = 0;
    for (const TestPackageFile &file : package.files)
        raw += file.content.size();
    // Works on a copy of the metadata and replaces only the file table, so the cases differ in
    // nothing else.
    auto metadataWith = [&](const QJsonArray &files) {
        QJsonObject m = package.metadata;
        m.insert("files", files);
        return QJsonDocument(m).toJson(QJsonDocument::Compact);
    };
    const QByteArray payload = testPackagePayload(package.files);

    // One digit of a file's hash changed, the package signed anew.
    QJsonArray badHash = table;
    // toObject() returns a copy, so the changed entry has to be written back into the array below.
    QJsonObject second = badHash[1].toObject();
    QString sha = second["sha256"].toString();
    // Picks a digit that is certain to differ and is still valid hexadecimal, so the entry fails
    // as a mismatch and not as a malformed hash.
    sha[5] = sha[5] == QLatin1Char('0') ? QLatin1Char('1') : QLatin1Char('0');
    second["sha256"] = sha;
    badHash[1] = second;

    // The same table over a payload with one byte of content changed.
    QList<TestPackageFile> tampered = package.files;
    // Turns "void" into "voiX". The length stays the same, so only the file's hash can reveal it.
    // The list copy detaches on writing and leaves package.files as it was.
    tampered[1].content[3] = 'X';

    // A table one byte short of what the stream holds, and one byte beyond it.
    QList<TestPackageFile> shorterFiles = package.files;
    // The table now lists two bytes for the README, with the right hash for "ab", while the stream
    // still holds "abc". The file itself therefore verifies, and the surplus byte comes to light
    // only at the end of the stream.
    shorterFiles[2].content = "ab";
    const QJsonArray shorter = testPackageFileTable(shorterFiles);
    QList<TestPackageFile> longerFiles = package.files;
    longerFiles[2].content = "abcd";
    const QJsonArray longer = testPackageFileTable(longerFiles);

    // The header's raw size is chosen to steer each case to one check. With 628 real bytes, "raw
    // size" claims 629 against a table of 628 and fails on that disagreement. The two stream cases
    // claim 627 and 629, matching their altered tables, so they get past it and fail on the stream
    // itself.
    struct Case {
        const char *what;
        QByteArray bytes;
        QString message;
    } cases[] = {
        {"file hash", assembleTestPackage(metadataWith(badHash), payload, quint64(raw), m_key),
         "checksum mismatch for effects/glow/shader.frag"},
        {"file content", assembleTestPackage(metadataWith(table), testPackagePayload(tampered), quint64(raw), m_key),
         "checksum mismatch for effects/glow/shader.frag"},
        {"raw size", assembleTestPackage(metadataWith(table), payload, quint64(raw + 1), m_key),
         "file table does not account for the whole payload"},
        {"stream longer than table", assembleTestPackage(metadataWith(shorter), payload, quint64(raw - 1), m_key),
         "payload is larger than the file table"},
        {"stream shorter than table", assembleTestPackage(metadataWith(longer), payload, quint64(raw + 1), m_key),
         QStringLiteral("payload decompressed to the wrong size: %1 bytes where the file table of demo lists %2 "
                        "(effects/README is cut short)")
             .arg(raw)
             .arg(raw + 1)},
        {"not zstd", assembleTestPackage(metadataWith(table), QByteArray(64, 'z'), quint64(raw), m_key),
         "zstd error: Unknown frame descriptor"},
    };
    for (const Case &c : cases) {
        EXPECT_EQ(install(c.bytes), c.message) << c.what;
        expectNothingChanged(c.what);
    }
}

TEST_F(PackageInstallerTest, CancelOnTheFirstCallLeavesNothing)
{
    installExisting();
    TestPackage package = demoPackage("2.0.0");
    package.files.append({"models/big.bin", pseudoRandom(3 * 1048576 + 17, 7)});
    int calls = 0;
    EXPECT_EQ(install(buildTestPackage(package, m_key), nullptr,
                      [&](qint64, qint64) {
                          ++calls;
                          return false;
                      }),
              "cancelled");
    // After a refusal the callback must not be called again, so exactly one call is expected
    // although the package holds more than 3 MiB.
    EXPECT_EQ(calls, 1);
    expectNothingChanged("cancel");

    // Cancelling once unpacking has begun also leaves the old installation.
    calls = 0;
    EXPECT_EQ(install(buildTestPackage(package, m_key), nullptr,
                      [&](qint64 done, qint64) {
                          ++calls;
                          // Lets the calls before unpacking pass and cancels at the first report
                          // of unpacked bytes, when the scratch folder may already hold files that
                          // have to be cleared away.
                          return done == 0;
                      }),
              "cancelled");
    expectNothingChanged("cancel while unpacking");
}

// Covers both extremes of compression over several frames: random data that stays large, and 9 MiB
// of zeros that shrink to very little and so produce far more output than input.
TEST_F(PackageInstallerTest, LargePackagesStreamThroughAndVerify)
{
    TestPackage package = demoPackage();
    package.files.append({"models/big.bin", pseudoRandom(5 * 1048576 + 3, 11)});
    package.files.append({"models/zeros.bin", QByteArray(9 * 1048576, '\0')});
    package.frames = 4;
    ASSERT_EQ(install(buildTestPackage(package, m_key)), "<ok>");
    // Index 5 is the first file appended after the five of demoPackage().
    EXPECT_EQ(readTestFile(QDir(m_target).filePath("models/big.bin")), package.files[5].content);
    EXPECT_EQ(QFileInfo(QDir(m_target).filePath("models/zeros.bin")).size(), 9 * 1048576);
}

// The add-on manager's sequence: install into the add-on's own folder, then record it.
TEST_F(PackageInstallerTest, InstalledPackageIsRecordedInTheRegistry)
{
    // This test works on addonsRootDir() instead of the fixture's target. It empties that folder
    // and reloads the registry here and again at the end, so that entries neither come in from
    // earlier tests nor stay for later ones.
    QDir(addonsRootDir()).removeRecursively();
    InstalledAddonRegistry::reload();

    TestPackage package = demoPackage("1.2.0");
    package.metadata.insert("installedSize", 4242);
    const QString packagePath = writePackage(buildTestPackage(package, m_key));
    PackageMetadata metadata;
    QString error;
    ASSERT_TRUE(installPackage(packagePath, addonInstallDir("demo"), {}, &metadata, &error)) << error.toStdString();
    ASSERT_TRUE(InstalledAddonRegistry::recordInstalled(metadata, &error)) << error.toStdString();

    // Reloading before the lookup makes sure that the entry was really stored and does not just
    // live on in memory.
    InstalledAddonRegistry::reload();
    const std::optional<InstalledAddon> found = InstalledAddonRegistry::find("demo");
    ASSERT_TRUE(found.has_value());
    EXPECT_EQ(found->version, "1.2.0");
    // The size comes from the installedSize in the metadata, not from adding up the files, which
    // hold only 628 bytes.
    EXPECT_EQ(found->sizeBytes, 4242);
    EXPECT_EQ(InstalledAddonRegistry::rootsProviding("effects"),
              QStringList{QDir(addonInstallDir("demo")).filePath("effects")});
    const QString shader = QDir(addonInstallDir("demo")).filePath("effects/glow/shader.frag");
    ASSERT_TRUE(InstalledAddonRegistry::ownerOf(shader).has_value());
    EXPECT_EQ(InstalledAddonRegistry::ownerOf(shader)->id, "demo");

    QDir(addonsRootDir()).removeRecursively();
    InstalledAddonRegistry::reload();
}

// A link at any name the installer clears, moves aside or replaces is never gone through: the
// folder it points to keeps every file, byte for byte. A link at the scratch or the aside name is
// removed as a link; one in the add-on's own place is refused, naming it, and stays.
TEST_F(PackageInstallerTest, LinksAtItsNamesAreNeverFollowed)
{
    const QByteArray older = buildTestPackage(demoPackage("0.9.0"), m_key);
    const QByteArray newer = buildTestPackage(demoPackage("2.0.0"), m_key);
    // Each row gets its own add-ons folder and its own linked folder, so a link left in place by
    // one case cannot affect the next.
    const struct {
        const char *what;
        QString link;     // the name in the add-ons folder that is a link
        bool installed;   // an installation in the add-on's folder before
        QString refusal;  // "%1": the add-ons folder, "%2" the linked folder; empty: installs
    } cases[] = {
        {"scratch folder", "demo.partial", false, ""},
        {"scratch folder beside an installation", "demo.partial", true, ""},
        {"aside folder beside an installation", "demo.previous", true, ""},
        {"the add-on's folder", "demo", false, "cannot replace %1/demo: it is a symbolic link to %2"},
    };
    int n = 0;
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        const QString root = tempPath(QStringLiteral("case%1/addons").arg(++n));
        const QString elsewhere = tempPath(QStringLiteral("case%1/elsewhere").arg(n));
        ASSERT_TRUE(writeTestFile(elsewhere + "/notes.txt", "mine"));
        ASSERT_TRUE(writeTestFile(elsewhere + "/photos/one.jpg", pseudoRandom(40000, 3)));
        ASSERT_TRUE(writeTestFile(elsewhere + "/photos/2024/two.jpg", pseudoRandom(7000, 4)));
        const auto before = snapshot(elsewhere);
        const QString target = root + "/demo";
        QString error;
        if (c.installed) {
            // The older version goes in before the link is made: its own installation uses the
            // scratch name and could otherwise remove the link before the tested run.
            ASSERT_TRUE(installPackage(writePackage(older), target, {}, nullptr, &error)) << error.toStdString();
        }
        // In the cases without an earlier installation nothing has created the add-ons folder yet,
        // and QFile::link() does not create missing parent folders.
        ASSERT_TRUE(QDir().mkpath(root));
        ASSERT_TRUE(QFile::link(elsewhere, root + "/" + c.link));

        const bool ok = installPackage(writePackage(newer), target, {}, nullptr, &error);
        // The two-argument arg() fills both places in a single pass, so a percent sign in the
        // first path is not taken for a placeholder.
        EXPECT_EQ(ok ? QStringLiteral("<ok>") : error, c.refusal.isEmpty() ? "<ok>" : c.refusal.arg(root, elsewhere));
        EXPECT_EQ(snapshot(elsewhere), before);
        EXPECT_FALSE(pathEntryExists(target + ".partial"));
        EXPECT_FALSE(pathEntryExists(target + ".previous"));
        if (c.refusal.isEmpty()) {
            // The newly installed folder has to be a real one; a link that leads to the right
            // content would pass the check of effect.json alone.
            EXPECT_FALSE(QFileInfo(target).isSymLink());
            EXPECT_EQ(readTestFile(target + "/effects/glow/effect.json"), "{\"id\":\"glow\",\"v\":\"2.0.0\"}");
        } else {
            EXPECT_EQ(QFileInfo(target).symLinkTarget(), elsewhere);
        }
    }
}

// What the installer refuses or fails on names the file and says what is wrong with it: a name
// that would be cut short, a name listed twice, and a disk that has no room left.
TEST_F(PackageInstallerTest, FailuresNameTheFileAndWhatIsWrong)
{
    TestPackage nul = demoPackage("2.0.0");
    // A path handed to the system as a C string ends at the NUL, so this would silently become
    // effects/READ. The message has to show the character in escaped form to be readable.
    nul.files[2].path = QStringLiteral("effects/READ") + QChar(0) + QStringLiteral("ME");
    TestPackage twice = demoPackage("2.0.0");
    twice.files[3].path = twice.files[2].path;
    TestPackage large = demoPackage("2.0.0");
    // 1 MiB cannot fit on the 64 KiB disk, while the small files before it can, so the write
    // failure falls on this file and the message can name it.
    large.files.append({"models/big.bin", pseudoRandom(1048576, 9)});

    SmallDisk disk(tempPath("small-disk"), 64 * 1024);
    const QString onDisk = disk.path() + "/addons/demo";
    const struct {
        const char *what;
        QByteArray package;
        QString target;
        QString message;
    } cases[] = {
        {"a NUL in a path", buildTestPackage(nul, m_key), m_target,
         "unsafe file path in metadata: effects/READ\\u0000ME"},
        {"a path listed twice", buildTestPackage(twice, m_key), m_target,
         "effects/README appears twice in the file table"},
        {"a full disk", buildTestPackage(large, m_key), onDisk,
         "write failed: " + onDisk + ".partial/models/big.bin: no space left on the disk"},
    };
    installExisting();
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        // Mounting may not be possible where the test runs. Only the disk case is left out then,
        // and the other two are still checked.
        if (c.target == onDisk && !disk.isMounted())
            continue;
        QString error;
        EXPECT_FALSE(installPackage(writePackage(c.package), c.target, {}, nullptr, &error));
        EXPECT_EQ(error, c.message);
        EXPECT_FALSE(pathEntryExists(c.target + ".partial"));
        expectNothingChanged(c.what);
    }
    // Placed after the loop so that the remaining cases run first. A failure among them still
    // makes the test fail, as a skip does not cancel it.
    if (!disk.isMounted())
        GTEST_SKIP() << "the full disk was left out: " << disk.problem().toStdString();
}

// In a shared folder (mode 1777) only the owner of an add-on's folder may move it aside: the
// installer knows the rule and refuses before it unpacks. Run as root, this installs as the user
// "nobody" into add-ons folders of root's, once over root's installation and once over its own.
TEST_F(PackageInstallerTest, AnotherUsersAddonInASharedFolderIsRefusedBeforeUnpacking)
{
    const passwd *nobody = ::getpwnam("nobody");
    if (::geteuid() != 0 || !nobody)
        GTEST_SKIP() << "needs to run as root, with a user \"nobody\" to become";
    // QTemporaryDir creates its folder with access for the owner only, so it is handed to "nobody"
    // and opened to mode 0755 below. Otherwise the child process could not reach the package
    // inside.
    QTemporaryDir home(QDir::tempPath() + "/tovel-nobody-XXXXXX");
    ASSERT_TRUE(home.isValid());
    const QString packagePath = home.path() + "/demo.tovelpkg";
    ASSERT_TRUE(writeTestFile(packagePath, buildTestPackage(demoPackage("2.0.0"), m_key)));
    const auto giveToNobody = [&](const QString &path) {
        // lchown() changes a symbolic link itself and does not go through to what it points to.
        ASSERT_EQ(::lchown(QFile::encodeName(path).constData(), nobody->pw_uid, nobody->pw_gid), 0)
            << path.toStdString();
    };
    giveToNobody(home.path());
    ASSERT_EQ(::chmod(QFile::encodeName(home.path()).constData(), 0755), 0);
    giveToNobody(packagePath);

    // Installs as root first and sets the sticky mode afterwards. The add-ons folder itself stays
    // root's in both variants, so whether "nobody" may rename demo depends only on who owns demo.
    const auto sharedInstallation = [&](const QString &name, bool nobodysOwn) {
        const QString root = home.path() + "/" + name;
        QString error;
        EXPECT_TRUE(installPackage(writePackage(buildTestPackage(demoPackage("0.9.0"), m_key)), root + "/demo", {},
                                   nullptr, &error))
            << error.toStdString();
        EXPECT_EQ(::chmod(QFile::encodeName(root).constData(), 01777), 0);
        if (nobodysOwn) {
            giveToNobody(root + "/demo");
            // Owning the top folder is not enough: deleting the replaced tree also needs write
            // access to the folders inside it, so the whole tree changes hands.
            QDirIterator it(root + "/demo", QDir::AllEntries | QDir::NoDotAndDotDot, QDirIterator::Subdirectories);
            while (it.hasNext())
                giveToNobody(it.next());
        }
        return root;
    };
    const QString theirs = sharedInstallation("theirs", false);
    const QString own = sharedInstallation("own", true);
    const auto before = snapshot(theirs);

    // Runs the installation in a separate process, because a process that has given up root
    // through setuid() cannot take it back and the test still needs it.
    const auto installAsNobody = [&](const QString &target) {
        QProcess session;
        const uid_t uid = nobody->pw_uid;
        const gid_t gid = nobody->pw_gid;
        // Runs in the child before the program starts. The order matters: groups and group id go
        // first, since changing them needs the root rights that setuid() gives up. If a step
        // fails, _exit() ends the child at once, so the installation does not run as root and the
        // missing output fails the comparison.
        session.setChildProcessModifier([uid, gid] {
            if (::setgroups(0, nullptr) != 0 || ::setgid(gid) != 0 || ::setuid(uid) != 0)
                ::_exit(125);
        });
        // The verify key set by the fixture exists in this process only, so the child gets the
        // public key as a hexadecimal argument.
        session.start(QStringLiteral(TOVEL_WRITER_SESSION),
                      {"install", packagePath, target, QString::fromLatin1(m_key.publicKey().toHex())});
        EXPECT_TRUE(session.waitForFinished(60000));
        return QString::fromUtf8(session.readAllStandardOutput()).trimmed();
    };
    EXPECT_EQ(installAsNobody(theirs + "/demo"), "cannot replace " + theirs + "/demo: " + theirs
                                                     + "/demo belongs to another user, and the shared folder "
                                                     + theirs + " lets only its owner replace it");
    // The snapshot covers the whole shared folder, so a scratch folder left by the refused attempt
    // would show up here as well.
    EXPECT_EQ(snapshot(theirs), before);
    // What it may replace, it replaces.
    EXPECT_EQ(installAsNobody(own + "/demo"), "installed");
    EXPECT_EQ(readTestFile(own + "/demo/effects/glow/effect.json"), "{\"id\":\"glow\",\"v\":\"2.0.0\"}");
    // The folder moved aside must be gone too, which works only because "nobody" owns everything
    // in it.
    EXPECT_FALSE(pathEntryExists(own + "/demo.previous"));
}
