#pragma once

#include <QByteArray>
#include <QString>

// One-shot zstd compression for the project container.

// The input compressed as one frame at that level; empty when zstd reports an error.
QByteArray zstdCompress(const QByteArray &data, int level);

// Decompresses one frame to exactly rawSize bytes. On failure out is left as it was and error gets
// "compressed block is corrupt". A frame that declares another content size is refused before
// anything is allocated.
bool zstdDecompress(const QByteArray &stored, qint64 rawSize, QByteArray *out, QString *error);
