#include "files/zstdcodec.h"

#include <zstd.h>

#include <algorithm>
#include <limits>
#include <memory>

namespace {

constexpr qsizetype kProgressStep = 1048576;

} // namespace

QByteArray zstdCompress(const QByteArray &data, int level, const std::function<bool(qint64 consumed)> &progress)
{
    std::unique_ptr<ZSTD_CCtx, decltype(&ZSTD_freeCCtx)> context(ZSTD_createCCtx(), &ZSTD_freeCCtx);
    if (!context || ZSTD_isError(ZSTD_CCtx_setParameter(context.get(), ZSTD_c_compressionLevel, level))
        || ZSTD_isError(ZSTD_CCtx_setPledgedSrcSize(context.get(), quint64(data.size()))))
        return {};
    // The bound leaves room for the whole frame, so no step can run out of output space.
    QByteArray out(qsizetype(ZSTD_compressBound(size_t(data.size()))), Qt::Uninitialized);
    ZSTD_outBuffer output{out.data(), size_t(out.size()), 0};
    const qsizetype step = progress ? kProgressStep : data.size();
    qsizetype consumed = 0;
    for (;;) {
        const qsizetype length = std::min(step, data.size() - consumed);
        const bool last = consumed + length == data.size();
        ZSTD_inBuffer input{data.constData() + consumed, size_t(length), 0};
        for (;;) {
            const size_t left = ZSTD_compressStream2(context.get(), &output, &input, last ? ZSTD_e_end : ZSTD_e_continue);
            if (ZSTD_isError(left))
                return {};
            if (last ? left == 0 : input.pos == input.size)
                break;
            if (output.pos == output.size)
                return {};
        }
        consumed += length;
        if (progress && !progress(consumed))
            return {};
        if (last)
            break;
    }
    // resize() keeps the capacity: give the bound back, as blobs are held until they are written.
    out.resize(qsizetype(output.pos));
    out.squeeze();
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
