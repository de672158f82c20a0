#pragma once

#include "files/packagefile.h"
#include "files/projectcontainerformat.h"
#include "files/zstdcodec.h"

#include <QByteArray>
#include <QCryptographicHash>
#include <QtEndian>

#include <cstring>

// The project container fuzz target's input: a whole file when it begins with the magic, else the
// manifest JSON, a NUL byte, then the blob area and trailer, turned into a file here (manifest
// compressed, header and digest made), so that the fuzzer can work on the JSON itself.
inline QByteArray projectContainerFromFuzzInput(const QByteArray &input)
{
    if (input.startsWith(kProjectContainerMagic))
        return input;
    const qsizetype split = input.indexOf('\0');
    const QByteArray json = split < 0 ? input : input.left(split);
    const QByteArray rest = split < 0 ? QByteArray() : input.mid(split + 1);
    const QByteArray stored = zstdCompress(json, 1);
    QByteArray header(kProjectContainerHeaderSize, '\0');
    std::memcpy(header.data(), kProjectContainerMagic, 8);
    qToLittleEndian<quint32>(kProjectContainerRevision, header.data() + 8);
    qToLittleEndian<quint32>(quint32(stored.size()), header.data() + 12);
    qToLittleEndian<quint32>(quint32(json.size()), header.data() + 16);
    std::memcpy(header.data() + 20, QCryptographicHash::hash(json, QCryptographicHash::Sha256).constData(), 32);
    return header + stored + rest;
}

// The package fuzz target's input: a whole file when it begins with the magic, else the metadata
// JSON, a NUL byte, then the payload, turned into a file here (header, payload header with the
// payload's length and the file table's sum, and room for digest and signature, which fuzzing
// builds do not judge), so that the fuzzer can reach the unpacking.
inline QByteArray packageFromFuzzInput(const QByteArray &input)
{
    if (input.startsWith("TOVELPKG"))
        return input;
    const qsizetype split = input.indexOf('\0');
    const QByteArray json = split < 0 ? input : input.left(split);
    const QByteArray payload = split < 0 ? QByteArray() : input.mid(split + 1);
    quint64 rawSize = 0;
    PackageMetadata metadata;
    if (parsePackageMetadata(json, &metadata, nullptr)) {
        for (const PackageFileEntry &file : std::as_const(metadata.files))
            rawSize += quint64(file.size);
    }
    QByteArray bytes("TOVELPKG");
    bytes.resize(32 + json.size());
    qToLittleEndian<quint32>(1, bytes.data() + 8);
    qToLittleEndian<quint32>(quint32(json.size()), bytes.data() + 12);
    std::memcpy(bytes.data() + 16, json.constData(), size_t(json.size()));
    qToLittleEndian<quint64>(quint64(payload.size()), bytes.data() + 16 + json.size());
    qToLittleEndian<quint64>(rawSize, bytes.data() + 24 + json.size());
    return bytes + payload + QByteArray(96, '\0');
}
