#pragma once

#include <QByteArray>
#include <QDateTime>
#include <QJsonObject>
#include <QList>
#include <QString>
#include <QStringList>

// The project container file (.tovel), four regions with no padding:
//
//   1. the header, 52 bytes, integers unsigned little-endian:
//        0   8  magic "TOVELPRJ"
//        8   4  revision, 1
//        12  4  manifestStoredSize, 1 to 256 MiB
//        16  4  manifestSize, at most 256 MiB
//        20 32  SHA-256 of the manifest JSON
//   2. the manifest: one zstd frame of manifestStoredSize bytes holding compact JSON
//   3. the blobs back to back, in blob-table order (raw bytes, or one zstd frame per blob)
//   4. one SHA-256 per blob of its uncompressed content, in blob-table order
//
// Nothing follows the trailer. The records below are shared by the writer and the reader.

inline constexpr char kProjectContainerMagic[] = "TOVELPRJ";
inline constexpr int kProjectContainerHeaderSize = 52;
inline constexpr quint32 kProjectContainerRevision = 1;
inline constexpr qint64 kProjectManifestMaxBytes = 268435456;
inline constexpr qint64 kProjectZstdBlobMaxBytes = 268435456;
inline constexpr int kProjectBlobDigestSize = 32;
inline constexpr int kProjectEmbeddedNameMaxLength = 255;

struct ProjectContainerHeader {
    char magic[8] = {};
    quint32 revision = 0;
    quint32 manifestStoredSize = 0;
    quint32 manifestSize = 0;
    QByteArray manifestSha256; // 32 bytes
};

// An installed add-on the project uses, and for which content kinds.
struct ProjectAddonRef {
    QString id;
    QString version;
    QString name;
    QStringList kinds;
};

enum class ProjectMediaRole : int { Source = 0, Matte = 1, FaceTrack = 2 };

// One media file the project refers to, stored by path ("reference") or as a blob ("embedded").
struct ProjectMediaEntry {
    QString originalPath;
    QString fileName; // embedded only: the name the blob is unpacked under
    ProjectMediaRole role = ProjectMediaRole::Source;
    bool embedded = false;
    int blob = -1;
};

enum class ProjectBlobCodec : int { Raw = 0, Zstd = 1 };

struct ProjectBlob {
    QString sourcePath;  // writer only: the file copied in
    QString name;        // writer only: the unpacked file name, unique in the file
    QByteArray data;     // writer only: the compressed frame of a zstd blob
    QByteArray sha256;   // writer only: digest of a zstd blob's uncompressed content
    quint64 offset = 0;  // from the start of the blob area
    quint64 storedSize = 0;
    quint64 size = 0;    // the media file's length
    ProjectBlobCodec codec = ProjectBlobCodec::Raw;
};

// What the reader returns.
struct ProjectManifestInfo {
    QString formatVersion;
    QString appVersion;
    QString id;
    QString title;
    QString author;
    QString description;
    QDateTime createdAt;
    QDateTime modifiedAt;
    QList<ProjectAddonRef> addons;
    QList<ProjectMediaEntry> media;
    QJsonObject document;
    qint64 embeddedBytes = 0; // the blob size of every embedded entry, shared blobs counted again
};

// What the writer is given; fileName and blob of the media entries are assigned by the writer.
struct ProjectSaveRequest {
    QJsonObject document;
    QString id;
    QString title;
    QString author;
    QString description;
    QDateTime createdAt;
    QDateTime modifiedAt;
    QList<ProjectAddonRef> addons;
    QList<ProjectMediaEntry> media;
};

ProjectAddonRef readProjectAddon(const QJsonObject &object);
QJsonObject writeProjectAddon(const ProjectAddonRef &addon);

// The one rule for the names blobs are unpacked under, kept by the writer and checked by the
// reader: 1 to 255 UTF-16 units, not "." or "..", no "/", "\", ":" or NUL, so that a name can only
// ever denote a file directly inside the unpack folder, under that whole name.
bool isSafeEmbeddedFileName(const QString &name);

// The blob name the writer uses for a media file name: "/", "\" and ":" become "_", an empty or
// dot name becomes "media", and a name over the length limit is shortened, keeping its suffix.
// The result always passes isSafeEmbeddedFileName.
QString embeddedFileNameFor(const QString &fileName);

// The name for the n-th file of one name (n >= 2): "%1-%2%3" of base name, n and dotted suffix
// (clip.mp4 gives clip-2.mp4, README gives README-2), shortened where needed to stay within the
// length limit.
QString numberedEmbeddedFileName(const QString &name, int n);
