/*
 * Makes signed package files in memory for tests, along with the keys that sign them.
 * buildTestPackage derives the file table and the compressed payload from one file list and passes
 * both to assembleTestPackage, which lays out the header, metadata and payload and leaves a
 * 96-byte trailer. resealTestPackage fills that trailer, and can be called again after a test has
 * altered the content. The table and the payload walk the list in the same order, which is what
 * makes the offsets match.
 */
#include "testpackagebuilder.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QtEndian>

#include <openssl/evp.h>
#include <zstd.h>

#include <algorithm>

namespace tovel::test {
namespace {

// Lowest byte first whatever the host's byte order: 1 becomes 01 00 00 00.
QByteArray le32(quint32 value)
{
    QByteArray bytes(4, Qt::Uninitialized);
    qToLittleEndian(value, bytes.data());
    return bytes;
}

QByteArray le64(quint64 value)
{
    QByteArray bytes(8, Qt::Uninitialized);
    qToLittleEndian(value, bytes.data());
    return bytes;
}

// Each call gives a frame that can be decompressed by itself. The buffer starts at zstd's
// worst-case size and is cut to what was written. Empty input still gives a frame, so an empty
// result means failure.
QByteArray compressFrame(const QByteArray &data)
{
    QByteArray out(qsizetype(ZSTD_compressBound(size_t(data.size()))), Qt::Uninitialized);
    const size_t n = ZSTD_compress(out.data(), size_t(out.size()), data.constData(), size_t(data.size()), 3);
    if (ZSTD_isError(n))
        return {};
    out.resize(qsizetype(n));
    return out;
}

} // namespace

// On failure m_key stays empty, which isValid() reports. Copies of the pair share one OpenSSL key,
// and the deleter frees it with the last copy.
Ed25519KeyPair Ed25519KeyPair::generate()
{
    Ed25519KeyPair pair;
    EVP_PKEY *key = nullptr;
    EVP_PKEY_CTX *context = EVP_PKEY_CTX_new_id(EVP_PKEY_ED25519, nullptr);
    if (context && EVP_PKEY_keygen_init(context) == 1 && EVP_PKEY_keygen(context, &key) == 1)
        pair.m_key = std::shared_ptr<void>(key, [](void *k) { EVP_PKEY_free(static_cast<EVP_PKEY *>(k)); });
    EVP_PKEY_CTX_free(context);
    return pair;
}

QByteArray Ed25519KeyPair::publicKey() const
{
    if (!m_key)
        return {};
    QByteArray raw(32, Qt::Uninitialized);
    // Holds the room in the buffer on the way in and the bytes written on the way out.
    size_t length = 32;
    if (EVP_PKEY_get_raw_public_key(static_cast<EVP_PKEY *>(m_key.get()),
                                    reinterpret_cast<unsigned char *>(raw.data()), &length) != 1)
        return {};
    raw.resize(qsizetype(length));
    return raw;
}

QByteArray Ed25519KeyPair::sign(const QByteArray &message) const
{
    if (!m_key)
        return {};
    QByteArray signature(64, Qt::Uninitialized);
    size_t length = 64;
    EVP_MD_CTX *context = EVP_MD_CTX_new();
    // No digest is named because Ed25519 does its own hashing, and OpenSSL signs with it only in
    // one call over the whole message.
    const bool ok = context
        && EVP_DigestSignInit(context, nullptr, nullptr, nullptr, static_cast<EVP_PKEY *>(m_key.get())) == 1
        && EVP_DigestSign(context, reinterpret_cast<unsigned char *>(signature.data()), &length,
                          reinterpret_cast<const unsigned char *>(message.constData()), size_t(message.size()))
            == 1;
    EVP_MD_CTX_free(context);
    if (!ok)
        return {};
    signature.resize(qsizetype(length));
    return signature;
}

QJsonObject testPackageMetadata(const QString &id)
{
    QJsonObject provides{{QStringLiteral("kind"), QStringLiteral("effects")},
                         {QStringLiteral("root"), QStringLiteral("effects")},
                         {QStringLiteral("items"), 1}};
    return QJsonObject{{QStringLiteral("schema"), 1},
                       {QStringLiteral("id"), id},
                       {QStringLiteral("version"), QStringLiteral("1.0.0")},
                       {QStringLiteral("name"), QStringLiteral("Test add-on %1").arg(id)},
                       {QStringLiteral("provides"), QJsonArray{provides}}};
}

// Offsets count uncompressed bytes, not positions in the compressed payload: files of 3 and 5
// bytes get offsets 0 and 3.
QJsonArray testPackageFileTable(const QList<TestPackageFile> &files)
{
    QJsonArray table;
    qint64 offset = 0;
    for (const TestPackageFile &file : files) {
        table.append(QJsonObject{
            {QStringLiteral("path"), file.path},
            {QStringLiteral("offset"), double(offset)},
            {QStringLiteral("size"), double(file.content.size())},
            {QStringLiteral("sha256"),
             QString::fromLatin1(QCryptographicHash::hash(file.content, QCryptographicHash::Sha256).toHex())}});
        offset += file.content.size();
    }
    return table;
}

QByteArray testPackagePayload(const QList<TestPackageFile> &files, int frames)
{
    QByteArray raw;
    for (const TestPackageFile &file : files)
        raw += file.content;
    frames = std::max(frames, 1);
    QByteArray payload;
    // Rounded up so that the frames cover every byte: 10 bytes in 4 frames give a step of 3 and
    // pieces of 3, 3, 3 and 1.
    const qsizetype step = (raw.size() + frames - 1) / frames;
    for (int i = 0; i < frames; ++i) {
        // Both ends are held to the data's size. With 4 bytes in 3 frames the step is 2, and the
        // last piece runs from 4 to 4: an empty frame, so the requested number still comes out.
        const qsizetype begin = std::min(raw.size(), i * step);
        const qsizetype end = std::min(raw.size(), begin + step);
        payload += compressFrame(raw.mid(begin, end - begin));
    }
    return payload;
}

QByteArray assembleTestPackage(const QByteArray &metadataJson, const QByteArray &payload,
                               quint64 rawSize, const Ed25519KeyPair &key, const QByteArray &magic,
                               quint32 formatVersion)
{
    // A longer magic is cut to eight bytes, a shorter one is not padded. The version and rawSize
    // are also written as given, so a test can make a header that disagrees with its payload.
    QByteArray bytes = magic.left(8);
    bytes += le32(formatVersion);
    bytes += le32(quint32(metadataJson.size()));
    bytes += metadataJson;
    bytes += le64(quint64(payload.size()));
    bytes += le64(rawSize);
    bytes += payload;
    // Room for the 32-byte digest and the 64-byte signature. It must be there before resealing,
    // which finds the content's end by counting back 96 bytes.
    bytes += QByteArray(96, '\0');
    resealTestPackage(bytes, key);
    return bytes;
}

QByteArray buildTestPackage(const TestPackage &package, const Ed25519KeyPair &key)
{
    QJsonObject metadata = package.metadata;
    // A "files" entry supplied by the test is kept unchecked, while payload and raw size still
    // come from package.files.
    if (!metadata.contains(QStringLiteral("files")))
        metadata.insert(QStringLiteral("files"), testPackageFileTable(package.files));
    quint64 rawSize = 0;
    for (const TestPackageFile &file : package.files)
        rawSize += quint64(file.content.size());
    return assembleTestPackage(QJsonDocument(metadata).toJson(QJsonDocument::Compact),
                               testPackagePayload(package.files, package.frames), rawSize, key);
}

// The digest covers everything before the trailer, and the signature covers the 32 digest bytes
// rather than the content. The key must be valid for the trailer to keep its length. A package
// shorter than the trailer is left as it is.
void resealTestPackage(QByteArray &package, const Ed25519KeyPair &key)
{
    if (package.size() < 96)
        return;
    const qsizetype contentSize = package.size() - 96;
    const QByteArray digest =
        QCryptographicHash::hash(QByteArrayView(package.constData(), contentSize), QCryptographicHash::Sha256);
    const QByteArray signature = key.sign(digest);
    package.replace(contentSize, 32, digest);
    package.replace(contentSize + 32, 64, signature);
}

// Missing parent folders are made and an existing file is overwritten. A short write counts as
// failure.
bool writeTestFile(const QString &path, const QByteArray &bytes)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    return file.open(QIODevice::WriteOnly | QIODevice::Truncate) && file.write(bytes) == bytes.size();
}

// A file that cannot be opened reads as empty, just like a file with no bytes.
QByteArray readTestFile(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

} // namespace tovel::test
