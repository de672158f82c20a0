#pragma once

#include <QByteArray>
#include <QString>

#include <functional>

// One-shot zstd compression for the project container.

// The input compressed as one frame at that level, its content size recorded in the frame header;
// empty when zstd reports an error. With progress (may be empty) the input is compressed in steps of
// 1 MiB, each followed by a call with the input bytes compressed so far; false stops and gives an
// empty result. The result holds no more memory than its size.
QByteArray zstdCompress(const QByteArray &data, int level, const std::function<bool(qint64 consumed)> &progress = {});

// Decompresses one frame to exactly rawSize bytes. On failure out is left as it was and error gets
// "compressed block is corrupt". A frame that declares another content size is refused before
// anything is allocated.
bool zstdDecompress(const QByteArray &stored, qint64 rawSize, QByteArray *out, QString *error);
