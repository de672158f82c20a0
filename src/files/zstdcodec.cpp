#include "files/zstdcodec.h"

#include <zstd.h>

#include <limits>

QByteArray zstdCompress(const QByteArray &data, int level)
{
    QByteArray out(qsizetype(ZSTD_compressBound(size_t(data.size()))), Qt::Uninitialized);
    const size_t length = ZSTD_compress(out.data(), size_t(out.size()), data.constData(), size_t(data.size()), level);
    if (ZSTD_isError(length))
        return {};
    out.resize(qsizetype(length));
    return out;
}

bool zstdDecompress(const QByteArray &stored, qint64 rawSize, QByteArray *out, QString *error)
{
    auto fail = [error] {
        if (error)
            *error = QStringLiteral("compressed block is corrupt");
        return false;
    };
    if (rawSize < 0 || quint64(rawSize) > quint64(std::numeric_limits<qsizetype>::max()))
        return fail();
    // The frame header names its content size (our writer always records it): a frame that names
    // another size cannot be right, so do not allocate for it.
    const unsigned long long declared = ZSTD_getFrameContentSize(stored.constData(), size_t(stored.size()));
    if (declared == ZSTD_CONTENTSIZE_ERROR)
        return fail();
    if (declared != ZSTD_CONTENTSIZE_UNKNOWN && declared != quint64(rawSize))
        return fail();
    QByteArray buffer(qsizetype(rawSize), Qt::Uninitialized);
    const size_t length = ZSTD_decompress(buffer.data(), size_t(buffer.size()), stored.constData(), size_t(stored.size()));
    if (ZSTD_isError(length) || length != size_t(rawSize))
        return fail();
    *out = buffer;
    return true;
}
