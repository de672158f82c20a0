/*
 * Checks how a package file is judged before anything in it is unpacked: the fixed header, the
 * metadata JSON with its file table, the rules for paths and ids, and the signature. The helpers
 * build the bytes in memory, and readError and parseError reduce a call to one string, the error
 * message or "<ok>", which the tests compare with what they expect. The metadata cases are
 * variations on one valid object, and where several rules are broken the message shows which is
 * checked first. The signature test swaps the process-wide verify key and has to put it back at
 * the end.
 */
#include "files/cryptolibrary.h"
#include "files/packagefile.h"
#include "files/packagesignature.h"

#include "support/qtprinters.h"
#include "testpackagebuilder.h"

#include <gtest/gtest.h>

#include <QBuffer>
#include <QCryptographicHash>
#include <QJsonArray>
#include <QJsonDocument>
#include <QtEndian>

using namespace tovel::test;

namespace {

// Lays out the 16 bytes in front of the metadata: eight of magic, then version and length as
// little-endian 32-bit numbers. Version 1 and length 5 give 01 00 00 00 05 00 00 00 after the
// magic. The magic passed in has to be eight characters long.
QByteArray header(const QByteArray &magic, quint32 version, quint32 length)
{
    QByteArray bytes = magic;
    // The bytes added by the resize have no defined value. The two writes below cover all eight of
    // them.
    bytes.resize(16);
    qToLittleEndian(version, bytes.data() + 8);
    qToLittleEndian(length, bytes.data() + 12);
    return bytes;
}

QByteArray json(const QJsonObject &object)
{
    return QJsonDocument(object).toJson(QJsonDocument::Compact);
}

// Offset and size are doubles, as in JSON, so a case can ask for -1 or 1e300. Without a hash
// given, 64 digits "a" stand in as a well-formed one.
QJsonObject fileEntry(const QString &path, double offset, double size, const QString &sha = QString())
{
    return QJsonObject{{"path", path},
                       {"offset", offset},
                       {"size", size},
                       {"sha256", sha.isEmpty() ? QString(64, QLatin1Char('a')) : sha}};
}

// Takes the metadata by value, so the caller's object stays as it was. A file table already
// present is replaced.
QJsonObject withFiles(QJsonObject metadata, const QJsonArray &files)
{
    metadata.insert("files", files);
    return metadata;
}

// Runs the header reader over bytes in memory, without a digest. A caller that wants the parsed
// fields passes its own metadata; otherwise they go into a scratch object.
QString readError(const QByteArray &bytes, PackageMetadata *metadata = nullptr)
{
    QBuffer buffer;
    // The data has to be set before the buffer is opened, since an open QBuffer does not accept
    // new data.
    buffer.setData(bytes);
    buffer.open(QIODevice::ReadOnly);
    PackageMetadata scratch;
    QString error;
    if (readPackageHeader(&buffer, metadata ? metadata : &scratch, nullptr, &error))
        return QStringLiteral("<ok>");
    return error;
}

// Does the same for the metadata alone, with no header in front, so the cases need no length
// field.
QString parseError(const QJsonObject &object, PackageMetadata *metadata = nullptr)
{
    PackageMetadata scratch;
    QString error;
    if (parsePackageMetadata(json(object), metadata ? metadata : &scratch, &error))
        return QStringLiteral("<ok>");
    return error;
}

// A valid table of one file. It starts at offset 0, as the rule for contiguous tables demands of
// the first entry.
const QJsonArray kOneFile{fileEntry("effects/a.json", 0, 10)};

} // namespace

TEST(PackageHeader, RefusesBrokenHeadersWithTheirMessages)
{
    const QByteArray goodJson = json(withFiles(testPackageMetadata("demo"), kOneFile));
    // The cases pin both sides of the length limit: 0x4000001 is refused as implausible, while
    // 0x4000000, exactly 64 MiB, passes that check and fails only because the bytes are not there.
    // The version check comes before the length is used, and it refuses 0 with the same message as
    // 2.
    struct Case {
        const char *what;
        QByteArray bytes;
        QString message;
    } cases[] = {
        {"empty", QByteArray(), "file is too short to be a .tovelpkg"},
        {"15 bytes", header("TOVELPKG", 1, 5).left(15), "file is too short to be a .tovelpkg"},
        {"bad magic", header("TOVELPKX", 1, quint32(goodJson.size())) + goodJson, "not a .tovelpkg (bad magic)"},
        {"project magic", header("TOVELPRJ", 1, 2) + "{}", "not a .tovelpkg (bad magic)"},
        {"version 2", header("TOVELPKG", 2, 2) + "{}",
         "package format version 2 is newer than this build understands — update Tovel"},
        {"version 0", header("TOVELPKG", 0, 2) + "{}",
         "package format version 0 is newer than this build understands — update Tovel"},
        {"length 0", header("TOVELPKG", 1, 0), "implausible metadata length"},
        {"length above 64 MiB", header("TOVELPKG", 1, 0x4000001), "implausible metadata length"},
        {"length past the end", header("TOVELPKG", 1, 0x4000000) + "{}", "truncated metadata"},
        {"metadata cut short", header("TOVELPKG", 1, quint32(goodJson.size())) + goodJson.chopped(1),
         "truncated metadata"},
        {"good", header("TOVELPKG", 1, quint32(goodJson.size())) + goodJson, "<ok>"},
    };
    for (const Case &c : cases)
        EXPECT_EQ(readError(c.bytes), c.message) << c.what;
}

TEST(PackageHeader, AcceptsTheLargestMetadataAndFeedsTheDigest)
{
    QByteArray metadata = json(withFiles(testPackageMetadata("big"), kOneFile));
    // Spaces after a JSON document are allowed, so padding brings the metadata to exactly 64 MiB
    // without changing what it says.
    metadata.append(QByteArray(0x4000000 - metadata.size(), ' '));
    const QByteArray bytes = header("TOVELPKG", 1, 0x4000000) + metadata + "trailing payload";

    QBuffer buffer;
    buffer.setData(bytes);
    buffer.open(QIODevice::ReadOnly);
    PackageMetadata parsed;
    QCryptographicHash digest(QCryptographicHash::Sha256);
    QString error;
    ASSERT_TRUE(readPackageHeader(&buffer, &parsed, &digest, &error)) << error.toStdString();
    EXPECT_EQ(parsed.id, "big");
    // The reader must stop right behind the metadata, at 16 + 67108864 = 67108880, so that whoever
    // reads the payload can go on from there.
    EXPECT_EQ(buffer.pos(), 16 + 0x4000000);
    // The digest covers header and metadata together and none of the payload behind them.
    EXPECT_EQ(digest.result(), QCryptographicHash::hash(bytes.left(16 + 0x4000000), QCryptographicHash::Sha256));
}

TEST(PackageMetadata, ReadsEveryField)
{
    // The second file is empty, so it and the third both start at offset 10. The table still
    // counts as contiguous, because each offset equals the sum of the sizes before it.
    QJsonObject object = withFiles(testPackageMetadata("fonts-latin"),
                                   QJsonArray{fileEntry("fonts/a.ttf", 0, 10), fileEntry("fonts/b.ttf", 10, 0),
                                              fileEntry("fonts/c.ttf", 10, 5)});
    object.insert("description", "One line");
    object.insert("details", "Longer");
    object.insert("author", "Someone");
    object.insert("license", "OFL");
    object.insert("minAppVersion", "0.1.0");
    // Spaces around the platform are dropped and capitals are lowered, so the tag can be compared
    // directly.
    object.insert("platform", "  LINUX-X64 \t");
    object.insert("installedSize", 123456.0);
    // A key the parser does not know is no error. It stays reachable through raw.
    object.insert("unknownKey", true);
    PackageMetadata m;
    ASSERT_EQ(parseError(object, &m), "<ok>");
    EXPECT_EQ(m.id, "fonts-latin");
    EXPECT_EQ(m.version, "1.0.0");
    EXPECT_EQ(m.description, "One line");
    EXPECT_EQ(m.details, "Longer");
    EXPECT_EQ(m.author, "Someone");
    EXPECT_EQ(m.license, "OFL");
    EXPECT_EQ(m.minAppVersion, "0.1.0");
    EXPECT_EQ(m.platform, "linux-x64");
    EXPECT_EQ(m.installedSize, 123456);
    ASSERT_EQ(m.provides.size(), 1);
    EXPECT_EQ(m.provides[0].kind, "effects");
    EXPECT_EQ(m.provides[0].root, "effects");
    EXPECT_EQ(m.provides[0].items, 1);
    ASSERT_EQ(m.files.size(), 3);
    EXPECT_EQ(m.files[2].path, "fonts/c.ttf");
    EXPECT_EQ(m.files[2].offset, 10);
    EXPECT_EQ(m.files[2].size, 5);
    // The 64 hex digits "a" become 32 bytes of 0xaa, so the hash is kept in binary form and not as
    // text.
    EXPECT_EQ(m.files[2].sha256, QByteArray(32, char(0xaa)));
    EXPECT_TRUE(m.raw.contains("unknownKey"));
}

TEST(PackageMetadata, RefusesBrokenMetadataWithTheFirstFailingRule)
{
    const QJsonObject base = testPackageMetadata("demo");
    // Starts from valid metadata with one file and sets a single key, so a case breaks one rule at
    // a time. Setting "files" replaces the valid table.
    auto with = [&](const char *key, const QJsonValue &value) {
        QJsonObject o = withFiles(base, kOneFile);
        o.insert(key, value);
        return o;
    };
    auto provides = [&](const QString &root, const QString &kind = "effects") {
        return with("provides", QJsonArray{QJsonObject{{"kind", kind}, {"root", root}}});
    };
    // Lacks both the provides entries and the files. The message expected for it shows that
    // provides is checked first.
    QJsonObject noProvidesNoFiles = base;
    noProvidesNoFiles.remove("provides");
    // 62 digits make 31 bytes, one short of a SHA-256 hash.
    QString sha62(62, QLatin1Char('b'));
    const QString nulPath = QStringLiteral("fonts/a.ttf") + QChar(0) + QStringLiteral(".exe");
    // Comes to 96 characters of which 64 are hex digits. The spaces do not count, so the hash is
    // still 32 bytes and is accepted.
    QString spacedSha;
    for (int i = 0; i < 32; ++i)
        spacedSha += QStringLiteral("ab ");

    // A message is matched in one of three ways: "<ok>" expects success, one that ends in ": " is
    // only a beginning because the JSON parser's own words follow, and any other must match in
    // full. In the last case the first file ends at 2^53 = 9007199254740992, which is still
    // allowed, and one more byte makes the second file the one refused.
    struct Case {
        const char *what;
        QByteArray bytes;
        QString message;
    } cases[] = {
        {"not JSON", "{\"schema\":", "metadata is not valid JSON: "},
        {"array", "[1]", "metadata is not valid JSON: no error occurred"},
        {"schema as string", json(with("schema", "1")), "unsupported metadata schema"},
        {"schema 2", json(with("schema", 2)), "unsupported metadata schema"},
        {"schema missing", json([&] { auto o = withFiles(base, kOneFile); o.remove("schema"); return o; }()),
         "unsupported metadata schema"},
        {"schema 1.0", json(with("schema", 1.0)), "<ok>"},
        {"no id", json(with("id", "")), "metadata is missing id or version"},
        {"version a number", json(with("version", 3)), "metadata is missing id or version"},
        {"id climbs out", json(with("id", "../elsewhere")), "unsafe add-on id in metadata: ../elsewhere"},
        {"id with a slash", json(with("id", "a/b")), "unsafe add-on id in metadata: a/b"},
        {"id of the download cache", json(with("id", "cache")), "unsafe add-on id in metadata: cache"},
        {"id of the registry file", json(with("id", "Installed.JSON")),
         "unsafe add-on id in metadata: Installed.JSON"},
        {"id of a scratch folder", json(with("id", "fx.partial")), "unsafe add-on id in metadata: fx.partial"},
        {"root dot", json(provides(".")), "invalid provides entry"},
        {"root leading slash", json(provides("/effects")), "invalid provides entry"},
        {"root trailing slash", json(provides("effects/")), "invalid provides entry"},
        {"root backslash", json(provides("effects\\x")), "invalid provides entry"},
        {"root drive", json(provides("C:effects")), "invalid provides entry"},
        {"empty kind", json(provides("effects", "")), "invalid provides entry"},
        {"root of two names", json(provides("content/effects")), "<ok>"},
        {"no provides before no files", json(noProvidesNoFiles), "metadata declares no provides entries"},
        {"no files", json(with("files", QJsonArray())), "metadata lists no files"},
        {"files not an array", json(with("files", "x")), "metadata lists no files"},
        {"climbing file", json(with("files", QJsonArray{fileEntry("../x", 0, 1)})),
         "unsafe file path in metadata: ../x"},
        {"absolute file", json(with("files", QJsonArray{fileEntry("/etc/x", 0, 1)})),
         "unsafe file path in metadata: /etc/x"},
        // A NUL would cut the message short where it is shown: it is written out.
        {"NUL in a file path", json(with("files", QJsonArray{fileEntry(nulPath, 0, 1)})),
         "unsafe file path in metadata: fonts/a.ttf\\u0000.exe"},
        {"NUL in the id", json(with("id", QStringLiteral("de") + QChar(0) + QStringLiteral("mo"))),
         "unsafe add-on id in metadata: de\\u0000mo"},
        {"same path twice",
         json(with("files", QJsonArray{fileEntry("effects/a.json", 0, 10), fileEntry("effects/a.json", 10, 5)})),
         "effects/a.json appears twice in the file table"},
        {"paths equal but for case",
         json(with("files", QJsonArray{fileEntry("Effects/A.json", 0, 10), fileEntry("effects/a.JSON", 10, 5)})),
         "effects/a.JSON appears twice in the file table, once as Effects/A.json"},
        {"paths that only share a folder",
         json(with("files", QJsonArray{fileEntry("effects/a.json", 0, 10), fileEntry("effects/a.json.txt", 10, 5)})),
         "<ok>"},
        {"short hash", json(with("files", QJsonArray{fileEntry("a", 0, 1, sha62)})), "missing file hash for a"},
        {"spaced hash", json(with("files", QJsonArray{fileEntry("a", 0, 1, spacedSha)})), "<ok>"},
        {"gap", json(with("files", QJsonArray{fileEntry("a", 0, 10), fileEntry("b", 11, 1)})),
         "non-contiguous file table at b"},
        {"first offset not 0", json(with("files", QJsonArray{fileEntry("a", 1, 10)})),
         "non-contiguous file table at a"},
        {"negative offset", json(with("files", QJsonArray{fileEntry("a", -1, 10)})),
         "non-contiguous file table at a"},
        {"negative size", json(with("files", QJsonArray{fileEntry("a", 0, -5)})), "implausible file size for a"},
        {"size beyond 2^53", json(with("files", QJsonArray{fileEntry("a", 0, 1e300)})),
         "implausible file size for a"},
        {"sum beyond 2^53",
         json(with("files", QJsonArray{fileEntry("a", 0, 9007199254740992.0), fileEntry("b", 9007199254740992.0, 1)})),
         "implausible file size for b"},
    };
    for (const Case &c : cases) {
        // Fresh for each case, so an error text left by one case cannot satisfy the next.
        PackageMetadata m;
        QString error;
        const bool ok = parsePackageMetadata(c.bytes, &m, &error);
        if (c.message == "<ok>")
            EXPECT_TRUE(ok) << c.what << ": " << error.toStdString();
        else if (c.message.endsWith(": "))
            EXPECT_TRUE(!ok && error.startsWith(c.message)) << c.what << ": " << error.toStdString();
        else
            EXPECT_EQ(ok ? QStringLiteral("<ok>") : error, c.message) << c.what;
    }
}

TEST(PackageMetadata, InstalledSizeThatIsNoSizeReadsAsZero)
{
    // A negative size, one too large for the integer and a string. None of them refuses the
    // package, unlike a bad size in the file table.
    for (const QJsonValue &value : {QJsonValue(-1.0), QJsonValue(1e300), QJsonValue("12")}) {
        QJsonObject object = withFiles(testPackageMetadata("demo"), kOneFile);
        object.insert("installedSize", value);
        PackageMetadata m;
        ASSERT_EQ(parseError(object, &m), "<ok>");
        EXPECT_EQ(m.installedSize, 0);
    }
}

TEST(PackagePaths, SafeRelativePathRule)
{
    // Two dots are refused as a whole name between slashes but allowed as part of one, as in
    // "a..b". A colon is refused wherever it stands, which covers drive letters. The length limit
    // is inclusive: 512 characters pass and 513 do not.
    struct Case {
        QString path;
        bool safe;
    } cases[] = {
        {"", false},
        {"a", true},
        {"a/b/c.txt", true},
        {".hidden", true},
        {"a..b", true},
        {"..a", true},
        {"a/./b", false},
        {"a/../b", false},
        {"..", false},
        {".", false},
        {"/a", false},
        {"a/", false},
        {"a//b", false},
        {"a\\b", false},
        {"c:/x", false},
        {"x:y", false},
        {QString(512, QLatin1Char('p')), true},
        {QString(513, QLatin1Char('p')), false},
        {"Models/Config.JSON", true},
        {QStringLiteral("a") + QChar(0) + QStringLiteral("b"), false},
        {QString(QChar(0)), false},
    };
    // The label is cut to 40 characters so that the two long paths do not flood the output.
    for (const Case &c : cases)
        EXPECT_EQ(isSafeRelativePath(c.path), c.safe) << c.path.left(40).toStdString();
}

// Add-on ids name folders beside the add-ons folder's own entries, which they must not take over.
TEST(PackagePaths, SafeAddonIdRule)
{
    // "cache" and "installed.json" are reserved as whole names, and ".partial" and ".previous" as
    // endings, all without regard to case. So "my.cache" and "partial" pass, while "CACHE" and
    // "fx.Previous" are refused.
    struct Case {
        QString id;
        bool safe;
    } cases[] = {
        {"fx-pack", true},
        {"cache-extras", true},
        {"my.cache", true},
        {"installed.json.d", true},
        {"partial", true},
        {"previous-fx", true},
        {"", false},
        {"..", false},
        {"a/b", false},
        {"cache", false},
        {"CACHE", false},
        {"installed.json", false},
        {"fx.partial", false},
        {"fx.Previous", false},
        {".partial", false},
    };
    for (const Case &c : cases)
        EXPECT_EQ(isSafeAddonId(c.id), c.safe) << c.id.toStdString();
}

TEST(PackagePlatform, TagNamesThisPlatform)
{
#if defined(Q_OS_LINUX) && defined(Q_PROCESSOR_X86_64)
    // The exact tag is checked for this one combination of system and processor. Elsewhere the
    // test asks just that a tag beginning with "win" does not appear off Windows.
    EXPECT_EQ(platformTag(), "linux-x64");
#else
    EXPECT_FALSE(platformTag().startsWith("win") && !QSysInfo::productType().contains("windows"));
#endif
}

TEST(PackageSignature, VerifiesOnlyTheMatchingKeyAndSignature)
{
    // The checks below go through the functions that forward to the crypto library opened on use.
    QString error;
    // Opened explicitly first, so a library that cannot be loaded stops the test here with its own
    // message and not as a failed key or signature.
    ASSERT_TRUE(CryptoLibrary::open(&error)) << error.toStdString();
    EXPECT_TRUE(error.isEmpty());
    const Ed25519KeyPair key = Ed25519KeyPair::generate();
    const Ed25519KeyPair other = Ed25519KeyPair::generate();
    ASSERT_TRUE(key.isValid() && other.isValid());
    // The signature is made over the 32-byte digest and not over the package bytes themselves.
    const QByteArray digest = QCryptographicHash::hash("package", QCryptographicHash::Sha256);
    const QByteArray signature = key.sign(digest);
    ASSERT_EQ(signature.size(), 64);

    EXPECT_TRUE(verifyEd25519Signature(key.publicKey(), digest, signature));
    EXPECT_FALSE(verifyEd25519Signature(other.publicKey(), digest, signature));
    QByteArray flipped = signature;
    // Flipping one bit is sure to change the signature, whatever random key was generated.
    flipped[10] = char(flipped[10] ^ 0x01);
    EXPECT_FALSE(verifyEd25519Signature(key.publicKey(), digest, flipped));
    // Wrong lengths, a signature of 63 bytes here and a key of 31 below, must give a plain false.
    EXPECT_FALSE(verifyEd25519Signature(key.publicKey(), digest, signature.left(63)));
    EXPECT_FALSE(verifyEd25519Signature(key.publicKey().left(31), digest, signature));
    EXPECT_FALSE(verifyEd25519Signature(QByteArray(32, '\0'), digest, signature));

    // The program's own key is built in; a key made here is used only through the test seam.
    setPackageVerifyKeyForTesting(QByteArray());
    // Setting an empty key brings back the built-in one, as its 32 bytes show.
    EXPECT_EQ(packageVerifyKey().size(), 32);
    EXPECT_NE(packageVerifyKey(), key.publicKey());
    EXPECT_FALSE(verifyPackageSignature(digest, signature));
    // The digest and signature are the ones just refused. The key is the only thing that changes,
    // so it alone decides the result.
    setPackageVerifyKeyForTesting(key.publicKey());
    EXPECT_TRUE(verifyPackageSignature(digest, signature));
    // The signature fits these 31 bytes and the key in force, yet the call must refuse it: a
    // digest has to be of full length.
    EXPECT_FALSE(verifyPackageSignature(digest.left(31), key.sign(digest.left(31))));
    // The key is shared by the whole process, so the generated one must not stay in force after
    // this test. The last check confirms that it is gone.
    setPackageVerifyKeyForTesting(QByteArray());
    EXPECT_FALSE(verifyPackageSignature(digest, signature));
}
