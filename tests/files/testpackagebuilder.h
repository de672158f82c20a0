#pragma once

#include <QByteArray>
#include <QJsonArray>
#include <QJsonObject>
#include <QList>
#include <QString>

#include <memory>

// Test-only maker of package files: the program itself only reads them. Keys are made at test time.
namespace tovel::test {

class Ed25519KeyPair {
public:
    // A fresh random key pair (OpenSSL); check isValid().
    static Ed25519KeyPair generate();

    bool isValid() const { return m_key != nullptr; }
    QByteArray publicKey() const;                      // 32 raw bytes
    QByteArray sign(const QByteArray &message) const; // 64 bytes, pure Ed25519

private:
    std::shared_ptr<void> m_key; // EVP_PKEY
};

struct TestPackageFile {
    QString path;
    QByteArray content;
};

struct TestPackage {
    // Everything of the metadata but "files", which is made from the files below unless the object
    // already holds one.
    QJsonObject metadata;
    QList<TestPackageFile> files;
    // The payload is cut into this many zstd frames (at least one).
    int frames = 1;
};

// schema 1, the id, version "1.0.0", a name and one provides entry {"effects", root "effects"}.
QJsonObject testPackageMetadata(const QString &id);

// The "files" table for these files, back to back.
QJsonArray testPackageFileTable(const QList<TestPackageFile> &files);

// The zstd payload of the files' contents back to back.
QByteArray testPackagePayload(const QList<TestPackageFile> &files, int frames = 1);

// A complete, signed package.
QByteArray buildTestPackage(const TestPackage &package, const Ed25519KeyPair &key);

// A package from raw pieces: header (magic and version as given), metadata bytes, payload header,
// payload, then digest and signature made anew.
QByteArray assembleTestPackage(const QByteArray &metadataJson, const QByteArray &payload,
                               quint64 rawSize, const Ed25519KeyPair &key,
                               const QByteArray &magic = QByteArrayLiteral("TOVELPKG"),
                               quint32 formatVersion = 1);

// Recomputes the digest and the signature of a package whose content (all but the last 96 bytes)
// was changed.
void resealTestPackage(QByteArray &package, const Ed25519KeyPair &key);

bool writeTestFile(const QString &path, const QByteArray &bytes);
QByteArray readTestFile(const QString &path);

} // namespace tovel::test
