#include "media/clipdecoder.h"

#include "media/avfilterlibrary.h"
#include "media/mediaprobe.h"
#include "media/mediatesthooks.h"
#include "media/mediatimeorigin.h"
#include "media/seeklanding.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/channel_layout.h>
#include <libavutil/hwcontext.h>
#include <libavutil/opt.h>
#include <libavutil/pixdesc.h>
#include <libswresample/swresample.h>
#include <libswscale/swscale.h>
}

#include <QImageReader>
#include <QThread>
#include <QTransform>

#include <algorithm>
#include <cmath>
#include <limits>

#ifdef TOVEL_MEDIA_TEST_HOOKS
#define MEDIA_TEST_HOOK(statement) statement
#else
#define MEDIA_TEST_HOOK(statement)
#endif

using tovel::TimeUs;

namespace {

constexpr TimeUs kForwardWindowUs = 2'000'000;  // decode on instead of seeking up to this far ahead
constexpr TimeUs kAudioBackWindowUs = 50'000;   // audio requests this far behind still continue
constexpr TimeUs kAudioPrerollUs = 100'000;     // sound decoded and dropped before a seek's time, at least
constexpr int kAudioPrerollFrames = 3;          // codec frames decoded and dropped before it, at least
constexpr double kAudioHoleUs = 3'000;          // timestamps further than this from the samples counted
constexpr TimeUs kUnknownToleranceUs = 20'000;
constexpr int kScaleRowAlign = 64;               // bytes: the widest block swscale's vector code writes
constexpr int kImageCacheSize = 16;
constexpr int kNv12CacheMinimum = 16;
constexpr TimeUs kNv12MaxExtraFrames = 300;
constexpr qint64 kNv12BudgetBytes = 134'217'728; // 128 MiB
constexpr qint64 kHardwarePixels = 8'294'400;    // 3840 × 2160
constexpr double kHardwareKilobitsPerFrame = 250.0;

TimeUs toUs(int64_t ts, AVRational timeBase)
{
    return av_rescale_q(ts, timeBase, AV_TIME_BASE_Q);
}

int64_t fromUs(TimeUs us, AVRational timeBase)
{
    return av_rescale_q(us, AV_TIME_BASE_Q, timeBase);
}

// A decoded frame's time in the stream's time base: the decoder's best guess, which also covers the
// frames that carry no presentation time (in AVI with B-frames, the I and P frames).
int64_t frameTimestamp(const AVFrame *frame)
{
    return frame->best_effort_timestamp != AV_NOPTS_VALUE ? frame->best_effort_timestamp : frame->pts;
}

bool isHardwareFormat(int format)
{
    const AVPixFmtDescriptor *descriptor = av_pix_fmt_desc_get(AVPixelFormat(format));
    return descriptor && (descriptor->flags & AV_PIX_FMT_FLAG_HWACCEL);
}

bool isYuvFormat(int format)
{
    const AVPixFmtDescriptor *descriptor = av_pix_fmt_desc_get(AVPixelFormat(format));
    return descriptor && !(descriptor->flags & AV_PIX_FMT_FLAG_RGB) && descriptor->nb_components >= 3;
}

bool isFullRangeFormat(int format)
{
    switch (format) {
    case AV_PIX_FMT_YUVJ420P:
    case AV_PIX_FMT_YUVJ422P:
    case AV_PIX_FMT_YUVJ444P:
    case AV_PIX_FMT_YUVJ440P:
    case AV_PIX_FMT_YUVJ411P:
        return true;
    default:
        return false;
    }
}

int swsColorspace(Nv12ColorMatrix matrix)
{
    switch (matrix) {
    case Nv12ColorMatrix::Bt601: return SWS_CS_ITU601;
    case Nv12ColorMatrix::Bt709: return SWS_CS_ITU709;
    case Nv12ColorMatrix::Bt2020: return SWS_CS_BT2020;
    }
    return SWS_CS_ITU709;
}

// Half the cores, at most four: for each software decoder and its converters.
int softwareDecoderThreads()
{
    return std::max(1, std::min(QThread::idealThreadCount() / 2, 4));
}

// Matroska and WebM keep times in whole milliseconds, but Opus frames end on a grid of 2.5 ms (120
// samples at 48 kHz) that starts with the stream's first packet, its pre-skip before time zero. A
// decoded frame's time (us, in the stream's own timestamps) is put back on that grid by its end,
// which a frame cut short by the pre-skip shares, so that the sound after a seek lies to the sample
// where reading on from the start puts it. Other streams' times are returned as they are.
TimeUs opusFrameUs(const AVStream *stream, const AVFrame *frame, TimeUs us)
{
    const AVCodecParameters *par = stream->codecpar;
    constexpr int kRate = 48000;
    constexpr qint64 kGrid = 120;
    if (par->codec_id != AV_CODEC_ID_OPUS || frame->sample_rate != kRate ||
        qint64(stream->time_base.num) * kRate <= stream->time_base.den)
        return us;
    qint64 anchor = stream->start_time != AV_NOPTS_VALUE ? av_rescale_q(stream->start_time, stream->time_base, {1, kRate})
                                                         : 0;
    // The first packet lies exactly the pre-skip before zero, which its rounded time only approaches.
    if (par->extradata_size >= 12 && memcmp(par->extradata, "OpusHead", 8) == 0) {
        const qint64 preSkip = par->extradata[10] | (par->extradata[11] << 8);
        if (std::abs(anchor + preSkip) * 1000 < kRate)
            anchor = -preSkip;
    }
    const qint64 end = av_rescale(us, kRate, 1'000'000) + frame->nb_samples;
    const qint64 steps = (end - anchor + (end >= anchor ? kGrid / 2 : -kGrid / 2)) / kGrid;
    return av_rescale(anchor + steps * kGrid - frame->nb_samples, 1'000'000, kRate);
}

// The demuxers of single pictures: "image2" for files named as pictures, "jpeg_pipe", "png_pipe" and
// the like for pictures found by their content.
bool isStillImageFormat(const AVInputFormat *input)
{
    if (!input || !input->name)
        return false;
    const QByteArray name(input->name);
    return name == "image2" || name.endsWith("_pipe");
}

// What a still image's orientation tag asks for, as a mirror left to right (first) and a clockwise
// turn: all eight orientations, as image readers show them.
int stillImageRotation(const QString &path, bool &mirror)
{
    switch (QImageReader(path).transformation()) {
    case QImageIOHandler::TransformationMirror: mirror = true; return 0;
    case QImageIOHandler::TransformationFlip: mirror = true; return 180;
    case QImageIOHandler::TransformationRotate180: return 180;
    case QImageIOHandler::TransformationRotate90: return 90;
    case QImageIOHandler::TransformationMirrorAndRotate90: mirror = true; return 90;
    case QImageIOHandler::TransformationFlipAndRotate90: mirror = true; return 270;
    case QImageIOHandler::TransformationRotate270: return 270;
    default: return 0;
    }
}

// Rounded frames at `rate` in `us` microseconds (us >= 0).
qint64 framesIn(TimeUs us, int rate)
{
    return (us * rate + 500'000) / 1'000'000;
}

// The entry whose span holds t; of overlapping ones (made by decodes of different positions) the one
// nearest the front.
template <typename Entry>
qsizetype entryHolding(const QList<Entry> &cache, TimeUs t)
{
    for (qsizetype i = 0; i < cache.size(); ++i) {
        if (ClipDecoder::spanHolds(cache[i].ptsUs, cache[i].endUs, t))
            return i;
    }
    return -1;
}

template <typename Entry>
qsizetype entryAt(const QList<Entry> &cache, TimeUs ptsUs)
{
    for (qsizetype i = 0; i < cache.size(); ++i) {
        if (cache[i].ptsUs == ptsUs)
            return i;
    }
    return -1;
}

} // namespace

ClipDecoder::~ClipDecoder()
{
    close();
}

// --- Opening and closing -------------------------------------------------------------------

bool ClipDecoder::open(const QString &newPath)
{
    if (newPath.isEmpty())
        return false;
    if (newPath == path && format)
        return true;
    close();
    path = newPath;
    const QByteArray utf8 = newPath.toUtf8();
    if (avformat_open_input(&format, utf8.constData(), nullptr, nullptr) < 0) {
        format = nullptr;
        return false;
    }
    if (avformat_find_stream_info(format, nullptr) < 0) {
        avformat_close_input(&format);
        return false;
    }
    for (unsigned i = 0; i < format->nb_streams; ++i) {
        const AVMediaType type = format->streams[i]->codecpar->codec_type;
        if (type == AVMEDIA_TYPE_VIDEO && videoStream < 0)
            videoStream = int(i);
        else if (type == AVMEDIA_TYPE_AUDIO && audioStream < 0)
            audioStream = int(i);
    }
    frameDurationUs = 0;
    displayRotation = 0;
    displayMirror = false;
    if (videoStream >= 0) {
        const AVRational rate = format->streams[videoStream]->avg_frame_rate;
        if (rate.num > 0 && rate.den > 0)
            frameDurationUs = std::llround(double(rate.den) * 1'000'000.0 / double(rate.num));
        int rotation = displayRotationDegrees(format->streams[videoStream]);
        // FFmpeg does not read a photo's orientation tag: a still image is turned as it says.
        if (isStillImageFormat(format->iformat))
            rotation = stillImageRotation(newPath, displayMirror);
        if (rotation == 90 || rotation == 180 || rotation == 270)
            displayRotation = rotation;
    }
    stillImage = isStillImageFormat(format->iformat);
    demuxerAtStart = true;
    startUs = mediaTimeOriginUs(format);
    // The demuxer drops the packets of every stream until its decoder opens.
    for (unsigned i = 0; i < format->nb_streams; ++i)
        format->streams[i]->discard = AVDISCARD_ALL;
    return videoStream >= 0 || audioStream >= 0;
}

void ClipDecoder::close()
{
    swr_free(&resampler);
    av_channel_layout_uninit(&m_resamplerKey.layout);
    m_resamplerKey = ResamplerKey();
    releaseVideoDecoder();
    av_packet_free(&m_packet);
    av_frame_free(&m_frame);
    forgetHole();
    avcodec_free_context(&audioCodec);
    if (format)
        avformat_close_input(&format);
    videoStream = -1;
    audioStream = -1;
    hardwareRuledOut = false;
    scaleGraphFailed = false;
    audioPositionValid = false;
    nextAudioUs = 0;
    pendingAudio.clear();
    m_overlapFrames = 0;
    path.clear();
    startUs = 0;
    audioAnchorUs = 0;
    audioAnchorFrames = 0;
    audioAwaitingFirstFrame = false;
    frameDurationUs = 0;
    displayRotation = 0;
    displayMirror = false;
    stillImage = false;
    demuxerAtStart = false;
}

// --- Video -------------------------------------------------------------------------------------

namespace {

// A decoder context for the stream with its parameters and time base, not opened yet; null on failure.
AVCodecContext *decoderContextFor(const AVStream *stream, const AVCodec *codec)
{
    AVCodecContext *context = avcodec_alloc_context3(codec);
    if (!context)
        return nullptr;
    if (avcodec_parameters_to_context(context, stream->codecpar) < 0) {
        avcodec_free_context(&context);
        return nullptr;
    }
    context->pkt_timebase = stream->time_base;
    return context;
}

} // namespace

bool ClipDecoder::openSoftwareVideoDecoder()
{
    if (!format || videoStream < 0)
        return false;
    const AVStream *stream = format->streams[videoStream];
    const AVCodec *codec = avcodec_find_decoder(stream->codecpar->codec_id);
    if (!codec)
        return false;
    AVCodecContext *context = decoderContextFor(stream, codec);
    if (!context)
        return false;
    context->thread_count = softwareDecoderThreads();
    context->thread_type = FF_THREAD_FRAME | FF_THREAD_SLICE;
    if (avcodec_open2(context, codec, nullptr) < 0) {
        avcodec_free_context(&context);
        return false;
    }
    avcodec_free_context(&videoCodec);
    videoCodec = context;
    format->streams[videoStream]->discard = AVDISCARD_DEFAULT;
    hardware = false;
    hwPixelFormat = -1;
    return true;
}

bool ClipDecoder::ensureVideoDecoder()
{
    if (videoCodec)
        return true;
    if (tryOpenHardwareVideoDecoder())
        return true;
    return openSoftwareVideoDecoder();
}

QSize ClipDecoder::fitOutputSize(int srcWidth, int srcHeight, int maxWidth, int maxHeight)
{
    if (srcWidth < 1 || srcHeight < 1)
        return QSize(std::max(maxWidth, 1), std::max(maxHeight, 1));
    if (maxWidth >= 1 && maxHeight >= 1) {
        const double s = std::min(double(maxWidth) / srcWidth, double(maxHeight) / srcHeight);
        if (s < 1.0) {
            const double rounded = std::min(1.0, std::ceil(s * 8.0) * 0.125);
            const int width = std::max(2, int(std::lround(rounded * srcWidth)) & ~1);
            const int height = std::max(2, int(std::lround(rounded * srcHeight)) & ~1);
            return QSize(width, height);
        }
    }
    return QSize(srcWidth, srcHeight);
}

QSize ClipDecoder::outputSize(int maxWidth, int maxHeight) const
{
    int srcWidth = 0;
    int srcHeight = 0;
    if (format && videoStream >= 0) {
        srcWidth = format->streams[videoStream]->codecpar->width;
        srcHeight = format->streams[videoStream]->codecpar->height;
    }
    // Pictures come out as displayed: the limits apply to the turned size.
    if (quarterTurned())
        std::swap(srcWidth, srcHeight);
    return fitOutputSize(srcWidth, srcHeight, maxWidth, maxHeight);
}

bool ClipDecoder::quarterTurned() const
{
    return displayRotation == 90 || displayRotation == 270;
}

QSize ClipDecoder::storedSize(int width, int height) const
{
    return quarterTurned() ? QSize(height, width) : QSize(width, height);
}

void ClipDecoder::setOutputSize(QSize size)
{
    if (size.width() == outputWidth && size.height() == outputHeight)
        return;
    outputWidth = size.width();
    outputHeight = size.height();
    imageCache.clear();
    nv12Cache.clear();
}

TimeUs ClipDecoder::frameTolerance() const
{
    return frameDurationUs > 0 ? std::max<TimeUs>(1, frameDurationUs / 2) : kUnknownToleranceUs;
}

bool ClipDecoder::seekVideo(TimeUs us)
{
    SeekLanding landing;
    landing.begin(us, demuxerAtStart, stillImage);
    return moveVideo(landing);
}

bool ClipDecoder::moveVideo(const SeekLanding &landing)
{
    if (!format || videoStream < 0 || !ensureVideoDecoder())
        return false;
    switch (landing.move()) {
    case SeekLanding::Move::Stay:
        break;
    case SeekLanding::Move::Seek: {
        const AVStream *stream = format->streams[videoStream];
        if (av_seek_frame(format, videoStream, fromUs(landing.target() + startUs, stream->time_base),
                          AVSEEK_FLAG_BACKWARD) < 0 &&
            !rewindDemuxer())
            return false;
        demuxerAtStart = false;
        break;
    }
    case SeekLanding::Move::Rewind:
        if (!rewindDemuxer())
            return false;
        break;
    }
    avcodec_flush_buffers(videoCodec);
    releaseHeldFrames();
    videoPositionValid = true;
    MEDIA_TEST_HOOK(mediatesthooks::countVideoSeek());
    return true;
}

bool ClipDecoder::rewindDemuxer()
{
    if (!format)
        return false;
    // A seek of the image demuxer for files makes its next read the end of the file: it is opened
    // anew. Every other demuxer goes back to its first packet (a seek to time zero can land on
    // MPEG-TS's second, found by decode time).
    if (!(format->iformat->flags & AVFMT_NOFILE) &&
        avformat_seek_file(format, -1, std::numeric_limits<int64_t>::min(), std::numeric_limits<int64_t>::min(),
                           std::numeric_limits<int64_t>::min(), 0) >= 0) {
        demuxerAtStart = true;
        return true;
    }
    return reopenDemuxer();
}

bool ClipDecoder::reopenDemuxer()
{
    const unsigned streams = format ? format->nb_streams : 0;
    if (format)
        avformat_close_input(&format);
    const QByteArray utf8 = path.toUtf8();
    if (avformat_open_input(&format, utf8.constData(), nullptr, nullptr) < 0) {
        format = nullptr;
        return false;
    }
    if (avformat_find_stream_info(format, nullptr) < 0 || format->nb_streams != streams) {
        avformat_close_input(&format);
        return false;
    }
    for (unsigned i = 0; i < format->nb_streams; ++i) {
        const bool decoded = (int(i) == videoStream && videoCodec) || (int(i) == audioStream && audioCodec);
        format->streams[i]->discard = decoded ? AVDISCARD_DEFAULT : AVDISCARD_ALL;
    }
    demuxerAtStart = true;
    return true;
}

bool ClipDecoder::decodeVideo(TimeUs sourceUs, QImage &out, int maxWidth, int maxHeight, bool *hardwareFailed)
{
    return decodeFrameAt(sourceUs, Target::Image, &out, nullptr, maxWidth, maxHeight, hardwareFailed);
}

bool ClipDecoder::decodeVideoNv12(TimeUs sourceUs, Nv12Frame &out, int maxWidth, int maxHeight,
                                  bool *hardwareFailed)
{
    return decodeFrameAt(sourceUs, Target::Nv12, nullptr, &out, maxWidth, maxHeight, hardwareFailed);
}

// Turns a decoded frame into the picture asked for at the output size and remembers it in its
// cache; a hardware frame that cannot be converted marks a hardware failure.
bool ClipDecoder::convertFrame(AVFrame *best, TimeUs bestPts, TimeUs bestEnd, Target target, QImage *image,
                               Nv12Frame *nv12, bool *hwFailed)
{
    const bool hwFrame = isHardwareFormat(best->format);
    if (target == Target::Image) {
        QImage picture;
        if (hwFrame && best->format == hwPixelFormat)
            hardwareFrameToImage(best, picture, outputWidth, outputHeight);
        else if (hwFrame)
            picture = toImage(downloadHardwareFrame(best), outputWidth, outputHeight);
        else
            picture = toImage(best, outputWidth, outputHeight);
        if (picture.isNull() && hardware && hwFrame)
            *hwFailed = true;
        if (picture.isNull())
            return false;
        *image = picture;
        rememberImage(bestPts, bestEnd, picture);
        return true;
    }
    Nv12Frame converted;
    if (hwFrame) {
        const QSize stored = storedSize(outputWidth, outputHeight);
        if (AVFrame *memory = transferHardwareFrame(best, stored.width(), stored.height()))
            converted = toNv12Frame(memory, outputWidth, outputHeight);
    } else {
        converted = toNv12Frame(best, outputWidth, outputHeight);
    }
    if (!converted.isValid() && hardware && hwFrame)
        *hwFailed = true;
    if (!converted.isValid())
        return false;
    *nv12 = converted;
    rememberNv12(bestPts, bestEnd, converted);
    return true;
}

void ClipDecoder::releaseHeldFrames()
{
    for (HeldFrame &held : m_held)
        av_frame_free(&held.frame);
    m_held.clear();
    m_heldToEnd = false;
}

TimeUs ClipDecoder::heldEndUs(size_t i) const
{
    if (i + 1 < m_held.size())
        return m_held[i + 1].ptsUs;
    if (m_heldToEnd)
        return kOpenEndUs;
    return m_held[i].ptsUs + std::max<TimeUs>(1, frameDurationUs); // not known yet
}

int ClipDecoder::heldFrameAt(TimeUs t) const
{
    for (size_t i = 0; i < m_held.size(); ++i) {
        if ((i + 1 < m_held.size() || m_heldToEnd) && spanHolds(m_held[i].ptsUs, heldEndUs(i), t))
            return int(i);
    }
    return -1;
}

bool ClipDecoder::decodeFrameAt(TimeUs t, Target target, QImage *image, Nv12Frame *nv12, int maxWidth,
                                int maxHeight, bool *hardwareFailed)
{
    if (hardwareFailed)
        *hardwareFailed = false;
    if (!format || videoStream < 0 || !ensureVideoDecoder())
        return false;
    setOutputSize(outputSize(maxWidth, maxHeight));

    if (target == Target::Image) {
        if (findCachedImage(t, *image))
            return true;
    } else if (findCachedNv12(t, *nv12)) {
        return true;
    }

    // A frame is shown from its time up to the next frame's, so it is known to be the one for t only
    // once the next one has been decoded: the decoder keeps both (and the last frames of the file,
    // which come out only when it is flushed at the end), and a request for either needs no decoding.
    const int held = heldFrameAt(t);
    if (held >= 0) {
        bool hwFailed = false;
        const bool made = convertFrame(m_held[size_t(held)].frame, m_held[size_t(held)].ptsUs, heldEndUs(size_t(held)),
                                       target, image, nv12, &hwFailed);
        if (hwFailed && hardwareFailed)
            *hardwareFailed = true;
        if (made || hwFailed)
            return made;
    }

    // Decoding on gives the frames after the last one decoded: continue when t lies in its span or
    // later (up to the forward window), otherwise seek.
    const bool continues = videoPositionValid && !m_held.empty() && !m_heldToEnd &&
                           t + kFrameStartSlackUs >= m_held.back().ptsUs &&
                           t - m_held.back().ptsUs <= kForwardWindowUs;
    if (!ensureScratch())
        return false;
    // Where decoding starts when it does not continue, and whether each landing serves.
    SeekLanding landing;
    if (continues) {
        for (size_t i = 0; i + 1 < m_held.size(); ++i)
            av_frame_free(&m_held[i].frame);
        m_held.erase(m_held.begin(), m_held.end() - 1);
    } else {
        landing.begin(t, demuxerAtStart, stillImage);
        if (!moveVideo(landing))
            return false;
    }
    AVPacket *packet = m_packet;
    AVFrame *frame = m_frame;

    const AVRational timeBase = format->streams[videoStream]->time_base;
    bool done = false;
    bool hwFailed = false;
    bool reachedEnd = false;
    bool lostPacket = false;
    bool lostFrame = false;
    // m_held.front() is the frame for t so far: the last one at or before it (or, for a time before
    // the stream's first frame, that frame); one held after it ends its span.
    bool haveAnswer = continues;
    // The first clean frame after every move of this call is checked (see SeekLanding).
    bool checkLanding = !continues;
    bool overshot = false;
    // Where a seek lands on a packet not flagged as a key frame (HEVC in MPEG-TS flags only its first),
    // the decoder's output lacks references until a frame it reports as a key frame: that is dropped.
    bool firstPacket = !continues;
    bool awaitingKeyFrame = false;
    // A frame without any time (the last one an AVI with B-frames flushes) follows the one before it
    // by a frame; the first after a seek counts as 0 (and its landing as late, see drain).
    bool havePrevious = continues;
    TimeUs previousUs = lastDecodedUs;
    const auto timeOf = [&](const AVFrame *decoded) {
        const int64_t stamp = frameTimestamp(decoded);
        const TimeUs us = stamp != AV_NOPTS_VALUE ? toUs(stamp, timeBase) - startUs
                          : havePrevious          ? previousUs + frameDurationUs
                                                  : 0;
        havePrevious = true;
        previousUs = us;
        return us;
    };
    // Keeps the frame in `frame`: as the one for t, or as the one after it (which completes the
    // answer, unless the end of the file is being flushed and every frame is kept).
    const auto keep = [&](TimeUs ptsUs, bool flushing) {
        AVFrame *kept = av_frame_clone(frame);
        av_frame_unref(frame);
        if (!kept) {
            lostFrame = true;
            done = true;
            return;
        }
        lastDecodedUs = ptsUs;
        if (!haveAnswer || ptsUs <= t + kFrameStartSlackUs) {
            releaseHeldFrames();
            haveAnswer = true;
        } else if (!flushing) {
            done = true;
        }
        m_held.push_back(HeldFrame{ptsUs, kept});
    };
    const auto cleanOutput = [&] {
        if (!awaitingKeyFrame)
            return true;
        if (!frame->key_frame)
            return false;
        awaitingKeyFrame = false;
        return true;
    };

    const auto drain = [&] {
        while (!done) {
            const int received = avcodec_receive_frame(videoCodec, frame);
            if (received == AVERROR(EAGAIN) || received == AVERROR_EOF)
                return;
            bool failed = received < 0;
            MEDIA_TEST_HOOK(if (!failed && hardware && mediatesthooks::hardwareFrameFails()) failed = true);
            if (failed) {
                av_frame_unref(frame);
                if (hardware) {
                    hwFailed = true;
                    done = true;
                }
                return;
            }
            if (!cleanOutput()) {
                av_frame_unref(frame);
                continue;
            }
            const bool timed = havePrevious || frameTimestamp(frame) != AV_NOPTS_VALUE;
            const TimeUs ptsUs = timeOf(frame);
            if (checkLanding) {
                checkLanding = false;
                if (!landing.land(ptsUs, timed)) {
                    av_frame_unref(frame);
                    overshot = true;
                    done = true;
                    return;
                }
            }
            keep(ptsUs, false);
        }
    };

    for (;;) {
        while (!done && !hwFailed) {
            demuxerAtStart = false;
            if (av_read_frame(format, packet) < 0) {
                avcodec_send_packet(videoCodec, nullptr);
                drain();
                if (!hwFailed && !overshot && !lostFrame) {
                    while (!lostFrame && avcodec_receive_frame(videoCodec, frame) >= 0) {
                        if (!cleanOutput()) {
                            av_frame_unref(frame);
                            continue;
                        }
                        keep(timeOf(frame), true);
                    }
                    m_heldToEnd = haveAnswer && !lostFrame;
                }
                avcodec_flush_buffers(videoCodec);
                reachedEnd = true;
                // A landing past the last key frame, or on packets that lead to no key frame,
                // decodes nothing before the end.
                if (checkLanding && !haveAnswer && landing.retryAfterEmptyLanding())
                    overshot = true;
                break;
            }
            if (packet->stream_index != videoStream) {
                MEDIA_TEST_HOOK(mediatesthooks::countUnusedPacket());
                av_packet_unref(packet);
                continue;
            }
            if (firstPacket) {
                firstPacket = false;
                awaitingKeyFrame = !(packet->flags & AV_PKT_FLAG_KEY);
            }
            int sent = avcodec_send_packet(videoCodec, packet);
            if (sent == AVERROR(EAGAIN)) {
                // The decoder still holds pictures: take them, then hand the packet over again.
                drain();
                sent = done ? AVERROR(EAGAIN) : avcodec_send_packet(videoCodec, packet);
                if (sent == AVERROR(EAGAIN))
                    lostPacket = true; // the next request must not continue from a gap
            }
            av_packet_unref(packet);
            if (sent < 0 && sent != AVERROR(EAGAIN)) {
                if (hardware) {
                    hwFailed = true;
                    done = true;
                }
                continue;
            }
            drain();
        }
        if (!overshot || hwFailed)
            break;
        // Landed after the frame wanted: move further back and decode forward again.
        haveAnswer = false;
        done = false;
        reachedEnd = false;
        lostPacket = false;
        overshot = false;
        havePrevious = false;
        if (!moveVideo(landing))
            break;
        checkLanding = true;
        firstPacket = true;
        awaitingKeyFrame = false;
    }

    bool made = false;
    if (haveAnswer && !m_held.empty() && !hwFailed && !lostFrame)
        made = convertFrame(m_held.front().frame, m_held.front().ptsUs, heldEndUs(0), target, image, nv12, &hwFailed);

    av_packet_unref(packet);
    av_frame_unref(frame);

    if (hwFailed) {
        if (hardwareFailed)
            *hardwareFailed = true;
        videoPositionValid = false;
        return false;
    }
    if (made) {
        videoPositionValid = !reachedEnd && !lostPacket;
        return true;
    }
    videoPositionValid = false;
    releaseHeldFrames();
    return false;
}

Nv12ColorRange ClipDecoder::colorRangeOf(const AVFrame *frame) const
{
    if (!isYuvFormat(frame->format))
        return Nv12ColorRange::Limited; // RGB sources are converted to video levels
    if (frame->color_range == AVCOL_RANGE_JPEG || isFullRangeFormat(frame->format))
        return Nv12ColorRange::Full;
    return Nv12ColorRange::Limited;
}

Nv12ColorMatrix ClipDecoder::colorMatrixOf(const AVFrame *frame) const
{
    if (isYuvFormat(frame->format)) {
        switch (frame->colorspace) {
        case AVCOL_SPC_BT709:
        case AVCOL_SPC_SMPTE240M:
            return Nv12ColorMatrix::Bt709;
        case AVCOL_SPC_BT470BG:
        case AVCOL_SPC_SMPTE170M:
        case AVCOL_SPC_FCC:
            return Nv12ColorMatrix::Bt601;
        case AVCOL_SPC_BT2020_NCL:
        case AVCOL_SPC_BT2020_CL:
            return Nv12ColorMatrix::Bt2020;
        default:
            break;
        }
    }
    int width = frame->width;
    int height = frame->height;
    if (format && videoStream >= 0 && format->streams[videoStream]->codecpar->width > 0) {
        width = format->streams[videoStream]->codecpar->width;
        height = format->streams[videoStream]->codecpar->height;
    }
    return (width >= 1280 || height >= 720) ? Nv12ColorMatrix::Bt709 : Nv12ColorMatrix::Bt601;
}

// Gets the converter for frame -> width × height in `target` and gives it the source's matrix and
// range, so that RGB comes out right and NV12 keeps the source's levels (which Nv12Frame states).
// It converts in slices on as many threads as the decoder uses.
bool ClipDecoder::prepareScaler(SwsContext *&scaler, ScalerKey &key, const AVFrame *frame, int width, int height,
                                AVPixelFormat target)
{
    const ScalerKey wanted{frame->width, frame->height, frame->format, width, height};
    if (!scaler || !(key == wanted)) {
        sws_freeContext(scaler);
        key = ScalerKey();
        scaler = sws_alloc_context();
        if (!scaler)
            return false;
        av_opt_set_int(scaler, "srcw", frame->width, 0);
        av_opt_set_int(scaler, "srch", frame->height, 0);
        av_opt_set_int(scaler, "src_format", frame->format, 0);
        av_opt_set_int(scaler, "dstw", width, 0);
        av_opt_set_int(scaler, "dsth", height, 0);
        av_opt_set_int(scaler, "dst_format", target, 0);
        av_opt_set_int(scaler, "sws_flags", SWS_BILINEAR, 0);
        // A picture shrunk to NV12 on several threads differs from run to run in a few samples along
        // the threads' slice borders: it is made on one, so that every read of a frame is the same.
        const bool shrunkNv12 = target == AV_PIX_FMT_NV12 && (width != frame->width || height != frame->height);
        av_opt_set_int(scaler, "threads", shrunkNv12 ? 1 : softwareDecoderThreads(), 0);
        if (sws_init_context(scaler, nullptr, nullptr) < 0) {
            sws_freeContext(scaler);
            scaler = nullptr;
            return false;
        }
        key = wanted;
    }
    int *invTable = nullptr;
    int *table = nullptr;
    int srcRange = 0;
    int dstRange = 0;
    int brightness = 0;
    int contrast = 0;
    int saturation = 0;
    if (sws_getColorspaceDetails(scaler, &invTable, &srcRange, &table, &dstRange, &brightness, &contrast,
                                 &saturation) < 0)
        return true;
    const int *coefficients = sws_getCoefficients(swsColorspace(colorMatrixOf(frame)));
    const int range = colorRangeOf(frame) == Nv12ColorRange::Full ? 1 : 0;
    if (target == AV_PIX_FMT_NV12) {
        // One matrix on both sides: the picture is only scaled, never re-matrixed.
        sws_setColorspaceDetails(scaler, coefficients, range, coefficients, range, brightness, contrast,
                                 saturation);
    } else {
        sws_setColorspaceDetails(scaler, coefficients, range, table, dstRange, brightness, contrast, saturation);
    }
    return true;
}

namespace {

// Converts into memory the caller owns (a picture's or a frame's bytes), in slices on the
// converter's threads when the source is reference-counted.
bool convertInto(SwsContext *scaler, const AVFrame *source, AVPixelFormat format, int width, int height,
                 uint8_t *base, qsizetype bytes, uint8_t *const planes[4], const int strides[4])
{
    if (!source->buf[0])
        return sws_scale(scaler, source->data, source->linesize, 0, source->height, planes, strides) > 0;
    AVFrame *target = av_frame_alloc();
    if (!target)
        return false;
    target->format = format;
    target->width = width;
    target->height = height;
    for (int i = 0; i < 4; ++i) {
        target->data[i] = planes[i];
        target->linesize[i] = strides[i];
    }
    // A reference that owns nothing: the memory stays the caller's.
    target->buf[0] = av_buffer_create(base, size_t(bytes), [](void *, uint8_t *) {}, nullptr, 0);
    const bool ok = target->buf[0] && sws_scale_frame(scaler, target, source) >= 0;
    av_frame_free(&target);
    return ok;
}

} // namespace

QImage ClipDecoder::toImage(const AVFrame *frame, int width, int height)
{
    if (!frame || width < 1 || height < 1 || isHardwareFormat(frame->format) || frame->width < 1 ||
        frame->height < 1)
        return {};
    const QSize stored = storedSize(width, height);
    if (!prepareScaler(imageScaler, m_imageKey, frame, stored.width(), stored.height(), AV_PIX_FMT_RGBA))
        return {};
    // swscale's vector code writes whole blocks of pixels, past the end of a row that is not a
    // multiple of them. A picture's rows are packed: only whole-block rows are scaled straight into
    // its memory (the copy that outlives the frame); any other size, and a turned video, is scaled
    // into a padded work frame and copied (or turned) from there.
    if (displayRotation == 0 && !displayMirror && (qsizetype(stored.width()) * 4) % kScaleRowAlign == 0) {
        QImage picture(stored, QImage::Format_RGBA8888);
        if (picture.isNull())
            return {};
        uint8_t *const planes[4] = {picture.bits(), nullptr, nullptr, nullptr};
        const int strides[4] = {int(picture.bytesPerLine()), 0, 0, 0};
        if (!convertInto(imageScaler, frame, AV_PIX_FMT_RGBA, stored.width(), stored.height(), picture.bits(),
                         picture.sizeInBytes(), planes, strides))
            return {};
        return picture;
    }
    if (!m_rgbaWork || m_rgbaWork->width != stored.width() || m_rgbaWork->height != stored.height()) {
        av_frame_free(&m_rgbaWork);
        m_rgbaWork = av_frame_alloc();
        if (!m_rgbaWork)
            return {};
        m_rgbaWork->format = AV_PIX_FMT_RGBA;
        m_rgbaWork->width = stored.width();
        m_rgbaWork->height = stored.height();
        if (av_frame_get_buffer(m_rgbaWork, kScaleRowAlign) < 0) {
            av_frame_free(&m_rgbaWork);
            return {};
        }
    }
    if (!convertInto(imageScaler, frame, AV_PIX_FMT_RGBA, stored.width(), stored.height(), m_rgbaWork->buf[0]->data,
                     qsizetype(m_rgbaWork->buf[0]->size), m_rgbaWork->data, m_rgbaWork->linesize))
        return {};
    const QImage work(m_rgbaWork->data[0], stored.width(), stored.height(), m_rgbaWork->linesize[0],
                      QImage::Format_RGBA8888);
    if (displayMirror)
        return displayRotation != 0 ? work.mirrored(true, false).transformed(QTransform().rotate(displayRotation))
                                    : work.mirrored(true, false);
    if (displayRotation != 0)
        return work.transformed(QTransform().rotate(displayRotation));
    QImage picture(stored, QImage::Format_RGBA8888);
    if (picture.isNull())
        return {};
    const size_t rowBytes = size_t(stored.width()) * 4;
    for (int y = 0; y < stored.height(); ++y)
        memcpy(picture.scanLine(y), work.constScanLine(y), rowBytes);
    return picture;
}

Nv12Frame ClipDecoder::toNv12Frame(const AVFrame *frame, int width, int height)
{
    if (!frame || width < 1 || height < 1 || isHardwareFormat(frame->format) || frame->width < 1 ||
        frame->height < 1)
        return {};
    // Made in the stored orientation, then turned to the displayed one.
    const QSize stored = storedSize(width & ~1, height & ~1);
    const int w2 = stored.width();
    const int h2 = stored.height();
    if (w2 < 2 || h2 < 2)
        return {};
    Nv12Frame out;
    out.width = w2;
    out.height = h2;
    out.colorRange = colorRangeOf(frame);
    out.colorMatrix = colorMatrixOf(frame);
    if (frame->format == AV_PIX_FMT_NV12 && frame->width == w2 && frame->height == h2) {
        out.data = copyNv12Planes(frame, w2, h2);
        return turnedNv12Frame(displayMirror ? mirroredNv12Frame(out) : out, displayRotation);
    }
    if (!prepareScaler(nv12Scaler, m_nv12Key, frame, w2, h2, AV_PIX_FMT_NV12))
        return {};
    // A frame to be turned is converted into kept work memory, which the turn copies.
    const qsizetype bytes = (qsizetype(h2) + h2 / 2) * w2;
    const bool turned = displayRotation != 0 || displayMirror;
    if (!turned)
        out.data = QByteArray(bytes, Qt::Uninitialized);
    else
        m_storedNv12.resize(bytes);
    QByteArray &target = turned ? m_storedNv12 : out.data;
    uint8_t *base = reinterpret_cast<uint8_t *>(target.data());
    uint8_t *const planes[4] = {base, base + qsizetype(w2) * h2, nullptr, nullptr};
    const int strides[4] = {w2, w2, 0, 0};
    if (!convertInto(nv12Scaler, frame, AV_PIX_FMT_NV12, w2, h2, base, bytes, planes, strides))
        return {};
    if (!turned)
        return out;
    out.data = m_storedNv12;
    return turnedNv12Frame(displayMirror ? mirroredNv12Frame(out) : out, displayRotation);
}

QByteArray ClipDecoder::copyNv12Planes(const AVFrame *frame, int width, int height)
{
    QByteArray data((qsizetype(height) + height / 2) * width, Qt::Uninitialized);
    char *target = data.data();
    for (int y = 0; y < height; ++y, target += width)
        memcpy(target, frame->data[0] + qsizetype(y) * frame->linesize[0], size_t(width));
    for (int y = 0; y < height / 2; ++y, target += width)
        memcpy(target, frame->data[1] + qsizetype(y) * frame->linesize[1], size_t(width));
    return data;
}

void ClipDecoder::releaseVideoDecoder()
{
    releaseHeldFrames();
    releaseScaleGraph();
    sws_freeContext(imageScaler);
    imageScaler = nullptr;
    sws_freeContext(nv12Scaler);
    nv12Scaler = nullptr;
    m_imageKey = ScalerKey();
    m_nv12Key = ScalerKey();
    av_frame_free(&m_rgbaWork);
    m_storedNv12.clear();
    avcodec_free_context(&videoCodec);
    av_buffer_unref(&hwDevice);
    hardware = false;
    hwPixelFormat = -1;
    videoPositionValid = false;
    lastDecodedUs = 0;
    outputWidth = 0;
    outputHeight = 0;
    imageCache.clear();
    nv12Cache.clear();
}

// --- Audio -------------------------------------------------------------------------------------

bool ClipDecoder::ensureAudioDecoder()
{
    if (!format || audioStream < 0)
        return false;
    if (audioCodec)
        return true;
    const AVStream *stream = format->streams[audioStream];
    const AVCodec *codec = avcodec_find_decoder(stream->codecpar->codec_id);
    if (!codec)
        return false;
    AVCodecContext *context = decoderContextFor(stream, codec);
    if (!context)
        return false;
    if (avcodec_open2(context, codec, nullptr) < 0) {
        avcodec_free_context(&context);
        return false;
    }
    audioCodec = context;
    format->streams[audioStream]->discard = AVDISCARD_DEFAULT;
    return true;
}

bool ClipDecoder::ensureScratch()
{
    if (!m_packet)
        m_packet = av_packet_alloc();
    if (!m_frame)
        m_frame = av_frame_alloc();
    return m_packet && m_frame;
}

void ClipDecoder::appendResampled(int got, qint64 &skip)
{
    if (got <= 0)
        return;
    // Overlapping sound goes without moving the position: the sound after it keeps its times.
    const qint64 overlap = std::min<qint64>(m_overlapFrames, got);
    m_overlapFrames -= overlap;
    if (overlap > 0) {
        std::copy(m_resampled.data() + overlap * 2, m_resampled.data() + qsizetype(got) * 2, m_resampled.data());
        got -= int(overlap);
    }
    const qint64 dropped = std::min<qint64>(skip, got);
    skip -= dropped;
    if (dropped > 0)
        advanceAudio(dropped);
    const qsizetype old = pendingAudio.size();
    pendingAudio.resize(old + (got - dropped) * 2);
    std::copy(m_resampled.data() + dropped * 2, m_resampled.data() + qsizetype(got) * 2, pendingAudio.begin() + old);
}

// A stream may change its channel layout, rate or sample format at any frame (AAC in MPEG-TS, MP3
// files joined into one): the resampler follows each frame's own format. What the old one still
// holds comes out first, so that no sample is lost and the running position stays exact.
bool ClipDecoder::prepareResampler(const AVFrame *frame, int rate, qint64 &skip)
{
    AVChannelLayout layout{};
    if (frame->ch_layout.order == AV_CHANNEL_ORDER_UNSPEC || frame->ch_layout.nb_channels < 1)
        av_channel_layout_default(&layout, std::max(1, frame->ch_layout.nb_channels));
    else if (av_channel_layout_copy(&layout, &frame->ch_layout) < 0)
        return false;
    const int inRate = frame->sample_rate > 0 ? frame->sample_rate : audioCodec->sample_rate;
    if (resampler && m_resamplerKey.format == frame->format && m_resamplerKey.rate == inRate &&
        av_channel_layout_compare(&m_resamplerKey.layout, &layout) == 0) {
        av_channel_layout_uninit(&layout);
        return true;
    }
    flushResampler(skip);
    swr_free(&resampler);
    av_channel_layout_uninit(&m_resamplerKey.layout);
    m_resamplerKey = ResamplerKey();
    AVChannelLayout stereo{};
    av_channel_layout_default(&stereo, 2); // native order, front left and front right
    const int made = swr_alloc_set_opts2(&resampler, &stereo, AV_SAMPLE_FMT_FLT, rate, &layout,
                                         AVSampleFormat(frame->format), inRate, 0, nullptr);
    if (made < 0 || !resampler || swr_init(resampler) < 0) {
        av_channel_layout_uninit(&layout);
        swr_free(&resampler);
        return false;
    }
    m_resamplerKey.format = frame->format;
    m_resamplerKey.rate = inRate;
    m_resamplerKey.layout = layout; // owned by the key from here on
    return true;
}

void ClipDecoder::payHoleSilence(int frames, qint64 &skip)
{
    const qint64 dropped = std::min(skip, m_holeSilenceFrames);
    skip -= dropped;
    m_holeSilenceFrames -= dropped;
    if (dropped > 0)
        advanceAudio(dropped);
    const qint64 wanted = std::max<qint64>(0, qint64(frames) - pendingAudio.size() / 2);
    const qint64 made = std::min(wanted, m_holeSilenceFrames);
    m_holeSilenceFrames -= made;
    pendingAudio.resize(pendingAudio.size() + made * 2, 0.0f);
}

void ClipDecoder::forgetHole()
{
    m_holeSilenceFrames = 0;
    av_frame_free(&m_afterHole);
}

bool ClipDecoder::convertAudioFrame(const AVFrame *frame, int rate, qint64 &skip)
{
    if (!prepareResampler(frame, rate, skip))
        return false;
    m_audioCountedUs += double(frame->nb_samples) * 1e6 / double(m_resamplerKey.rate);
    const int room = swr_get_out_samples(resampler, frame->nb_samples);
    if (room > 0) {
        m_resampled.resize(size_t(room) * 2);
        uint8_t *target = reinterpret_cast<uint8_t *>(m_resampled.data());
        appendResampled(swr_convert(resampler, &target, room, const_cast<const uint8_t **>(frame->extended_data),
                                    frame->nb_samples),
                        skip);
    }
    return true;
}

void ClipDecoder::flushResampler(qint64 &skip)
{
    if (!resampler)
        return;
    const int room = swr_get_out_samples(resampler, 0);
    if (room > 0) {
        m_resampled.resize(size_t(room) * 2);
        uint8_t *target = reinterpret_cast<uint8_t *>(m_resampled.data());
        appendResampled(swr_convert(resampler, &target, room, nullptr, 0), skip);
    }
}

TimeUs ClipDecoder::audioPrerollUs() const
{
    const AVCodecParameters *par = format->streams[audioStream]->codecpar;
    TimeUs preroll = kAudioPrerollUs;
    if (par->sample_rate > 0) {
        preroll = std::max(preroll, TimeUs(kAudioPrerollFrames) * par->frame_size * 1'000'000 / par->sample_rate);
        preroll = std::max(preroll, TimeUs(par->seek_preroll) * 1'000'000 / par->sample_rate);
    }
    return preroll;
}

void ClipDecoder::advanceAudio(qint64 frames)
{
    audioAnchorFrames += frames;
    nextAudioUs = audioAnchorUs + audioAnchorFrames * 1'000'000 / resampleRate;
}

int ClipDecoder::decodeAudio(TimeUs t, int n, int rate, float *out)
{
    if (!out || n < 1 || rate < 1 || !ensureAudioDecoder())
        return 0;
    const int previousRate = resampleRate;
    resampleRate = rate;

    const bool continues = previousRate == rate && audioPositionValid && t >= nextAudioUs - kAudioBackWindowUs &&
                           t <= nextAudioUs + kForwardWindowUs;
    qint64 skip = 0;
    if (!continues) {
        // The first frames decoded after a seek lack what came before them: AAC, MP3 and AC-3 overlap
        // every frame with the one before, MP3 borrows bits from earlier frames, Opus needs its
        // pre-roll. So the seek lands that far before the time, and what is decoded up to the time is
        // dropped (below). Near the start it lands on the very first packet, whose encoder delay the
        // demuxer has the decoder drop.
        const AVStream *stream = format->streams[audioStream];
        const TimeUs from = t - audioPrerollUs();
        if (av_seek_frame(format, audioStream, fromUs(from + startUs, stream->time_base), AVSEEK_FLAG_BACKWARD) < 0) {
            // Some demuxers (MP3, AC-3) refuse a time before the stream's first: then its first.
            const int64_t first = stream->start_time != AV_NOPTS_VALUE ? stream->start_time : 0;
            if (from > 0 || av_seek_frame(format, audioStream, first, AVSEEK_FLAG_BACKWARD) < 0)
                return 0;
        }
        demuxerAtStart = false;
        MEDIA_TEST_HOOK(mediatesthooks::countAudioSeek());
        // A decoder made anew rather than flushed: some (AC-3, AAC) keep a frame's overlap through a
        // flush, which would sound in the first frame of the file.
        avcodec_free_context(&audioCodec);
        if (!ensureAudioDecoder())
            return 0;
        swr_free(&resampler);
        pendingAudio.clear();
        m_overlapFrames = 0;
        forgetHole();
        audioPositionValid = true;
        audioAwaitingFirstFrame = true;
        audioSeekUs = t;
    } else if (audioAwaitingFirstFrame) {
        audioSeekUs = t;
    } else if (t > nextAudioUs) {
        // A start ahead of the running position: drop the samples up to it, so that the sound is
        // the one of the requested time and not up to two seconds early.
        skip = std::max<qint64>(0, framesIn(t - audioAnchorUs, rate) - audioAnchorFrames);
        const qint64 dropped = std::min<qint64>(skip, pendingAudio.size() / 2);
        if (dropped > 0) {
            pendingAudio.remove(0, dropped * 2);
            advanceAudio(dropped);
            skip -= dropped;
        }
    }

    if (!ensureScratch())
        return 0;
    AVPacket *packet = m_packet;
    AVFrame *frame = m_frame;
    const AVRational timeBase = format->streams[audioStream]->time_base;
    bool endOfInput = false;
    while (pendingAudio.size() < qsizetype(n) * 2) {
        if (m_holeSilenceFrames > 0) {
            payHoleSilence(n, skip);
            continue; // the request is full, or the silence has all gone out
        }
        if (m_afterHole) {
            const bool converted = convertAudioFrame(m_afterHole, rate, skip);
            av_frame_free(&m_afterHole);
            if (!converted)
                break;
            continue;
        }
        const int received = avcodec_receive_frame(audioCodec, frame);
        if (received == AVERROR(EAGAIN)) {
            if (endOfInput)
                break;
            demuxerAtStart = false;
            if (av_read_frame(format, packet) < 0) {
                avcodec_send_packet(audioCodec, nullptr);
                endOfInput = true;
            } else {
                if (packet->stream_index == audioStream)
                    avcodec_send_packet(audioCodec, packet);
                MEDIA_TEST_HOOK(if (packet->stream_index != audioStream) mediatesthooks::countUnusedPacket());
                av_packet_unref(packet);
            }
            continue;
        }
        if (received < 0) {
            av_frame_unref(frame);
            // At the end of the stream the resampler still holds the last few milliseconds.
            if (received == AVERROR_EOF)
                flushResampler(skip);
            break;
        }
        const int64_t stamp = frameTimestamp(frame);
        const TimeUs frameUs =
            stamp == AV_NOPTS_VALUE ? 0 : opusFrameUs(format->streams[audioStream], frame, toUs(stamp, timeBase)) - startUs;
        if (!audioAwaitingFirstFrame && stamp != AV_NOPTS_VALUE) {
            // The samples count on from the first frame; a frame whose time lies past them (a hole in
            // the file's timestamps) has silence before it, one whose time lies before them (frames
            // that overlap) loses the overlap, so that reading on puts the sound where a seek does.
            // The silence of a hole goes out as requests reach it, then the frame after it.
            const double gapUs = double(frameUs) - m_audioCountedUs;
            if (gapUs > kAudioHoleUs) {
                flushResampler(skip);
                swr_free(&resampler);
                av_channel_layout_uninit(&m_resamplerKey.layout);
                m_resamplerKey = ResamplerKey();
                av_frame_free(&m_afterHole);
                m_afterHole = av_frame_clone(frame); // shares the samples, copies none
                av_frame_unref(frame);
                if (!m_afterHole)
                    break;
                const qint64 silence = std::llround(gapUs * rate / 1e6);
                m_audioCountedUs += double(silence) * 1e6 / rate;
                m_holeSilenceFrames = silence;
                continue;
            } else if (gapUs < -kAudioHoleUs && gapUs >= -double(kForwardWindowUs)) {
                const qint64 overlap = std::llround(-gapUs * rate / 1e6);
                m_overlapFrames += overlap;
                m_audioCountedUs -= double(overlap) * 1e6 / rate;
            }
        }
        if (audioAwaitingFirstFrame) {
            audioAwaitingFirstFrame = false;
            m_audioCountedUs = double(frameUs);
            if (frameUs > audioSeekUs) {
                // The sound starts after the time asked for (a stream that begins after the
                // picture): silence up to its start keeps it in its place.
                audioAnchorUs = audioSeekUs;
                audioAnchorFrames = 0;
                nextAudioUs = audioSeekUs;
                const qint64 silence = framesIn(frameUs - audioSeekUs, rate);
                if (silence >= n && silence > framesIn(kForwardWindowUs, rate)) {
                    // Far from it: this request is all silence, and the next one seeks again
                    // rather than holding seconds of it.
                    av_frame_unref(frame);
                    pendingAudio.fill(0.0f, qsizetype(n) * 2);
                    audioPositionValid = false;
                    break;
                }
                pendingAudio.resize(pendingAudio.size() + silence * 2, 0.0f);
            } else {
                audioAnchorUs = frameUs;
                audioAnchorFrames = 0;
                nextAudioUs = frameUs;
                skip = audioSeekUs > frameUs ? framesIn(audioSeekUs - frameUs, rate) : 0;
            }
        }
        const bool converted = convertAudioFrame(frame, rate, skip);
        av_frame_unref(frame);
        if (!converted)
            break;
    }
    av_packet_unref(packet);

    const int k = int(std::min<qsizetype>(n, pendingAudio.size() / 2));
    if (k > 0) {
        std::copy(pendingAudio.constBegin(), pendingAudio.constBegin() + qsizetype(k) * 2, out);
        pendingAudio.remove(0, qsizetype(k) * 2);
        advanceAudio(k);
    }
    return k;
}

// --- Hardware decoding ---------------------------------------------------------------------------

bool ClipDecoder::hardwareWorthTrying(qint64 pixels, qint64 bitRate, int fpsNum, int fpsDen)
{
    if (pixels >= kHardwarePixels || bitRate <= 0 || fpsNum <= 0 || fpsDen <= 0)
        return true;
    const double fps = double(fpsNum) / double(fpsDen);
    return double(bitRate) / fps / 1000.0 >= kHardwareKilobitsPerFrame;
}

bool ClipDecoder::tryOpenHardwareVideoDecoder()
{
    if (!format || videoStream < 0 || hardware || hardwareRuledOut)
        return hardware;
    if (qEnvironmentVariableIsSet("TOVEL_NO_VAAPI")) {
        hardwareRuledOut = true;
        return false;
    }
    const AVStream *stream = format->streams[videoStream];
    if (!qEnvironmentVariableIsSet("TOVEL_FORCE_VAAPI")) {
        const qint64 pixels = qint64(stream->codecpar->width) * qint64(stream->codecpar->height);
        const qint64 bitRate = stream->codecpar->bit_rate > 0 ? stream->codecpar->bit_rate : format->bit_rate;
        if (!hardwareWorthTrying(pixels, bitRate, stream->avg_frame_rate.num, stream->avg_frame_rate.den)) {
            hardwareRuledOut = true;
            return false;
        }
    }
    const AVCodec *codec = avcodec_find_decoder(stream->codecpar->codec_id);
    if (!codec)
        return false;
    hwPixelFormat = -1;
    for (int i = 0;; ++i) {
        const AVCodecHWConfig *config = avcodec_get_hw_config(codec, i);
        if (!config)
            break;
        if ((config->methods & AV_CODEC_HW_CONFIG_METHOD_HW_DEVICE_CTX) &&
            config->device_type == AV_HWDEVICE_TYPE_VAAPI) {
            hwPixelFormat = config->pix_fmt;
            break;
        }
    }
    if (hwPixelFormat < 0)
        return false;

    bool standIn = false;
    MEDIA_TEST_HOOK(mediatesthooks::countHardwareDeviceAttempt(); standIn = mediatesthooks::standInHardwareDecoder());
    if (!standIn && av_hwdevice_ctx_create(&hwDevice, AV_HWDEVICE_TYPE_VAAPI, nullptr, nullptr, 0) < 0) {
        hwPixelFormat = -1;
        av_buffer_unref(&hwDevice);
        hardwareRuledOut = true;
        return false;
    }
    AVCodecContext *context = decoderContextFor(stream, codec);
    if (!context) {
        av_buffer_unref(&hwDevice);
        hwPixelFormat = -1;
        return false;
    }
    if (!standIn) {
        context->hw_device_ctx = av_buffer_ref(hwDevice);
        context->opaque = &hwPixelFormat;
        context->get_format = &ClipDecoder::selectHardwareFormat;
        // Two surfaces stay held between requests (the frame given and the one after it).
        context->extra_hw_frames = 2;
    }
    if (avcodec_open2(context, codec, nullptr) < 0) {
        avcodec_free_context(&context);
        av_buffer_unref(&hwDevice);
        hwPixelFormat = -1;
        hardwareRuledOut = true;
        return false;
    }
    avcodec_free_context(&videoCodec);
    videoCodec = context;
    format->streams[videoStream]->discard = AVDISCARD_DEFAULT;
    hardware = true;
    return true;
}

AVPixelFormat ClipDecoder::selectHardwareFormat(AVCodecContext *context, const AVPixelFormat *offered)
{
    const int wanted = (context && context->opaque) ? *static_cast<const int *>(context->opaque) : -1;
    if (!offered || offered[0] == AV_PIX_FMT_NONE)
        return AV_PIX_FMT_NONE;
    for (const AVPixelFormat *p = offered; *p != AV_PIX_FMT_NONE; ++p) {
        if (*p == wanted)
            return *p;
    }
    for (const AVPixelFormat *p = offered; *p != AV_PIX_FMT_NONE; ++p) {
        if (!isHardwareFormat(*p))
            return *p;
    }
    return offered[0];
}

bool ClipDecoder::ensureScaleGraph(const AVFrame *frame, int width, int height)
{
    if (scaleGraphFailed || !frame || !frame->hw_frames_ctx)
        return false;
    if (scaleGraph && scaleWidth == width && scaleHeight == height && scaleFramesRef &&
        scaleFramesRef->data == frame->hw_frames_ctx->data)
        return true;
    releaseScaleGraph();

    const AvFilterLibrary *av = AvFilterLibrary::get();
    if (!av) {
        scaleGraphFailed = true;
        return false;
    }
    bool ok = false;
    scaleGraph = av->avfilter_graph_alloc();
    scaledFrame = av_frame_alloc();
    transferFrame = av_frame_alloc();
    const AVFilter *buffer = av->avfilter_get_by_name("buffer");
    const AVFilter *sink = av->avfilter_get_by_name("buffersink");
    const AVFilter *scale = av->avfilter_get_by_name("scale_vaapi");
    if (scaleGraph && scaledFrame && transferFrame && buffer && sink && scale) {
        scaleSource = av->avfilter_graph_alloc_filter(scaleGraph, buffer, "in");
        AVBufferSrcParameters *parameters = av->av_buffersrc_parameters_alloc();
        AVFilterContext *vpp = nullptr;
        if (scaleSource && parameters) {
            parameters->format = frame->format;
            parameters->width = frame->width;
            parameters->height = frame->height;
            parameters->time_base = format->streams[videoStream]->time_base;
            parameters->hw_frames_ctx = frame->hw_frames_ctx;
            const QByteArray arguments = QStringLiteral("w=%1:h=%2").arg(width).arg(height).toLatin1();
            ok = av->av_buffersrc_parameters_set(scaleSource, parameters) >= 0 &&
                 av->avfilter_init_str(scaleSource, nullptr) >= 0 &&
                 av->avfilter_graph_create_filter(&vpp, scale, "vpp", arguments.constData(), nullptr, scaleGraph) >= 0 &&
                 av->avfilter_graph_create_filter(&scaleSink, sink, "out", nullptr, nullptr, scaleGraph) >= 0 &&
                 av->avfilter_link(scaleSource, 0, vpp, 0) >= 0 && av->avfilter_link(vpp, 0, scaleSink, 0) >= 0 &&
                 av->avfilter_graph_config(scaleGraph, nullptr) >= 0;
        }
        av_free(parameters);
    }
    if (ok) {
        scaleFramesRef = av_buffer_ref(frame->hw_frames_ctx);
        ok = scaleFramesRef != nullptr;
    }
    if (!ok) {
        releaseScaleGraph();
        scaleGraphFailed = true;
        return false;
    }
    scaleWidth = width;
    scaleHeight = height;
    return true;
}

AVFrame *ClipDecoder::downloadHardwareFrame(const AVFrame *frame)
{
    if (!frame)
        return nullptr;
    if (!transferFrame && !(transferFrame = av_frame_alloc()))
        return nullptr;
    av_frame_unref(transferFrame);
    if (av_hwframe_transfer_data(transferFrame, frame, 0) < 0) {
        av_frame_unref(transferFrame);
        return nullptr;
    }
    return transferFrame;
}

AVFrame *ClipDecoder::transferHardwareFrame(const AVFrame *frame, int width, int height)
{
    if (ensureScaleGraph(frame, width, height)) {
        // A scale graph was made, so the library is open.
        const AvFilterLibrary *av = AvFilterLibrary::get();
        av_frame_unref(scaledFrame);
        av_frame_unref(transferFrame);
        const bool ok =
            av->av_buffersrc_add_frame_flags(scaleSource, const_cast<AVFrame *>(frame), AV_BUFFERSRC_FLAG_KEEP_REF) >= 0 &&
            av->av_buffersink_get_frame(scaleSink, scaledFrame) >= 0 &&
            av_hwframe_transfer_data(transferFrame, scaledFrame, 0) >= 0;
        av_frame_unref(scaledFrame);
        if (ok)
            return transferFrame;
        scaleGraphFailed = true;
        releaseScaleGraph();
    }
    return downloadHardwareFrame(frame);
}

bool ClipDecoder::hardwareFrameToImage(const AVFrame *frame, QImage &out, int width, int height)
{
    const QSize stored = storedSize(width, height);
    const QImage picture = toImage(transferHardwareFrame(frame, stored.width(), stored.height()), width, height);
    if (picture.isNull())
        return false;
    out = picture;
    return true;
}

void ClipDecoder::releaseScaleGraph()
{
    if (scaleGraph)
        AvFilterLibrary::get()->avfilter_graph_free(&scaleGraph);
    scaleSource = nullptr;
    scaleSink = nullptr;
    av_buffer_unref(&scaleFramesRef);
    av_frame_free(&scaledFrame);
    av_frame_free(&transferFrame);
    scaleWidth = 0;
    scaleHeight = 0;
}

bool ClipDecoder::decodeVideoWithFallback(TimeUs sourceUs, QImage &out, int maxWidth, int maxHeight)
{
    if (!prefetching)
        lastImageRequestUs = sourceUs;
    bool failed = false;
    if (decodeVideo(sourceUs, out, maxWidth, maxHeight, &failed))
        return true;
    if (!failed || !fallBackToSoftware())
        return false;
    return decodeVideo(sourceUs, out, maxWidth, maxHeight);
}

bool ClipDecoder::decodeVideoNv12WithFallback(TimeUs sourceUs, Nv12Frame &out, int maxWidth, int maxHeight)
{
    if (!prefetching)
        lastRequestedUs = sourceUs;
    bool failed = false;
    if (decodeVideoNv12(sourceUs, out, maxWidth, maxHeight, &failed))
        return true;
    if (!failed || !fallBackToSoftware())
        return false;
    return decodeVideoNv12(sourceUs, out, maxWidth, maxHeight);
}

bool ClipDecoder::fallBackToSoftware()
{
    if (hardware || hwDevice) {
        releaseVideoDecoder();
        hardwareRuledOut = true;
    }
    return openSoftwareVideoDecoder();
}

// --- Picture caches and read-ahead ----------------------------------------------------------------

// Unlike a pure lookup, a hit moves the entry to the front: the cache holds only sixteen pictures
// and the read-ahead fills it, so a picture asked for again and again (a paused preview, a still
// filmstrip tile) would otherwise be pushed out and decoded anew.
bool ClipDecoder::findCachedImage(TimeUs t, QImage &out)
{
    const qsizetype i = entryHolding(imageCache, t);
    if (i < 0)
        return false;
    out = imageCache[i].image;
    imageCache.move(i, 0);
    return true;
}

void ClipDecoder::rememberImage(TimeUs ptsUs, TimeUs endUs, const QImage &image)
{
    if (image.isNull())
        return;
    const qsizetype existing = entryAt(imageCache, ptsUs);
    if (existing >= 0) {
        if (existing > 0)
            imageCache.move(existing, 0);
        return;
    }
    imageCache.prepend(CachedImage{ptsUs, endUs, image});
    while (imageCache.size() > kImageCacheSize)
        imageCache.removeLast();
}

bool ClipDecoder::findCachedNv12(TimeUs t, Nv12Frame &out) const
{
    const qsizetype i = entryHolding(nv12Cache, t);
    if (i < 0 || !nv12Cache[i].frame.isValid())
        return false;
    out = nv12Cache[i].frame;
    return true;
}

void ClipDecoder::rememberNv12(TimeUs ptsUs, TimeUs endUs, const Nv12Frame &frame)
{
    const qsizetype existing = entryAt(nv12Cache, ptsUs);
    if (existing >= 0) {
        if (existing > 0)
            nv12Cache.move(existing, 0);
        return;
    }
    nv12Cache.prepend(CachedNv12Frame{ptsUs, endUs, frame});
    trimNv12Cache();
}

int ClipDecoder::nv12CacheCapacity() const
{
    if (readAheadUs < 1 || frameDurationUs < 1)
        return kNv12CacheMinimum;
    const int capacity = kNv12CacheMinimum + int(std::clamp<TimeUs>(readAheadUs / frameDurationUs, 0, kNv12MaxExtraFrames));
    if (!nv12Cache.isEmpty()) {
        const qint64 bytes = nv12Cache.first().frame.data.size();
        if (bytes > 0)
            return std::min<qint64>(capacity, std::max<qint64>(kNv12CacheMinimum, kNv12BudgetBytes / bytes));
    }
    return capacity;
}

void ClipDecoder::trimNv12Cache()
{
    const int capacity = nv12CacheCapacity();
    while (nv12Cache.size() > capacity) {
        // Behind the last request first, the farthest behind first; then the farthest ahead. The
        // frame shown at the request itself goes last.
        qsizetype victim = 0;
        qint64 highest = std::numeric_limits<qint64>::min();
        for (qsizetype i = 0; i < nv12Cache.size(); ++i) {
            const CachedNv12Frame &entry = nv12Cache[i];
            const qint64 d = lastRequestedUs - entry.ptsUs;
            const qint64 score = spanHolds(entry.ptsUs, entry.endUs, lastRequestedUs) ? -1
                                 : d > 0                                              ? d + 2'147'483'647LL
                                                                                      : -d;
            if (score > highest) {
                highest = score;
                victim = i;
            }
        }
        nv12Cache.removeAt(victim);
    }
}

void ClipDecoder::prefetchNextImage(int maxWidth, int maxHeight)
{
    // Only the frame after the one asked for: requests for one time again and again must not decode
    // on and on until the picture asked for falls out of the cache.
    const int shown = heldFrameAt(lastImageRequestUs);
    if (shown < 0 || size_t(shown) + 1 >= m_held.size())
        return;
    QImage scratch;
    prefetching = true;
    decodeVideoWithFallback(m_held[size_t(shown) + 1].ptsUs, scratch, maxWidth, maxHeight);
    prefetching = false;
}

bool ClipDecoder::prefetchNv12(int maxWidth, int maxHeight, TimeUs readAhead)
{
    readAheadUs = std::max<TimeUs>(0, readAhead);
    trimNv12Cache();
    if (!videoPositionValid || frameDurationUs < 1)
        return false;
    // No further than the cache holds with the frame at the request: a window larger than the cache
    // would push out the very frames it read ahead (and the one shown) and decode them again.
    const TimeUs window = std::min<TimeUs>(readAheadUs, TimeUs(nv12CacheCapacity() - 1) * frameDurationUs);
    // From the frame asked for on, frame by frame by their own spans, to the first one not cached;
    // with no read-ahead, the one after the frame asked for.
    TimeUs t = lastRequestedUs;
    for (qsizetype i = entryHolding(nv12Cache, t); i >= 0; i = entryHolding(nv12Cache, t)) {
        if (nv12Cache[i].endUs == kOpenEndUs)
            return false; // the last frame of the file
        t = nv12Cache[i].endUs;
        if (t - lastRequestedUs >= window)
            break;
    }
    if (window > 0 && t - lastRequestedUs >= window)
        return false;
    Nv12Frame scratch;
    prefetching = true;
    const bool decoded = decodeVideoNv12WithFallback(t, scratch, maxWidth, maxHeight);
    prefetching = false;
    if (!decoded)
        return false;
    return window >= 1 && videoPositionValid && nv12Cache.size() < nv12CacheCapacity() &&
           lastDecodedUs - lastRequestedUs < window;
}
