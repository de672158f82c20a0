/*
 * Defines the FFmpeg functions that the code calls as thin forwarders to libraries opened at run
 * time, so callers keep using the ordinary FFmpeg headers and names. One table,
 * TOVEL_FFMPEG_FUNCTIONS, is expanded three times: into pointer members, into the lookups that
 * fill them, and into the forwarders. The first forwarded call, or FfmpegLibraries::open, triggers
 * the loading, and its outcome is kept for the rest of the process. If anything fails, no pointer
 * is used at all and the forwarders return failure values.
 */
#include "media/ffmpeglibraries.h"

#include <QLibrary>

#include <cerrno>
#include <cstdio>
#include <type_traits>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/buffer.h>
#include <libavutil/channel_layout.h>
#include <libavutil/display.h>
#include <libavutil/error.h>
#include <libavutil/frame.h>
#include <libavutil/hwcontext.h>
#include <libavutil/imgutils.h>
#include <libavutil/mathematics.h>
#include <libavutil/mem.h>
#include <libavutil/opt.h>
#include <libavutil/pixdesc.h>
#include <libavutil/samplefmt.h>
#include <libavutil/tx.h>
#include <libswresample/swresample.h>
#include <libswscale/swscale.h>
}

// Every function the code calls: the library it is in, its result, name, parameters and the
// parameters' names. A definition below that differs from the header's declaration fails to build.
#define TOVEL_FFMPEG_FUNCTIONS(X) \
    X(avutil, AVBufferRef *, av_buffer_alloc, (size_t size), (size)) \
    X(avutil, AVBufferRef *, av_buffer_create, (uint8_t *data, size_t size, void (*free_buffer)(void *opaque, uint8_t *data), void *opaque, int flags), (data, size, free_buffer, opaque, flags)) \
    X(avutil, AVBufferRef *, av_buffer_pool_get, (AVBufferPool *pool), (pool)) \
    X(avutil, AVBufferPool *, av_buffer_pool_init, (size_t size, AVBufferRef* (*alloc)(size_t size)), (size, alloc)) \
    X(avutil, void, av_buffer_pool_uninit, (AVBufferPool **pool), (pool)) \
    X(avutil, AVBufferRef *, av_buffer_ref, (const AVBufferRef *buf), (buf)) \
    X(avutil, void, av_buffer_unref, (AVBufferRef **buf), (buf)) \
    X(avutil, int, av_channel_layout_compare, (const AVChannelLayout *chl, const AVChannelLayout *chl1), (chl, chl1)) \
    X(avutil, int, av_channel_layout_copy, (AVChannelLayout *dst, const AVChannelLayout *src), (dst, src)) \
    X(avutil, void, av_channel_layout_default, (AVChannelLayout *ch_layout, int nb_channels), (ch_layout, nb_channels)) \
    X(avutil, void, av_channel_layout_uninit, (AVChannelLayout *channel_layout), (channel_layout)) \
    X(avutil, double, av_display_rotation_get, (const int32_t matrix[9]), (matrix)) \
    X(avutil, AVFrame *, av_frame_alloc, (void), ()) \
    X(avutil, AVFrame *, av_frame_clone, (const AVFrame *src), (src)) \
    X(avutil, void, av_frame_free, (AVFrame **frame), (frame)) \
    X(avutil, int, av_frame_get_buffer, (AVFrame *frame, int align), (frame, align)) \
    X(avutil, int, av_frame_make_writable, (AVFrame *frame), (frame)) \
    X(avutil, void, av_frame_unref, (AVFrame *frame), (frame)) \
    X(avutil, void, av_free, (void *ptr), (ptr)) \
    X(avutil, int, av_get_bytes_per_sample, (enum AVSampleFormat sample_fmt), (sample_fmt)) \
    X(avutil, enum AVSampleFormat, av_get_packed_sample_fmt, (enum AVSampleFormat sample_fmt), (sample_fmt)) \
    X(avutil, enum AVPixelFormat, av_get_pix_fmt, (const char *name), (name)) \
    X(avutil, int, av_hwdevice_ctx_create, (AVBufferRef **device_ctx, enum AVHWDeviceType type, const char *device, AVDictionary *opts, int flags), (device_ctx, type, device, opts, flags)) \
    X(avutil, int, av_hwframe_transfer_data, (AVFrame *dst, const AVFrame *src, int flags), (dst, src, flags)) \
    X(avutil, int, av_image_check_size2, (unsigned int w, unsigned int h, int64_t max_pixels, enum AVPixelFormat pix_fmt, int log_offset, void *log_ctx), (w, h, max_pixels, pix_fmt, log_offset, log_ctx)) \
    X(avutil, void, av_image_copy_plane, (uint8_t *dst, int dst_linesize, const uint8_t *src, int src_linesize, int bytewidth, int height), (dst, dst_linesize, src, src_linesize, bytewidth, height)) \
    X(avutil, int, av_image_fill_arrays, (uint8_t *dst_data[4], int dst_linesize[4], const uint8_t *src, enum AVPixelFormat pix_fmt, int width, int height, int align), (dst_data, dst_linesize, src, pix_fmt, width, height, align)) \
    X(avutil, int, av_image_fill_black, (uint8_t *dst_data[4], const ptrdiff_t dst_linesize[4], enum AVPixelFormat pix_fmt, enum AVColorRange range, int width, int height), (dst_data, dst_linesize, pix_fmt, range, width, height)) \
    X(avutil, int, av_image_get_buffer_size, (enum AVPixelFormat pix_fmt, int width, int height, int align), (pix_fmt, width, height, align)) \
    X(avutil, void *, av_malloc, (size_t size), (size)) \
    X(avutil, int, av_opt_get, (void *obj, const char *name, int search_flags, uint8_t **out_val), (obj, name, search_flags, out_val)) \
    X(avutil, int, av_opt_get_double, (void *obj, const char *name, int search_flags, double *out_val), (obj, name, search_flags, out_val)) \
    X(avutil, int, av_opt_set, (void *obj, const char *name, const char *val, int search_flags), (obj, name, val, search_flags)) \
    X(avutil, int, av_opt_set_int, (void *obj, const char *name, int64_t val, int search_flags), (obj, name, val, search_flags)) \
    X(avutil, const AVPixFmtDescriptor *, av_pix_fmt_desc_get, (enum AVPixelFormat pix_fmt), (pix_fmt)) \
    X(avutil, int64_t, av_rescale, (int64_t a, int64_t b, int64_t c), (a, b, c)) \
    X(avutil, int64_t, av_rescale_q, (int64_t a, AVRational bq, AVRational cq), (a, bq, cq)) \
    X(avutil, int, av_sample_fmt_is_planar, (enum AVSampleFormat sample_fmt), (sample_fmt)) \
    X(avutil, char *, av_strdup, (const char *s), (s)) \
    X(avutil, int, av_tx_init, (AVTXContext **ctx, av_tx_fn *tx, enum AVTXType type, int inv, int len, const void *scale, uint64_t flags), (ctx, tx, type, inv, len, scale, flags)) \
    X(avutil, void, av_tx_uninit, (AVTXContext **ctx), (ctx)) \
    X(swscale, struct SwsContext *, sws_alloc_context, (void), ()) \
    X(swscale, void, sws_freeContext, (struct SwsContext *swsContext), (swsContext)) \
    X(swscale, struct SwsContext *, sws_getCachedContext, (struct SwsContext *context, int srcW, int srcH, enum AVPixelFormat srcFormat, int dstW, int dstH, enum AVPixelFormat dstFormat, int flags, SwsFilter *srcFilter, SwsFilter *dstFilter, const double *param), (context, srcW, srcH, srcFormat, dstW, dstH, dstFormat, flags, srcFilter, dstFilter, param)) \
    X(swscale, const int *, sws_getCoefficients, (int colorspace), (colorspace)) \
    X(swscale, int, sws_getColorspaceDetails, (struct SwsContext *c, int **inv_table, int *srcRange, int **table, int *dstRange, int *brightness, int *contrast, int *saturation), (c, inv_table, srcRange, table, dstRange, brightness, contrast, saturation)) \
    X(swscale, struct SwsContext *, sws_getContext, (int srcW, int srcH, enum AVPixelFormat srcFormat, int dstW, int dstH, enum AVPixelFormat dstFormat, int flags, SwsFilter *srcFilter, SwsFilter *dstFilter, const double *param), (srcW, srcH, srcFormat, dstW, dstH, dstFormat, flags, srcFilter, dstFilter, param)) \
    X(swscale, int, sws_init_context, (struct SwsContext *sws_context, SwsFilter *srcFilter, SwsFilter *dstFilter), (sws_context, srcFilter, dstFilter)) \
    X(swscale, int, sws_scale, (struct SwsContext *c, const uint8_t *const srcSlice[], const int srcStride[], int srcSliceY, int srcSliceH, uint8_t *const dst[], const int dstStride[]), (c, srcSlice, srcStride, srcSliceY, srcSliceH, dst, dstStride)) \
    X(swscale, int, sws_scale_frame, (struct SwsContext *c, AVFrame *dst, const AVFrame *src), (c, dst, src)) \
    X(swscale, int, sws_setColorspaceDetails, (struct SwsContext *c, const int inv_table[4], int srcRange, const int table[4], int dstRange, int brightness, int contrast, int saturation), (c, inv_table, srcRange, table, dstRange, brightness, contrast, saturation)) \
    X(swresample, int, swr_alloc_set_opts2, (struct SwrContext **ps, AVChannelLayout *out_ch_layout, enum AVSampleFormat out_sample_fmt, int out_sample_rate, AVChannelLayout *in_ch_layout, enum AVSampleFormat in_sample_fmt, int in_sample_rate, int log_offset, void *log_ctx), (ps, out_ch_layout, out_sample_fmt, out_sample_rate, in_ch_layout, in_sample_fmt, in_sample_rate, log_offset, log_ctx)) \
    X(swresample, int, swr_convert, (struct SwrContext *s, uint8_t **out, int out_count, const uint8_t **in, int in_count), (s, out, out_count, in, in_count)) \
    X(swresample, void, swr_free, (struct SwrContext **s), (s)) \
    X(swresample, int, swr_get_out_samples, (struct SwrContext *s, int in_samples), (s, in_samples)) \
    X(swresample, int, swr_init, (struct SwrContext *s), (s)) \
    X(avcodec, AVPacket *, av_packet_alloc, (void), ()) \
    X(avcodec, void, av_packet_free, (AVPacket **pkt), (pkt)) \
    X(avcodec, void, av_packet_rescale_ts, (AVPacket *pkt, AVRational tb_src, AVRational tb_dst), (pkt, tb_src, tb_dst)) \
    X(avcodec, void, av_packet_unref, (AVPacket *pkt), (pkt)) \
    X(avcodec, AVCodecContext *, avcodec_alloc_context3, (const AVCodec *codec), (codec)) \
    X(avcodec, const AVCodecDescriptor *, avcodec_descriptor_get, (enum AVCodecID id), (id)) \
    X(avcodec, const AVCodec *, avcodec_find_decoder, (enum AVCodecID id), (id)) \
    X(avcodec, const AVCodec *, avcodec_find_encoder, (enum AVCodecID id), (id)) \
    X(avcodec, const AVCodec *, avcodec_find_encoder_by_name, (const char *name), (name)) \
    X(avcodec, void, avcodec_flush_buffers, (AVCodecContext *avctx), (avctx)) \
    X(avcodec, void, avcodec_free_context, (AVCodecContext **avctx), (avctx)) \
    X(avcodec, const AVCodecHWConfig *, avcodec_get_hw_config, (const AVCodec *codec, int index), (codec, index)) \
    X(avcodec, int, avcodec_open2, (AVCodecContext *avctx, const AVCodec *codec, AVDictionary **options), (avctx, codec, options)) \
    X(avcodec, int, avcodec_parameters_from_context, (AVCodecParameters *par, const AVCodecContext *codec), (par, codec)) \
    X(avcodec, int, avcodec_parameters_to_context, (AVCodecContext *codec, const AVCodecParameters *par), (codec, par)) \
    X(avcodec, int, avcodec_receive_frame, (AVCodecContext *avctx, AVFrame *frame), (avctx, frame)) \
    X(avcodec, int, avcodec_receive_packet, (AVCodecContext *avctx, AVPacket *avpkt), (avctx, avpkt)) \
    X(avcodec, int, avcodec_send_frame, (AVCodecContext *avctx, const AVFrame *frame), (avctx, frame)) \
    X(avcodec, int, avcodec_send_packet, (AVCodecContext *avctx, const AVPacket *avpkt), (avctx, avpkt)) \
    X(avformat, int, av_interleaved_write_frame, (AVFormatContext *s, AVPacket *pkt), (s, pkt)) \
    X(avformat, int, av_read_frame, (AVFormatContext *s, AVPacket *pkt), (s, pkt)) \
    X(avformat, int, av_seek_frame, (AVFormatContext *s, int stream_index, int64_t timestamp, int flags), (s, stream_index, timestamp, flags)) \
    X(avformat, uint8_t *, av_stream_get_side_data, (const AVStream *stream, enum AVPacketSideDataType type, size_t *size), (stream, type, size)) \
    X(avformat, int, av_write_trailer, (AVFormatContext *s), (s)) \
    X(avformat, int, avformat_alloc_output_context2, (AVFormatContext **ctx, const AVOutputFormat *oformat, const char *format_name, const char *filename), (ctx, oformat, format_name, filename)) \
    X(avformat, void, avformat_close_input, (AVFormatContext **s), (s)) \
    X(avformat, int, avformat_find_stream_info, (AVFormatContext *ic, AVDictionary **options), (ic, options)) \
    X(avformat, void, avformat_free_context, (AVFormatContext *s), (s)) \
    X(avformat, AVStream *, avformat_new_stream, (AVFormatContext *s, const AVCodec *c), (s, c)) \
    X(avformat, int, avformat_open_input, (AVFormatContext **ps, const char *url, const AVInputFormat *fmt, AVDictionary **options), (ps, url, fmt, options)) \
    X(avformat, int, avformat_seek_file, (AVFormatContext *s, int stream_index, int64_t min_ts, int64_t ts, int64_t max_ts, int flags), (s, stream_index, min_ts, ts, max_ts, flags)) \
    X(avformat, int, avformat_write_header, (AVFormatContext *s, AVDictionary **options), (s, options)) \
    X(avformat, int, avio_closep, (AVIOContext **s), (s)) \
    X(avformat, int, avio_open, (AVIOContext **s, const char *url, int flags), (s, url, flags))

namespace {

// Holds one pointer per table row. av_strerror stands outside the table because its fallback must
// also write a message, which the common forwarder cannot do.
struct Functions {
// The type comes from the header's declaration, so a pointer cannot disagree with it. The row for
// av_free becomes "decltype(&::av_free) av_free = nullptr;", where the leading :: picks the global
// function and not the member being declared.
#define TOVEL_POINTER(library, result, name, parameters, arguments) decltype(&::name) name = nullptr;
    TOVEL_FFMPEG_FUNCTIONS(TOVEL_POINTER)
#undef TOVEL_POINTER
    decltype(&::av_strerror) av_strerror = nullptr;
};

// The outcome of the one loading attempt. While ok is false, some pointers may already be filled,
// so they must be reached through functions(), which checks ok.
struct Loaded {
    Functions functions;
    // The first failure met; empty when ok is true.
    QString error;
    bool ok = false;
};

// Works in two passes: it opens the five libraries and checks their versions, then looks up the
// functions. The QLibrary objects are locals, but destroying one does not unload its library, so
// the pointers in the result stay valid.
Loaded load()
{
    Loaded loaded;
    // Never unloaded, not even by Qt's clean-up of its libraries at exit: frames, packets and
    // contexts made by them may live until the process ends, and the libraries they pull in keep
    // what they allocate in their own data. The utility library first: the others need it.
    QLibrary avutil(QStringLiteral("avutil"), LIBAVUTIL_VERSION_MAJOR);
    // The major version lets QLibrary look for the versioned file name of the platform, such as
    // libswscale.so.N on Linux. Constructing the object opens nothing yet; that happens in opened
    // below.
    QLibrary swscale(QStringLiteral("swscale"), LIBSWSCALE_VERSION_MAJOR);
    QLibrary swresample(QStringLiteral("swresample"), LIBSWRESAMPLE_VERSION_MAJOR);
    QLibrary avcodec(QStringLiteral("avcodec"), LIBAVCODEC_VERSION_MAJOR);
    QLibrary avformat(QStringLiteral("avformat"), LIBAVFORMAT_VERSION_MAJOR);
    // The structures the headers describe change with the major version.
    const auto opened = [&loaded](QLibrary &library, const char *versionFunction, unsigned builtMajor) {
        // Has to come before load(), which is when the hint is applied.
        library.setLoadHints(QLibrary::PreventUnloadHint);
        if (!library.load()) {
            loaded.error = QStringLiteral("%1 could not be opened: %2").arg(library.fileName(), library.errorString());
            return false;
        }
        // The version functions share one signature, no parameters and an unsigned result, so a
        // single cast serves all five.
        const auto version = reinterpret_cast<unsigned (*)()>(library.resolve(versionFunction));
        if (!version) {
            loaded.error = QStringLiteral("%1 has no function %2").arg(library.fileName(), QLatin1String(versionFunction));
            return false;
        }
        // FFmpeg packs a version as major, minor and micro, with the major from bit 16 up:
        // 0x020304 stands for 2.3.4 and gives 2 here.
        const unsigned major = AV_VERSION_MAJOR(version());
        // Minor and micro differences are accepted. A library with an older minor version may lack
        // a function, which the lookup below then reports.
        if (major != builtMajor) {
            loaded.error = QStringLiteral("%1 is of version %2 where %3 was built against")
                               .arg(library.fileName())
                               .arg(major)
                               .arg(builtMajor);
            return false;
        }
        return true;
    };
    // Opened in order of dependency, with avformat after the avcodec it builds on. The || stops at
    // the first failure, so later libraries are not tried, the error keeps that library's message,
    // and the result goes back with ok still false.
    if (!opened(avutil, "avutil_version", LIBAVUTIL_VERSION_MAJOR)
        || !opened(swscale, "swscale_version", LIBSWSCALE_VERSION_MAJOR)
        || !opened(swresample, "swresample_version", LIBSWRESAMPLE_VERSION_MAJOR)
        || !opened(avcodec, "avcodec_version", LIBAVCODEC_VERSION_MAJOR)
        || !opened(avformat, "avformat_version", LIBAVFORMAT_VERSION_MAJOR))
        return loaded;
    bool resolved = true;
    // Generic in its first parameter because nearly every pointer has a type of its own. A missing
    // function does not stop the pass; it just settles that the result will not be ok.
    const auto resolve = [&loaded, &resolved](auto &function, QLibrary &library, const char *name) {
        // function is a reference, so its decltype is a reference type too; the reference is
        // stripped to get the pointer type to cast to.
        function = reinterpret_cast<std::remove_reference_t<decltype(function)>>(library.resolve(name));
        // Checking resolved as well keeps the first message. If swr_init and avio_open were both
        // missing, the error would name swr_init, which comes earlier in the table.
        if (!function && resolved) {
            resolved = false;
            loaded.error = QStringLiteral("%1 has no function %2").arg(library.fileName(), QLatin1String(name));
        }
    };
    Functions &f = loaded.functions;
// The first column of the table is pasted in as a variable name, so the QLibrary locals above must
// be called exactly avutil, swscale, swresample, avcodec and avformat. The row for av_free becomes
// "resolve(f.av_free, avutil, "av_free");".
#define TOVEL_RESOLVE(library, result, name, parameters, arguments) resolve(f.name, library, #name);
    TOVEL_FFMPEG_FUNCTIONS(TOVEL_RESOLVE)
#undef TOVEL_RESOLVE
    resolve(f.av_strerror, avutil, "av_strerror");
    // The one place where ok can become true: the libraries are open, their major versions match
    // and no lookup failed.
    loaded.ok = resolved;
    return loaded;
}

// Loads on the first call, from whichever thread makes it; other threads arriving meanwhile wait
// for the static to be initialised. A failure is kept just like a success, so libraries installed
// later are picked up only by a new process.
const Loaded &loaded()
{
    static const Loaded once = [] {
        Loaded result = load();
        // Inside the initialiser, so the warning appears once and not at each failing call. The
        // "%s" keeps a percent sign in a path or system message from being read as a format.
        if (!result.ok)
            qWarning("%s", qPrintable(result.error));
        return result;
    }();
    return once;
}

// The gate for the forwarders: null unless everything was found, so a partly filled table is never
// called into.
const Functions *functions()
{
    const Loaded &l = loaded();
    return l.ok ? &l.functions : nullptr;
}

// What a function gives where the libraries could not be opened: what it gives on a failure of
// its own.
template <typename Result>
Result unavailable()
{
    // The branches must be if constexpr, since a return that suits one result type would not
    // compile for another. An int result gives a negative error code, which callers testing for <
    // 0 see as a failure. The two enums need their NONE values because zero is a real format in
    // both. The rest are value-initialised: av_frame_alloc gives a null pointer, av_rescale gives
    // 0 and av_display_rotation_get gives 0.0.
    if constexpr (std::is_void_v<Result>)
        return;
    else if constexpr (std::is_same_v<Result, int>)
        return AVERROR(ENOSYS);
    else if constexpr (std::is_same_v<Result, AVPixelFormat>)
        return AV_PIX_FMT_NONE;
    else if constexpr (std::is_same_v<Result, AVSampleFormat>)
        return AV_SAMPLE_FMT_NONE;
    else
        return Result{};
}

} // namespace

// Lets a caller find out early and get the reason. It is not required before other calls, because
// the forwarders load the libraries themselves, and repeating it is cheap. error may be null, and
// is left untouched on success.
bool FfmpegLibraries::open(QString *error)
{
    const Loaded &l = loaded();
    if (!l.ok && error)
        *error = l.error;
    return l.ok;
}

extern "C" {

// For av_free this gives "void av_free(void *ptr)" with a body that calls f->av_free(ptr), or
// unavailable<void>() when f is null; C++ allows returning a void expression, so one body fits all
// rows. The arguments column brings its own parentheses. No row may name a parameter f, as the
// body declares that name itself.
#define TOVEL_FORWARD(library, result, name, parameters, arguments) \
    result name parameters \
    { \
        const Functions *f = functions(); \
        return f ? f->name arguments : unavailable<result>(); \
    }
// Expanded inside extern "C", so the definitions have the linkage that the FFmpeg headers declare.
// A new function needs just a new row: its pointer, lookup and forwarder all follow from it.
TOVEL_FFMPEG_FUNCTIONS(TOVEL_FORWARD)
#undef TOVEL_FORWARD

// Without the libraries, an error's message says why they could not be opened.
int av_strerror(int errnum, char *errbuf, size_t errbuf_size)
{
    // The pointer was looked up in the avutil library, so this reaches the real function and does
    // not call itself.
    if (const Functions *f = functions())
        return f->av_strerror(errnum, errbuf, errbuf_size);
    // A null or zero-sized buffer is skipped. snprintf cuts a long message to fit and ends it with
    // a null: with errbuf_size 8, at most 7 bytes of text are written. The temporary from toUtf8
    // lives until the call is over.
    if (errbuf && errbuf_size > 0)
        std::snprintf(errbuf, errbuf_size, "%s", loaded().error.toUtf8().constData());
    // Negative even though a message was written: the text explains the missing libraries, not
    // errnum.
    return AVERROR(ENOSYS);
}

} // extern "C"
