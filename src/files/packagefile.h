#pragma once

#include "files/packagemetadata.h"

#include <QByteArray>
#include <QString>

class QCryptographicHash;
class QIODevice;

// The add-on package file (.tovelpkg), all integers unsigned little-endian:
//
//   0       8  magic "TOVELPKG"
//   8       4  format version, 1
//   12      4  metadata length M, 1 to 64 MiB
//   16      M  metadata, UTF-8 JSON of one object
//   16+M    8  stored payload size S
//   24+M    8  raw payload size R (the sum of the file table's sizes)
//   32+M    S  payload: one zstd stream holding the files back to back in table order
//   32+M+S 32  SHA-256 of every byte before it
//   64+M+S 64  Ed25519 signature of those 32 digest bytes
//
// Nothing may follow the signature. This program only reads packages.

struct PackageHeader {
    char magic[8] = {};
    quint32 formatVersion = 0;
    quint32 metadataLength = 0;
};

struct PackagePayloadHeader {
    quint64 storedSize = 0;
    quint64 rawSize = 0;
};

inline constexpr int kPackageHeaderSize = 16;
inline constexpr int kPackagePayloadHeaderSize = 16;
inline constexpr int kPackageDigestSize = 32;
inline constexpr int kPackageSignatureSize = 64;
inline constexpr quint32 kPackageMaxMetadataLength = 0x4000000;
// JSON numbers are exact up to 2^53; no offset, size or sum of sizes of a file table may exceed it.
inline constexpr quint64 kPackageMaxFileBytes = quint64(1) << 53;

// Reads the 16-byte header and the metadata from the device's current position and parses the
// metadata. When digest is given, the header and metadata bytes are added to it once both were
// read in full. On failure the device is left where the reads stopped.
bool readPackageHeader(QIODevice *device, PackageMetadata *metadata, QCryptographicHash *digest,
                       QString *error);

// Fills metadata field by field; a failed parse can leave it partly filled. The file table's paths
// must be safe and distinct in any letter case.
bool parsePackageMetadata(const QByteArray &json, PackageMetadata *metadata, QString *error);

// A relative path with "/" separators that cannot leave the directory it is joined to: not empty, at
// most 512 UTF-16 units, no backslash, colon or NUL, not absolute, no empty, "." or ".." component.
bool isSafeRelativePath(const QString &path);

// An add-on id names the add-on's folder under the add-ons folder: one safe relative path component
// that is none of that folder's own entries ("cache", "installed.json", or a name ending in the
// installer's ".partial" or ".previous"), in any letter case.
bool isSafeAddonId(const QString &id);

// The tag of the platform this program was built for, such as "linux-x64" or "win-arm64".
QString platformTag();
