#include "playback/exportpipeline.h"

#include "compositor/clipimage.h"
#include "compositor/framecompositor.h"
#include "compositor/glruntime.h"
#include "compositor/gpucompositor.h"
#include "compositor/gpureadbackring.h"
#include "compositor/gpuyuvreadback.h"
#include "compositor/untouchedplanes.h"
#include "graphics/styledtextrenderer.h"
#include "media/clipreaderregistry.h"
#include "playback/timelineaudiomixer.h"

#include <QDir>
#include <QFile>
#include <QImage>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/channel_layout.h>
#include <libavutil/imgutils.h>
#include <libavutil/opt.h>
#include <libavutil/pixdesc.h>
#include <libswscale/swscale.h>
}

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <condition_variable>
#include <cstdio>
#include <deque>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#if defined(__GLIBC__)
#include <malloc.h>
#endif

#if defined(__SANITIZE_THREAD__)
extern "C" void AnnotateIgnoreReadsBegin(const char *file, int line);
extern "C" void AnnotateIgnoreReadsEnd(const char *file, int line);
#endif

namespace tovel {
namespace {

// Frames queued between two stages of the export; each is one project-sized picture.
constexpr size_t kQueuedFrames = 4;
// Frames drawn ahead of their read-back, read back together.
constexpr int kFramesInFlight = 4;
// Row alignment of the encoder's pictures, as the encoders' SIMD code reads them.
constexpr int kFrameAlignment = 32;

struct FrameDeleter {
    void operator()(AVFrame *frame) const { av_frame_free(&frame); }
};

// One frame on its way to the encoder: the compositor's RGBA picture for the scaler, planes
// already converted on the GPU into the encoder's 4:2:0 (Y, then U, then V, packed rows), or a
// decoded frame the scene shows untouched (NV12: Y, then U and V interleaved) but for the picture
// of the box drawn over it; once converted, the encoder's frame.
struct Picture {
    QImage image;
    QByteArray planes;
    QByteArray nv12;
    QRect box;
    std::unique_ptr<AVFrame, FrameDeleter> frame;
};

// Pictures from one stage of the export to the next, bounded so that memory stays at a few frames
// whichever side is slower.
class FrameQueue {
public:
    // False when the consumer stopped (failure): the producer ends too.
    bool push(Picture picture)
    {
        std::unique_lock lock(m_mutex);
        m_space.wait(lock, [this] { return m_frames.size() < kQueuedFrames || m_stopped; });
        if (m_stopped)
            return false;
        m_frames.push_back(std::move(picture));
        m_ready.notify_one();
        return true;
    }
    // False once the producer has finished and everything was taken.
    bool pop(Picture *picture)
    {
        std::unique_lock lock(m_mutex);
        m_ready.wait(lock, [this] { return !m_frames.empty() || m_finished || m_stopped; });
        if (m_frames.empty() || m_stopped)
            return false;
        *picture = std::move(m_frames.front());
        m_frames.pop_front();
        m_space.notify_one();
        return true;
    }
    void finish()
    {
        std::lock_guard lock(m_mutex);
        m_finished = true;
        m_ready.notify_all();
    }
    void stop()
    {
        std::lock_guard lock(m_mutex);
        m_stopped = true;
        m_frames.clear();
        m_ready.notify_all();
        m_space.notify_all();
    }
    bool stopped()
    {
        std::lock_guard lock(m_mutex);
        return m_stopped;
    }

private:
    std::mutex m_mutex;
    std::condition_variable m_ready;
    std::condition_variable m_space;
    std::deque<Picture> m_frames;
    bool m_finished = false;
    bool m_stopped = false;
};

struct ExportState {
    AVFormatContext *format = nullptr;
    AVStream *videoStream = nullptr;
    AVStream *audioStream = nullptr;
    AVCodecContext *video = nullptr;
    AVCodecContext *audio = nullptr;
    bool videoOpened = false;
    bool audioOpened = false;
    bool videoFed = false; // a picture went in
    bool videoDrained = false;
    bool audioDrained = false;
    AVPacket *packet = nullptr;
    AVFrame *videoFrame = nullptr;
    AVFrame *audioFrame = nullptr;
    SwsContext *scaler = nullptr;
    AVFrame *scalerSource = nullptr; // the picture handed to the scaler, its data borrowed
    int swsColorspace = 0; // the output's matrix for the scalers
    // The boxes drawn over untouched frames: their scaler and their converted pictures, for the
    // box's size of the last one.
    SwsContext *boxScaler = nullptr;
    AVFrame *boxFrame = nullptr;
    // The converted pictures' memory, back in the pool once the encoder let a picture go: a fresh
    // allocation a frame would fault its pages in anew each time.
    AVBufferPool *framePool = nullptr;
    bool headerWritten = false;
    bool trailerWritten = false; // tried: a muxer's trailer is written at most once, even when it failed

    int fps = 30;
    int sampleRate = 48000;
    QSize projectSize;
    long long frameCount = 1;
    long long audioFramesTotal = 0;
    int audioFrameSize = 1024;
    long long audioFramesMixed = 0;
    long long nextAudioPts = 0;
    std::vector<float> pending;
    TimelineAudioMixer mixer; // the export's own: it shares no clip state with the player
};

// How the output's YUV stands for its colours. Untagged video is taken as BT.709 from 1280 x 720 up
// and as BT.601 below, by players and by our own reader alike: the picture is converted with the
// matrix of its size, in limited range, and tagged so, so that it reads right with or without the tags.
// VP8 knows only BT.601, which its decoders assume whatever the container says.
struct OutputColour {
    AVColorSpace matrix;
    AVColorPrimaries primaries;
    AVColorTransferCharacteristic transfer;
    int swsColorspace;
};

OutputColour outputColourFor(AVCodecID codec, int width, int height)
{
    if (codec != AV_CODEC_ID_VP8 && (width >= 1280 || height >= 720))
        return {AVCOL_SPC_BT709, AVCOL_PRI_BT709, AVCOL_TRC_BT709, SWS_CS_ITU709};
    return {AVCOL_SPC_SMPTE170M, AVCOL_PRI_SMPTE170M, AVCOL_TRC_SMPTE170M, SWS_CS_ITU601};
}

bool fail(QString *message, const char *text)
{
    if (message)
        *message = QString::fromLatin1(text);
    return false;
}

// A failure of the file itself: the sentence, then the file and what the system said of it.
bool failOnFile(QString *message, const char *text, const QString &path, int code)
{
    if (message) {
        char reason[AV_ERROR_MAX_STRING_SIZE] = {};
        av_strerror(code, reason, sizeof reason - 1);
        *message = QStringLiteral("%1 (%2: %3)")
                       .arg(QString::fromLatin1(text), QDir::toNativeSeparators(path), QString::fromLocal8Bit(reason));
    }
    return false;
}

// What the output's writes reported; 0 while they all went through. A failed write of the buffered
// output shows there, not in the call that made it.
int outputError(const AVFormatContext *format)
{
    return format->pb && format->pb->error < 0 ? format->pb->error : 0;
}

// A failure to write into the output: the file's own failure where its writes failed, else the
// muxer's.
bool failWriting(QString *message, const char *text, const AVFormatContext *format)
{
    if (const int code = outputError(format))
        return failOnFile(message, text, QFile::decodeName(format->url), code);
    return fail(message, text);
}

// SVT-AV1 never finishes a stream that no picture preceded, so an encoder that got none (a cancel
// or a failure before the first frame) is given one black picture before its end of stream.
void sendBlankPicture(AVCodecContext *encoder)
{
    AVFrame *frame = av_frame_alloc();
    if (!frame)
        return;
    frame->format = encoder->pix_fmt;
    frame->width = encoder->width;
    frame->height = encoder->height;
    if (av_frame_get_buffer(frame, 0) >= 0) {
        ptrdiff_t linesizes[4];
        for (int i = 0; i < 4; ++i)
            linesizes[i] = frame->linesize[i];
        av_image_fill_black(frame->data, linesizes, encoder->pix_fmt, AVCOL_RANGE_MPEG, frame->width,
                            frame->height);
        frame->pts = 0;
        avcodec_send_frame(encoder, frame);
    }
    av_frame_free(&frame);
}

// Every opened encoder is drained before it is freed, whatever ended the export: SVT-AV1 blocks
// forever when freed undrained. What comes out is dropped.
void drainEncoder(AVCodecContext *encoder, bool fed)
{
    if (!fed && encoder->codec_type == AVMEDIA_TYPE_VIDEO)
        sendBlankPicture(encoder);
    const int sent = avcodec_send_frame(encoder, nullptr);
    if (sent < 0 && sent != AVERROR_EOF) // AVERROR_EOF: the end was sent before
        return;
    AVPacket *packet = av_packet_alloc();
    while (packet && avcodec_receive_packet(encoder, packet) >= 0)
        av_packet_unref(packet);
    av_packet_free(&packet);
}

void releaseEncoders(ExportState &s)
{
    if (s.video && s.videoOpened && !s.videoDrained)
        drainEncoder(s.video, s.videoFed);
    if (s.audio && s.audioOpened && !s.audioDrained)
        drainEncoder(s.audio, true);
    av_frame_free(&s.videoFrame);
    av_frame_free(&s.audioFrame);
    av_packet_free(&s.packet);
    avcodec_free_context(&s.video);
    avcodec_free_context(&s.audio);
    sws_freeContext(s.scaler);
    s.scaler = nullptr;
    sws_freeContext(s.boxScaler);
    s.boxScaler = nullptr;
    av_frame_free(&s.boxFrame);
    av_frame_free(&s.scalerSource);
    // Frees the pool once the pictures still out (none by now) came back.
    av_buffer_pool_uninit(&s.framePool);
}

AVSampleFormat chooseSampleFormat(const AVCodec *codec)
{
    const AVSampleFormat *formats = codec->sample_fmts;
    if (!formats)
        return AV_SAMPLE_FMT_FLTP;
    for (const AVSampleFormat *f = formats; *f != AV_SAMPLE_FMT_NONE; ++f)
        if (*f == AV_SAMPLE_FMT_FLTP)
            return *f;
    for (const AVSampleFormat *f = formats; *f != AV_SAMPLE_FMT_NONE; ++f)
        if (*f == AV_SAMPLE_FMT_S16P)
            return *f;
    return formats[0] != AV_SAMPLE_FMT_NONE ? formats[0] : AV_SAMPLE_FMT_FLTP;
}

bool encodeAudioChunk(ExportState &s, bool flush, QString *message)
{
    const auto sendFrames = [&](int count) {
        if (av_frame_make_writable(s.audioFrame) < 0)
            return fail(message, "Audio frame not writable");
        s.audioFrame->nb_samples = count;
        convertAudioSamples(s.audioFrame, s.audioFrame->format, s.pending.data(), count);
        s.audioFrame->pts = s.nextAudioPts;
        s.nextAudioPts += count;
        if (!encodeAndWritePackets(s.format, s.audio, s.audioStream, s.audioFrame, s.packet, message))
            return false;
        s.pending.erase(s.pending.begin(), s.pending.begin() + qsizetype(count) * 2);
        return true;
    };
    while (s.pending.size() >= size_t(s.audioFrameSize) * 2) {
        if (!sendFrames(s.audioFrameSize))
            return false;
    }
    if (flush && !s.pending.empty()) {
        if (!sendFrames(int(s.pending.size() / 2)))
            return false;
        s.pending.clear();
    }
    return true;
}

// The compositor's picture (black when null) through the scaler into the frame.
bool scaleIntoFrame(ExportState &s, QImage image, AVFrame *frame, QString *message)
{
    if (image.isNull()) {
        image = QImage(s.projectSize, QImage::Format_RGBA8888);
        image.fill(Qt::black);
    } else if (image.format() != QImage::Format_RGBA8888 && image.format() != QImage::Format_RGBA8888_Premultiplied) {
        // The compositor's picture comes premultiplied, which on its opaque canvas is the same.
        image = image.convertToFormat(QImage::Format_RGBA8888);
    }
    if (image.size() != s.projectSize)
        image = image.scaled(s.projectSize, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    // The frame API converts on the scaler's threads; the picture is only read.
    AVFrame *source = s.scalerSource;
    source->format = AV_PIX_FMT_RGBA;
    source->width = s.projectSize.width();
    source->height = s.projectSize.height();
    source->data[0] = const_cast<uint8_t *>(image.constBits());
    source->linesize[0] = int(image.bytesPerLine());
    const int scaled = sws_scale_frame(s.scaler, frame, source);
    source->data[0] = nullptr;
    if (scaled < 0)
        return fail(message, "Could not convert a video frame");
    return true;
}

// The scaler from the compositor's RGBA to the encoder's format, working on several threads: after
// the encoder's own, the conversion is the largest work of the thread that feeds the encoder.
SwsContext *makeScaler(QSize from, int toWidth, int toHeight, AVPixelFormat to)
{
    SwsContext *scaler = sws_alloc_context();
    if (!scaler)
        return nullptr;
    const int threads = int(std::clamp(std::thread::hardware_concurrency(), 1u, 8u));
    const bool set = av_opt_set_int(scaler, "srcw", from.width(), 0) >= 0 &&
                     av_opt_set_int(scaler, "srch", from.height(), 0) >= 0 &&
                     av_opt_set_int(scaler, "src_format", AV_PIX_FMT_RGBA, 0) >= 0 &&
                     av_opt_set_int(scaler, "dstw", toWidth, 0) >= 0 && av_opt_set_int(scaler, "dsth", toHeight, 0) >= 0 &&
                     av_opt_set_int(scaler, "dst_format", to, 0) >= 0 &&
                     av_opt_set_int(scaler, "sws_flags", SWS_BILINEAR, 0) >= 0 &&
                     av_opt_set_int(scaler, "threads", threads, 0) >= 0;
    if (!set || sws_init_context(scaler, nullptr, nullptr) < 0) {
        sws_freeContext(scaler);
        return nullptr;
    }
    return scaler;
}

// From full-range RGB (the source table is unused for RGB) to the output's matrix, in limited range.
bool setOutputColour(SwsContext *scaler, int swsColorspace)
{
    return sws_setColorspaceDetails(scaler, sws_getCoefficients(SWS_CS_DEFAULT), 1, sws_getCoefficients(swsColorspace),
                                    0, 0, 1 << 16, 1 << 16)
        >= 0;
}

// Planes converted on the GPU into the video frame, row by row (the frame's rows may be padded).
void copyPlanes(AVFrame *frame, const QByteArray &planes)
{
    const auto *source = reinterpret_cast<const uint8_t *>(planes.constData());
    const int w = frame->width;
    const int h = frame->height;
    av_image_copy_plane(frame->data[0], frame->linesize[0], source, w, w, h);
    source += qsizetype(w) * h;
    av_image_copy_plane(frame->data[1], frame->linesize[1], source, w / 2, w / 2, h / 2);
    source += qsizetype(w / 2) * (h / 2);
    av_image_copy_plane(frame->data[2], frame->linesize[2], source, w / 2, w / 2, h / 2);
}

// A decoded NV12 frame into the 4:2:0 video frame: the Y rows as they are, U and V taken apart.
void copyNv12Planes(AVFrame *frame, const QByteArray &nv12)
{
#if defined(__SANITIZE_THREAD__)
    // The planes were written by FFmpeg's scaler threads and came here through Qt's queued calls,
    // hand-overs that ThreadSanitizer cannot see: each row would be a report of its own, each
    // dropped by the suppressions only after milliseconds of work.
    AnnotateIgnoreReadsBegin(__FILE__, __LINE__);
    const struct IgnoreEnd {
        ~IgnoreEnd() { AnnotateIgnoreReadsEnd(__FILE__, __LINE__); }
    } ignoreEnd;
#endif
    const auto *source = reinterpret_cast<const uint8_t *>(nv12.constData());
    const int w = frame->width;
    const int h = frame->height;
    av_image_copy_plane(frame->data[0], frame->linesize[0], source, w, w, h);
    const uint8_t *uv = source + qsizetype(w) * h;
    for (int y = 0; y < h / 2; ++y) {
        const uint8_t *in = uv + qsizetype(y) * w;
        uint8_t *u = frame->data[1] + qsizetype(y) * frame->linesize[1];
        uint8_t *v = frame->data[2] + qsizetype(y) * frame->linesize[2];
        for (int x = 0; x < w / 2; ++x) {
            u[x] = in[2 * x];
            v[x] = in[2 * x + 1];
        }
    }
}

// The picture of a box drawn over an untouched frame into the frame's planes at the box's place
// (its corner and size even).
bool convertBox(ExportState &s, const QImage &image, const QRect &box, AVFrame *frame, QString *message)
{
    const auto format = AVPixelFormat(frame->format);
    if (!s.boxFrame || s.boxFrame->width != box.width() || s.boxFrame->height != box.height()) {
        sws_freeContext(s.boxScaler);
        s.boxScaler = makeScaler(box.size(), box.width(), box.height(), format);
        av_frame_free(&s.boxFrame);
        s.boxFrame = av_frame_alloc();
        if (!s.boxScaler || !s.boxFrame || !setOutputColour(s.boxScaler, s.swsColorspace))
            return fail(message, "Could not create the scaler");
        s.boxFrame->format = format;
        s.boxFrame->width = box.width();
        s.boxFrame->height = box.height();
        if (av_frame_get_buffer(s.boxFrame, kFrameAlignment) < 0)
            return fail(message, "Could not allocate the video frame");
    }
    AVFrame *source = s.scalerSource;
    source->format = AV_PIX_FMT_RGBA;
    source->width = box.width();
    source->height = box.height();
    source->data[0] = const_cast<uint8_t *>(image.constBits());
    source->linesize[0] = int(image.bytesPerLine());
    const int scaled = sws_scale_frame(s.boxScaler, s.boxFrame, source);
    source->data[0] = nullptr;
    if (scaled < 0)
        return fail(message, "Could not convert a video frame");
    // Copied row by row: the scaler may write past a row's end, into what lies right of the box.
    const int x = box.x(), y = box.y();
    av_image_copy_plane(frame->data[0] + qsizetype(y) * frame->linesize[0] + x, frame->linesize[0],
                        s.boxFrame->data[0], s.boxFrame->linesize[0], box.width(), box.height());
    for (int plane = 1; plane <= 2; ++plane)
        av_image_copy_plane(frame->data[plane] + qsizetype(y / 2) * frame->linesize[plane] + x / 2,
                            frame->linesize[plane], s.boxFrame->data[plane], s.boxFrame->linesize[plane],
                            box.width() / 2, box.height() / 2);
    return true;
}

// The picture into a frame of its own in the encoder's format (the video frame's size and tags).
bool convertPicture(ExportState &s, Picture &picture, QString *message)
{
    std::unique_ptr<AVFrame, FrameDeleter> frame(av_frame_alloc());
    if (!frame)
        return fail(message, "Out of memory");
    frame->format = s.videoFrame->format;
    frame->width = s.videoFrame->width;
    frame->height = s.videoFrame->height;
    frame->colorspace = s.videoFrame->colorspace;
    frame->color_primaries = s.videoFrame->color_primaries;
    frame->color_trc = s.videoFrame->color_trc;
    frame->color_range = s.videoFrame->color_range;
    const auto format = AVPixelFormat(frame->format);
    frame->buf[0] = av_buffer_pool_get(s.framePool);
    if (!frame->buf[0]
        || av_image_fill_arrays(frame->data, frame->linesize, frame->buf[0]->data, format, frame->width,
                                frame->height, kFrameAlignment)
               < 0)
        return fail(message, "Could not allocate the video frame");
    if (!picture.nv12.isEmpty()) {
        copyNv12Planes(frame.get(), picture.nv12);
        picture.nv12.clear();
        if (!picture.image.isNull() && !convertBox(s, picture.image, picture.box, frame.get(), message))
            return false;
    } else if (!picture.planes.isEmpty()) {
        copyPlanes(frame.get(), picture.planes);
        picture.planes.clear();
    } else if (!scaleIntoFrame(s, std::move(picture.image), frame.get(), message)) {
        return false;
    }
    picture.image = QImage();
    picture.frame = std::move(frame);
    return true;
}

// One converted picture into the encoder, then the sound up to the end of that frame.
bool encodeFrame(ExportState &s, Picture picture, long long index, QString *message)
{
    AVFrame *frame = picture.frame.get();
    if (!frame)
        return fail(message, "Could not convert a video frame");
    frame->pts = index;
    if (!encodeAndWritePackets(s.format, s.video, s.videoStream, frame, s.packet, message))
        return false;
    s.videoFed = true;

    const long long target = std::min(s.audioFramesTotal, (long long)s.sampleRate * (index + 1) / s.fps);
    if (target > s.audioFramesMixed) {
        const int count = int(target - s.audioFramesMixed);
        const size_t offset = s.pending.size();
        s.pending.resize(offset + size_t(count) * 2, 0.0f);
        s.mixer.mixTimeline(TimeUs(s.audioFramesMixed * 1000000 / s.sampleRate), count, s.sampleRate,
                            s.pending.data() + offset);
        s.audioFramesMixed = target;
    }
    return encodeAudioChunk(s, false, message);
}

// Whether FFmpeg takes pictures of this size (it refuses those whose rows, padded, pass its limit).
bool ffmpegTakesPicture(QSize size)
{
    // Refusals are expected here: logged as debug, not as the error of a failing call.
    return size.width() > 0 && size.height() > 0
        && av_image_check_size2(unsigned(size.width()), unsigned(size.height()), INT64_MAX, AV_PIX_FMT_NONE,
                                AV_LOG_DEBUG - AV_LOG_ERROR, nullptr)
        >= 0;
}

// The largest even size of the proportions of size that FFmpeg takes.
QSize largestPictureLike(QSize size)
{
    const auto like = [&](int height) {
        return QSize(int(std::max(2LL, std::llround(double(height) * size.width() / size.height()) & ~1LL)), height);
    };
    int low = 2; // taken
    int high = size.height() & ~1; // refused
    while (high - low > 2) {
        const int middle = (low + (high - low) / 2) & ~1;
        if (ffmpegTakesPicture(like(middle)))
            low = middle;
        else
            high = middle;
    }
    return like(low);
}

// What was kept for reuse at the export's sizes, which nothing asks for once it is over: the GL
// runtime's framebuffers and textures, stills, text pictures, and the readers' video decoders with
// their decoded frames (opened again at the next request). Then what the heap holds free goes back
// to the system.
void releaseExportMemory()
{
    if (GlRuntime *glr = GlRuntime::instance())
        glr->run([glr] { glr->dropCaches(); });
    dropCachedStillImages();
    dropStyledTextCaches();
    ClipReaderRegistry::instance().releaseVideoDecoders();
#if defined(__GLIBC__)
    malloc_trim(0);
#endif
}

// Replaces the target in one step, so that it is never missing: the old file until the rename,
// the new one after it. Gives 0, or the rename's error code.
int replaceTarget(const QString &partPath, const QString &path)
{
    return std::rename(QFile::encodeName(partPath).constData(), QFile::encodeName(path).constData()) == 0
        ? 0
        : AVERROR(errno);
}

} // namespace

QString exportPictureSizeRefusal(QSize canvas, QSize output)
{
    const auto refusal = [](const QString &what, QSize size) {
        const QSize largest = largestPictureLike(size);
        return QStringLiteral("%1 of %2\u00d7%3 is too large to export: the largest of its proportions the encoder "
                              "takes is %4\u00d7%5")
            .arg(what)
            .arg(size.width())
            .arg(size.height())
            .arg(largest.width())
            .arg(largest.height());
    };
    if (!ffmpegTakesPicture(canvas))
        return refusal(QStringLiteral("The canvas"), canvas);
    if (!ffmpegTakesPicture(output))
        return refusal(QStringLiteral("An output"), output);
    return {};
}

void applyRateControl(AVCodecContext *encoder, const ExportVideoCodec &row, const ExportSettings &settings)
{
    const QString id = QString::fromLatin1(row.id);
    const bool quality = settings.rateControl == QLatin1String("crf") && row.rateMode == ExportRateMode::QualityOrBitrate;
    const bool bitrate = settings.rateControl == QLatin1String("bitrate") && row.rateMode != ExportRateMode::Lossless;
    if (quality) {
        encoder->bit_rate = 0;
        if (id.startsWith(QLatin1String("av1"))) {
            av_opt_set_int(encoder->priv_data, "crf", settings.crf, 0);
        } else if (id.startsWith(QLatin1String("vp8")) || id.startsWith(QLatin1String("vp9"))) {
            av_opt_set_int(encoder->priv_data, "crf", settings.crf, 0);
            av_opt_set_int(encoder, "b", 0, AV_OPT_SEARCH_CHILDREN);
        } else {
            av_opt_set(encoder->priv_data, "crf", QByteArray::number(settings.crf).constData(), 0);
        }
    } else if (bitrate || row.rateMode == ExportRateMode::BitrateOnly) {
        encoder->bit_rate = qint64(std::max(settings.videoBitrateKbps, 100)) * 1000;
    }
}

void applyEncoderPreset(AVCodecContext *encoder, const ExportVideoCodec &row, const ExportSettings &settings)
{
    if (!row.supportsPreset || !encoder->priv_data)
        return;
    QByteArray preset = settings.videoPreset.toUtf8();
    if (preset.isEmpty() && row.defaultPreset)
        preset = row.defaultPreset;
    const QString id = QString::fromLatin1(row.id);
    if (id.startsWith(QLatin1String("vp8")) || id.startsWith(QLatin1String("vp9"))) {
        av_opt_set(encoder->priv_data, "cpu-used", preset.constData(), 0);
        av_opt_set(encoder->priv_data, "deadline", "good", 0);
    } else {
        av_opt_set(encoder->priv_data, "preset", preset.constData(), 0);
    }
}

bool encodeAndWritePackets(AVFormatContext *format, AVCodecContext *encoder, AVStream *stream, AVFrame *frame,
                           AVPacket *packet, QString *error)
{
    if (avcodec_send_frame(encoder, frame) < 0)
        return fail(error, "Encoder rejected a frame");
    for (;;) {
        const int received = avcodec_receive_packet(encoder, packet);
        if (received == AVERROR(EAGAIN) || received == AVERROR_EOF)
            return true;
        if (received < 0)
            return fail(error, "Failed to read an encoded packet");
        // x264 leaves picture durations unset, and MP4 ends a track where its last packet ends: without
        // one the last picture would be cut off.
        if (packet->duration == 0 && encoder->codec_type == AVMEDIA_TYPE_VIDEO && encoder->framerate.num > 0)
            packet->duration = av_rescale_q(1, av_inv_q(encoder->framerate), encoder->time_base);
        av_packet_rescale_ts(packet, encoder->time_base, stream->time_base);
        packet->stream_index = stream->index;
        const int written = av_interleaved_write_frame(format, packet);
        av_packet_unref(packet);
        if (written < 0 || outputError(format))
            return failWriting(error, "Failed to write a packet", format);
    }
}

void convertAudioSamples(AVFrame *frame, int sampleFormat, const float *interleaved, int frameCount)
{
    const auto s16 = [](float v) { return int16_t(std::clamp(v, -1.0f, 1.0f) * 32767.0f); };
    switch (sampleFormat) {
    case AV_SAMPLE_FMT_FLT:
        std::copy(interleaved, interleaved + qsizetype(frameCount) * 2, reinterpret_cast<float *>(frame->data[0]));
        break;
    case AV_SAMPLE_FMT_S16P: {
        auto *left = reinterpret_cast<int16_t *>(frame->data[0]);
        auto *right = reinterpret_cast<int16_t *>(frame->data[1]);
        for (int i = 0; i < frameCount; ++i) {
            left[i] = s16(interleaved[2 * i]);
            right[i] = s16(interleaved[2 * i + 1]);
        }
        break;
    }
    case AV_SAMPLE_FMT_S16: {
        auto *out = reinterpret_cast<int16_t *>(frame->data[0]);
        for (int i = 0; i < frameCount * 2; ++i)
            out[i] = s16(interleaved[i]);
        break;
    }
    case AV_SAMPLE_FMT_FLTP:
    default: {
        auto *left = reinterpret_cast<float *>(frame->data[0]);
        auto *right = reinterpret_cast<float *>(frame->data[1]);
        for (int i = 0; i < frameCount; ++i) {
            left[i] = interleaved[2 * i];
            right[i] = interleaved[2 * i + 1];
        }
        break;
    }
    }
}

bool exportProjectVideo(const Project &project, const ExportSettings &settings, const QString &path, QString *error,
                        const std::function<bool(double)> &progress)
{
    if (project.width < 1 || project.height < 1)
        return fail(error, "Invalid project resolution");
    const ExportVideoCodec *videoRow = findVideoCodecOption(settings.videoCodecId);
    const ExportAudioCodec *audioRow = findAudioCodecOption(settings.audioCodecId);
    if (!videoRow || !audioRow)
        return fail(error, "Unknown codec selection");
    const AVCodec *videoCodec = exportVideoEncoder(*videoRow);
    const AVCodec *audioCodec = exportAudioEncoder(*audioRow);
    if (!videoCodec || !audioCodec)
        return fail(error, "Selected encoder is not available");
    const TimeUs duration = projectDurationUs(project);
    if (duration <= 0)
        return fail(error, "Timeline is empty");
    const int targetHeight = settings.targetHeight >= 1 ? settings.targetHeight : project.height;
    const int outHeight = std::max(2, targetHeight & ~1);
    const int outWidth =
        int(std::max(2LL, std::llround(double(targetHeight) * project.width / project.height) & ~1LL));
    // The canvas is composited whole and scaled to the output: a picture FFmpeg refuses would fail
    // the first frame, after the largest allocations of the run.
    const QString sizeRefusal = exportPictureSizeRefusal(QSize(project.width, project.height), QSize(outWidth, outHeight));
    if (!sizeRefusal.isEmpty()) {
        if (error)
            *error = sizeRefusal;
        return false;
    }
    // Without OpenGL no picture can be drawn, and every frame would be encoded black.
    if (!GpuCompositor::isAvailable())
        return fail(error, "Could not render the video: OpenGL is not available");

    // On the heap, so that it can go (with the mixer's sound and the encoders) before the memory is
    // given back at the end.
    auto state = std::make_unique<ExportState>();
    ExportState &s = *state;
    s.fps = std::max(1, project.fps);
    s.sampleRate = project.sampleRate >= 1 ? project.sampleRate : 48000;
    s.projectSize = QSize(project.width, project.height);
    s.frameCount = std::max(1LL, std::llround(double(s.fps) * double(duration) / 1e6));
    s.audioFramesTotal = std::max(0LL, std::llround(double(s.sampleRate) * double(duration) / 1e6));
    s.mixer.setProject(std::make_shared<const Project>(project));
    // Offline: the clips' sounds are worked out ahead of the pictures, on every core.
    s.mixer.setMixThreads(int(std::max(1u, std::thread::hardware_concurrency())));

    const QString partPath = path + QStringLiteral(".part");
    const QByteArray pathBytes = QFile::encodeName(path);
    const QByteArray partBytes = QFile::encodeName(partPath);
    QString message;
    bool cancelled = false;
    bool success = false;

    [&] {
        if (QFile::exists(partPath))
            QFile::remove(partPath);
        if (avformat_alloc_output_context2(&s.format, nullptr, nullptr, pathBytes.constData()) < 0 || !s.format)
            return fail(&message, "Could not determine output format");
        s.videoStream = avformat_new_stream(s.format, nullptr);
        s.audioStream = avformat_new_stream(s.format, nullptr);
        if (!s.videoStream || !s.audioStream)
            return fail(&message, "Could not create output streams");
        s.video = avcodec_alloc_context3(videoCodec);
        s.audio = avcodec_alloc_context3(audioCodec);
        if (!s.video || !s.audio)
            return fail(&message, "Could not allocate encoders");
        const bool globalHeader = s.format->oformat->flags & AVFMT_GLOBALHEADER;

        s.video->width = outWidth;
        s.video->height = outHeight;
        s.video->pix_fmt = av_get_pix_fmt(videoRow->pixelFormat);
        const OutputColour colour = outputColourFor(videoCodec->id, outWidth, outHeight);
        s.video->colorspace = colour.matrix;
        s.video->color_primaries = colour.primaries;
        s.video->color_trc = colour.transfer;
        s.video->color_range = AVCOL_RANGE_MPEG;
        s.video->time_base = AVRational{1, s.fps};
        s.video->framerate = AVRational{s.fps, 1};
        s.video->gop_size = 2 * s.fps;
        s.video->max_b_frames = 2;
        if (globalHeader)
            s.video->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
        applyRateControl(s.video, *videoRow, settings);
        applyEncoderPreset(s.video, *videoRow, settings);
        // DNxHR opens at any size only with a DNxHR profile.
        if (QLatin1String(videoCodec->name) == QLatin1String("dnxhd"))
            av_opt_set(s.video->priv_data, "profile",
                       s.video->pix_fmt == AV_PIX_FMT_YUV422P10LE ? "dnxhr_hqx" : "dnxhr_hq", 0);

        s.audio->sample_fmt = chooseSampleFormat(audioCodec);
        s.audio->sample_rate = s.sampleRate;
        av_channel_layout_default(&s.audio->ch_layout, 2);
        if (!audioRow->lossless)
            s.audio->bit_rate = qint64(std::max(settings.audioBitrateKbps, 32)) * 1000;
        s.audio->time_base = AVRational{1, s.sampleRate};
        if (globalHeader)
            s.audio->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;

        if (avcodec_open2(s.video, videoCodec, nullptr) < 0)
            return fail(&message, "Could not open the video encoder");
        s.videoOpened = true;
        if (avcodec_open2(s.audio, audioCodec, nullptr) < 0)
            return fail(&message, "Could not open the audio encoder");
        s.audioOpened = true;
        avcodec_parameters_from_context(s.videoStream->codecpar, s.video);
        avcodec_parameters_from_context(s.audioStream->codecpar, s.audio);
        s.videoStream->time_base = s.video->time_base;
        s.audioStream->time_base = s.audio->time_base;

        if (!(s.format->oformat->flags & AVFMT_NOFILE)) {
            const int opened = avio_open(&s.format->pb, partBytes.constData(), AVIO_FLAG_WRITE);
            if (opened < 0)
                return failOnFile(&message, "Could not open the output file", path, opened);
        }
        if (avformat_write_header(s.format, nullptr) < 0)
            return failWriting(&message, "Could not write the file header", s.format);
        s.headerWritten = true;

        s.scaler = makeScaler(s.projectSize, outWidth, outHeight, s.video->pix_fmt);
        s.scalerSource = av_frame_alloc();
        if (!s.scaler || !s.scalerSource)
            return fail(&message, "Could not create the scaler");
        s.swsColorspace = colour.swsColorspace;
        if (!setOutputColour(s.scaler, s.swsColorspace))
            return fail(&message, "Could not create the scaler");
        s.packet = av_packet_alloc();
        s.videoFrame = av_frame_alloc();
        s.audioFrame = av_frame_alloc();
        if (!s.packet || !s.videoFrame || !s.audioFrame)
            return fail(&message, "Out of memory");
        s.videoFrame->format = s.video->pix_fmt;
        s.videoFrame->width = outWidth;
        s.videoFrame->height = outHeight;
        s.videoFrame->colorspace = colour.matrix;
        s.videoFrame->color_primaries = colour.primaries;
        s.videoFrame->color_trc = colour.transfer;
        s.videoFrame->color_range = AVCOL_RANGE_MPEG;
        if (av_frame_get_buffer(s.videoFrame, kFrameAlignment) < 0)
            return fail(&message, "Could not allocate the video frame");
        // Padded at the end as the codecs' own frames are, for SIMD reads past the last row.
        const int frameBytes = av_image_get_buffer_size(s.video->pix_fmt, outWidth, outHeight, kFrameAlignment);
        s.framePool = frameBytes > 0
            ? av_buffer_pool_init(size_t(frameBytes) + AV_INPUT_BUFFER_PADDING_SIZE, av_buffer_alloc)
            : nullptr;
        if (!s.framePool)
            return fail(&message, "Out of memory");
        s.audioFrameSize = s.audio->frame_size > 0 ? s.audio->frame_size : 1024;
        s.audioFrame->format = s.audio->sample_fmt;
        s.audioFrame->sample_rate = s.sampleRate;
        av_channel_layout_copy(&s.audioFrame->ch_layout, &s.audio->ch_layout);
        s.audioFrame->nb_samples = s.audioFrameSize;
        if (av_frame_get_buffer(s.audioFrame, 0) < 0)
            return fail(&message, "Could not allocate the audio frame");

        // Three stages on threads of their own: this one composites, the next converts the
        // pictures into the encoder's format, the last encodes (and muxes). Each works on a later
        // frame than the one after it.
        FrameQueue queue;
        FrameQueue converted;
        QString convertMessage;
        bool convertFailed = false;
        std::thread converter([&] {
            Picture picture;
            while (queue.pop(&picture)) {
                if (!convertPicture(s, picture, &convertMessage)) {
                    convertFailed = true;
                    queue.stop();
                    converted.stop();
                    return;
                }
                if (!converted.push(std::move(picture))) {
                    queue.stop();
                    return;
                }
            }
            if (queue.stopped())
                converted.stop();
            else
                converted.finish();
        });
        QString encodeMessage;
        bool encodeFailed = false;
        std::thread encoder([&] {
            Picture picture;
            for (long long i = 0; converted.pop(&picture); ++i) {
                if (!encodeFrame(s, std::move(picture), i, &encodeMessage)) {
                    encodeFailed = true;
                    converted.stop();
                    queue.stop();
                    return;
                }
            }
        });

        bool producing = true;
        bool renderFailed = false;
        // 8-bit 4:2:0 at the project's own size is converted on the GPU and read back at 1.5 bytes a
        // pixel; other formats and sizes go through the scaler. Lossless codecs keep the scaler's
        // conversion, so that their files hold exactly the same values whatever the GL driver. On a
        // software rasterizer the scaler on the encoding thread is cheaper than the conversion pass
        // on the GL thread; TOVEL_EXPORT_GPU_YUV=1 or 0 forces the choice (for tests and measuring).
        const QByteArray forced = qgetenv("TOVEL_EXPORT_GPU_YUV");
        const bool gpuPreferred = forced.isEmpty() ? GpuYuvReadback::runsOnHardware() : forced == "1";
        std::unique_ptr<GpuYuvReadback> gpuYuv;
        if (gpuPreferred && s.video->pix_fmt == AV_PIX_FMT_YUV420P && outWidth == project.width
            && outHeight == project.height && videoRow->rateMode != ExportRateMode::Lossless
            && GpuYuvReadback::supports(s.projectSize))
            gpuYuv = std::make_unique<GpuYuvReadback>(
                s.projectSize, colour.matrix == AVCOL_SPC_BT709 ? Nv12ColorMatrix::Bt709 : Nv12ColorMatrix::Bt601);

        // A frame that shows one decoded picture untouched over the whole canvas, already in the
        // output's 4:2:0 with its matrix and range, goes to the encoder as it was decoded: drawing it
        // would only turn it into RGB and back, costing most of the frame on a software rasterizer
        // and a little of its colour. Where layers lie over a small part of it (a title), only
        // that box is drawn.
        const bool takesPlanes = s.video->pix_fmt == AV_PIX_FMT_YUV420P && outWidth == project.width
            && outHeight == project.height;
        const Nv12ColorMatrix outputMatrix = colour.matrix == AVCOL_SPC_BT709 ? Nv12ColorMatrix::Bt709
                                                                             : Nv12ColorMatrix::Bt601;
        const qint64 canvasArea = qint64(project.width) * project.height;
        const auto decodedPlanes = [&](const GpuScene &scene, QRect *drawn) -> const GpuLayer * {
            const GpuLayer *layer =
                takesPlanes && scene.canvasSize == s.projectSize ? untouchedPlanes(scene, drawn) : nullptr;
            const bool small = drawn->isEmpty() || qint64(drawn->width()) * drawn->height() * 2 <= canvasArea;
            return layer && small && layer->nv12Range == Nv12ColorRange::Limited
                    && layer->nv12Matrix == outputMatrix
                ? layer
                : nullptr;
        };

        FrameCompositor compositor;
        compositor.project = &project;
        FrameCompositor::RenderOptions options;
        // The readers decode the coming frames while this one is composited.
        options.readAheadUs = 4 * 1000000LL / s.fps;
        // Several frames in flight: the driver draws them while the next scenes are built and
        // submitted. A software rasterizer finishes every frame in flight before it lets any
        // framebuffer be read, so the frames are read back in batches, the whole batch after one
        // wait, rather than one at a time, each read waiting for the frames drawn after it. The
        // ring is one deeper than the batch so that it never hands a frame over by itself.
        GpuReadbackRing ring(kFramesInFlight + 1);
        // What each frame in the ring goes with: for a box, the planes it is drawn over.
        std::deque<Picture> submitted;
        const auto pushImage = [&](QImage image) {
            if (image.isNull()) {
                renderFailed = true;
                return false;
            }
            Picture picture = std::move(submitted.front());
            submitted.pop_front();
            picture.image = std::move(image);
            return producing = queue.push(std::move(picture));
        };
        const auto drainRing = [&] {
            while (ring.inFlight() > 0)
                if (!pushImage(ring.takeOldest()))
                    return false;
            return true;
        };
        // The frame whose read-back the GPU conversion still holds, if any.
        const auto finishGpuYuv = [&] {
            if (!gpuYuv)
                return true;
            Picture pending;
            pending.planes = gpuYuv->finish();
            return pending.planes.isEmpty() || (producing = queue.push(std::move(pending)));
        };
        for (long long i = 0; i < s.frameCount && producing; ++i) {
            if (progress && !progress(double(i) / double(s.frameCount))) {
                cancelled = true;
                break;
            }
            const TimeUs t = std::llround(double(i) * 1000000.0 / s.fps);
            GpuScene scene;
            int w = 0, h = 0;
            double scale = 1.0;
            if (!compositor.buildScene(t, options, &scene, &w, &h, &scale)) {
                renderFailed = true;
                break;
            }
            QRect drawn;
            if (const GpuLayer *layer = decodedPlanes(scene, &drawn)) {
                Picture decoded;
                decoded.nv12 = layer->nv12;
                decoded.box = drawn;
                if (!drawn.isEmpty()) {
                    if (!finishGpuYuv())
                        break;
                    if (!ring.submit(sceneWithin(scene, drawn), nullptr)) {
                        renderFailed = true;
                        break;
                    }
                    submitted.push_back(std::move(decoded));
                    if (ring.inFlight() >= kFramesInFlight && !drainRing())
                        break;
                    continue;
                }
                // The frames still on their way come first.
                if (!drainRing() || !finishGpuYuv())
                    break;
                producing = queue.push(std::move(decoded));
                continue;
            }
            if (gpuYuv && scene.canvasSize == s.projectSize) {
                // The frames still on their way come first.
                if (!drainRing())
                    break;
                // The frame's read-back is collected with the next one's submission.
                Picture previous;
                if (!gpuYuv->submit(scene, &previous.planes)) {
                    renderFailed = true;
                    break;
                }
                if (!previous.planes.isEmpty())
                    producing = queue.push(std::move(previous));
                continue;
            }
            if (!finishGpuYuv())
                break;
            if (!ring.submit(scene, nullptr)) {
                renderFailed = true;
                break;
            }
            submitted.emplace_back();
            if (ring.inFlight() >= kFramesInFlight && !drainRing())
                break;
        }
        if (producing && !cancelled && !renderFailed && drainRing())
            finishGpuYuv();
        if (cancelled || renderFailed)
            queue.stop();
        else
            queue.finish();
        converter.join();
        encoder.join();
        if (renderFailed)
            return fail(&message, "Could not render a video frame");
        if (convertFailed) {
            message = convertMessage;
            return false;
        }
        if (encodeFailed) {
            message = encodeMessage;
            return false;
        }
        if (cancelled)
            return false;

        if (!encodeAudioChunk(s, true, &message))
            return false;
        if (!encodeAndWritePackets(s.format, s.video, s.videoStream, nullptr, s.packet, &message))
            return false;
        s.videoDrained = true;
        if (!encodeAndWritePackets(s.format, s.audio, s.audioStream, nullptr, s.packet, &message))
            return false;
        s.audioDrained = true;
        s.trailerWritten = true;
        if (av_write_trailer(s.format) < 0 || outputError(s.format))
            return failWriting(&message, "Could not finalize the file", s.format);
        success = true;
        return true;
    }();

    releaseEncoders(s);
    if (s.format) {
        if (s.headerWritten && !s.trailerWritten && s.format->pb)
            av_write_trailer(s.format);
        if (!(s.format->oformat->flags & AVFMT_NOFILE))
            avio_closep(&s.format->pb);
        avformat_free_context(s.format);
        s.format = nullptr;
    }
    state.reset();
    releaseExportMemory();

    if (!success) {
        if (QFile::exists(partPath))
            QFile::remove(partPath);
        if (error) {
            if (cancelled)
                *error = QStringLiteral("Export cancelled");
            else
                *error = message.isEmpty() ? QStringLiteral("Export failed") : message;
        }
        return false;
    }
    if (const int renamed = replaceTarget(partPath, path)) {
        // The finished export stays, under the name the message gives.
        failOnFile(error, "Could not finalize the output file", path, renamed);
        if (error)
            *error += QStringLiteral("; the export is kept at %1").arg(QDir::toNativeSeparators(partPath));
        return false;
    }
    return true;
}

} // namespace tovel
