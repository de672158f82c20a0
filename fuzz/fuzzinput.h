#pragma once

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
