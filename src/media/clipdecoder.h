#pragma once

#include "media/nv12frame.h"
#include "model/timeus.h"

#include <QImage>
#include <QList>
#include <QSize>
#include <QString>

#include <limits>
#include <vector>

extern "C" {
#include <libavutil/channel_layout.h>
#include <libavutil/pixfmt.h>
}

class SeekLanding;
struct AVBufferRef;
struct AVCodecContext;
struct AVFilterContext;
struct AVFilterGraph;
struct AVFormatContext;
struct AVFrame;
struct AVPacket;
struct SwrContext;
struct SwsContext;

// One picture of the image cache: RGBA at the decoder's output size.
struct CachedImage {
    tovel::TimeUs ptsUs = 0;
    tovel::TimeUs endUs = 0; // the next frame's time: the picture is shown up to it
    QImage image;
};

// One frame of the NV12 cache, at the decoder's output size.
struct CachedNv12Frame {
    tovel::TimeUs ptsUs = 0;
    tovel::TimeUs endUs = 0; // the next frame's time: the frame is shown up to it
    Nv12Frame frame;
};

// The FFmpeg state of one media file: demuxer, video and audio decoders, converters, the hardware
// decoding state and two small picture caches. Used by one thread at a time (its reader's, under the
// worker's mutex). Frame times are source times, with one origin for both streams (see
// mediatimeorigin.h): the video stream's first timestamp counts as zero, the audio stream's in a file
// without video. Streams that are not decoded are not read.
class ClipDecoder {
public:
    // A frame is shown from its time up to the next frame's; the one for a time is the one whose span
    // holds it. A frame counts from a little before its time, for times rounded on their way here
    // (Matroska keeps whole milliseconds, a speed change rounds to microseconds).
    static constexpr tovel::TimeUs kFrameStartSlackUs = 1000;
    static constexpr tovel::TimeUs kOpenEndUs = std::numeric_limits<tovel::TimeUs>::max(); // the last frame's end
    static bool spanHolds(tovel::TimeUs startUs, tovel::TimeUs endUs, tovel::TimeUs t)
    {
        return startUs <= t + kFrameStartSlackUs && (endUs == kOpenEndUs || t + kFrameStartSlackUs < endUs);
    }

    ClipDecoder() = default;
    ~ClipDecoder();
    ClipDecoder(const ClipDecoder &) = delete;
    ClipDecoder &operator=(const ClipDecoder &) = delete;

    // Opening and closing. No decoder is opened here: each opens on its first request.
    bool open(const QString &path);
    void close();

    // Video.
    bool openSoftwareVideoDecoder();
    // After a failed decode: a hardware decoder is ruled out for good and the software one opened;
    // true when there is a decoder to try again with.
    bool fallBackToSoftware();
    // Pictures come out as displayed: turned by the stream's display rotation, and the output size is
    // the turned one.
    QSize outputSize(int maxWidth, int maxHeight) const;
    // The size rule on its own: fit srcW × srcH into the maximum, the scale rounded up to eighths,
    // sides made even when scaled; never enlarged.
    static QSize fitOutputSize(int srcWidth, int srcHeight, int maxWidth, int maxHeight);
    void setOutputSize(QSize size);
    tovel::TimeUs frameTolerance() const;
    bool seekVideo(tovel::TimeUs us);
    bool decodeVideo(tovel::TimeUs sourceUs, QImage &out, int maxWidth, int maxHeight,
                     bool *hardwareFailed = nullptr);
    bool decodeVideoNv12(tovel::TimeUs sourceUs, Nv12Frame &out, int maxWidth, int maxHeight,
                         bool *hardwareFailed = nullptr);
    QImage toImage(const AVFrame *frame, int width, int height);
    Nv12Frame toNv12Frame(const AVFrame *frame, int width, int height);
    static QByteArray copyNv12Planes(const AVFrame *frame, int width, int height);
    void releaseVideoDecoder();

    // Audio: interleaved stereo float at any rate.
    bool ensureAudioDecoder();
    int decodeAudio(tovel::TimeUs sourceStartUs, int sampleCount, int outputSampleRate,
                    float *interleavedStereoOut);

    // Hardware (VA-API) decoding and the fall-back to software.
    bool tryOpenHardwareVideoDecoder();
    // The size and bit-rate rule (without the environment): whether hardware is worth trying.
    static bool hardwareWorthTrying(qint64 pixels, qint64 bitRate, int fpsNum, int fpsDen);
    static AVPixelFormat selectHardwareFormat(AVCodecContext *context, const AVPixelFormat *offered);
    bool ensureScaleGraph(const AVFrame *frame, int width, int height);
    AVFrame *transferHardwareFrame(const AVFrame *frame, int width, int height);
    bool hardwareFrameToImage(const AVFrame *frame, QImage &out, int width, int height);
    void releaseScaleGraph();
    bool decodeVideoWithFallback(tovel::TimeUs sourceUs, QImage &out, int maxWidth, int maxHeight);
    bool decodeVideoNv12WithFallback(tovel::TimeUs sourceUs, Nv12Frame &out, int maxWidth, int maxHeight);

    // Picture caches and read-ahead.
    // The picture whose span holds the time; a hit moves it to the front (see the source).
    bool findCachedImage(tovel::TimeUs t, QImage &out);
    void rememberImage(tovel::TimeUs ptsUs, tovel::TimeUs endUs, const QImage &image);
    bool findCachedNv12(tovel::TimeUs t, Nv12Frame &out) const;
    void rememberNv12(tovel::TimeUs ptsUs, tovel::TimeUs endUs, const Nv12Frame &frame);
    int nv12CacheCapacity() const;
    void trimNv12Cache();
    void prefetchNextImage(int maxWidth, int maxHeight);
    bool prefetchNv12(int maxWidth, int maxHeight, tovel::TimeUs readAheadUs);

    // The state, as a record: FFmpeg objects are owned raw pointers, null when absent.
    QString path;
    AVFormatContext *format = nullptr;
    AVCodecContext *videoCodec = nullptr;
    AVCodecContext *audioCodec = nullptr;
    AVBufferRef *hwDevice = nullptr;
    SwsContext *imageScaler = nullptr;
    SwsContext *nv12Scaler = nullptr;
    SwrContext *resampler = nullptr;
    int videoStream = -1;
    int audioStream = -1;
    int resampleRate = 48000;
    bool hardware = false;
    bool hardwareRuledOut = false;
    int hwPixelFormat = -1;
    AVFilterGraph *scaleGraph = nullptr;
    AVFilterContext *scaleSource = nullptr;
    AVFilterContext *scaleSink = nullptr;
    AVBufferRef *scaleFramesRef = nullptr;
    AVFrame *scaledFrame = nullptr;
    AVFrame *transferFrame = nullptr;
    int scaleWidth = 0;
    int scaleHeight = 0;
    bool scaleGraphFailed = false;
    bool videoPositionValid = false;
    tovel::TimeUs lastDecodedUs = 0;
    int outputWidth = 0;
    int outputHeight = 0;
    tovel::TimeUs frameDurationUs = 0;
    int displayRotation = 0; // clockwise, 0, 90, 180 or 270: how the video stream is shown
    bool displayMirror = false; // mirrored left to right before the turn (photos' orientation tags)
    QList<CachedImage> imageCache;
    QList<CachedNv12Frame> nv12Cache;
    tovel::TimeUs readAheadUs = 0;
    tovel::TimeUs lastRequestedUs = 0;      // the last NV12 request that was not read-ahead
    tovel::TimeUs lastImageRequestUs = 0;   // the last image request that was not read-ahead
    bool prefetching = false;
    bool audioPositionValid = false;
    tovel::TimeUs nextAudioUs = 0;
    QList<float> pendingAudio;

    // A single picture (an image file), never sought; the demuxer has read nothing since it opened or
    // went back to its start.
    bool stillImage = false;
    bool demuxerAtStart = false;

    // The file's time origin in microseconds of its timestamps: source time 0 of both streams.
    tovel::TimeUs startUs = 0;
    // The running audio position as an exact count: nextAudioUs is audioAnchorUs plus
    // audioAnchorFrames frames at resampleRate, so that block after block never drifts.
    tovel::TimeUs audioAnchorUs = 0;
    qint64 audioAnchorFrames = 0;
    // Set by a seek until the first decoded frame gives the position; audioSeekUs is the time the
    // seek asked for.
    bool audioAwaitingFirstFrame = false;
    tovel::TimeUs audioSeekUs = 0;

private:
    enum class Target { Image, Nv12 };
    bool ensureVideoDecoder();
    // Positions the demuxer and the video decoder as the landing step says.
    bool moveVideo(const SeekLanding &landing);
    // Back to the first packet of every stream; the file opened anew where its demuxer cannot seek.
    bool rewindDemuxer();
    bool reopenDemuxer();
    bool quarterTurned() const;
    // A displayed size in the stored orientation, which the converters work in.
    QSize storedSize(int width, int height) const;
    bool convertFrame(AVFrame *best, tovel::TimeUs bestPts, tovel::TimeUs bestEnd, Target target, QImage *image,
                      Nv12Frame *nv12, bool *hwFailed);
    void releaseHeldFrames();
    // The end of held frame i's span; the index of the held frame whose span holds t, or -1.
    tovel::TimeUs heldEndUs(size_t i) const;
    int heldFrameAt(tovel::TimeUs t) const;
    bool decodeFrameAt(tovel::TimeUs t, Target target, QImage *image, Nv12Frame *nv12, int maxWidth,
                       int maxHeight, bool *hardwareFailed);
    // What a converter was made for; it is made anew when any of it changes.
    struct ScalerKey {
        int srcWidth = 0, srcHeight = 0, srcFormat = -1, width = 0, height = 0;
        bool operator==(const ScalerKey &) const = default;
    };
    bool prepareScaler(SwsContext *&scaler, ScalerKey &key, const AVFrame *frame, int width, int height,
                       AVPixelFormat target);
    AVFrame *downloadHardwareFrame(const AVFrame *frame);
    Nv12ColorRange colorRangeOf(const AVFrame *frame) const;
    Nv12ColorMatrix colorMatrixOf(const AVFrame *frame) const;
    void advanceAudio(qint64 frames);
    // What the resampler still holds, appended after the skip.
    void flushResampler(qint64 &skip);
    // How far before a time the audio stream is sought, so that the sound at the time is whole.
    tovel::TimeUs audioPrerollUs() const;
    bool ensureScratch();
    bool prepareResampler(const AVFrame *frame, int rate, qint64 &skip);
    void appendResampled(int got, qint64 &skip);
    // One decoded frame through the resampler, appended after the skip.
    bool convertAudioFrame(const AVFrame *frame, int rate, qint64 &skip);
    // The hole's silence that the request of `frames` still needs (and what the skip drops).
    void payHoleSilence(int frames, qint64 &skip);
    void forgetHole();

    // The frames last decoded, in time order: the one given for the last request and the one after
    // it, which ends its span (after the end-of-file flush, every frame it gave); freed by every seek
    // and when the decoder is released.
    struct HeldFrame {
        tovel::TimeUs ptsUs = 0;
        AVFrame *frame = nullptr;
    };
    std::vector<HeldFrame> m_held;
    bool m_heldToEnd = false; // m_held reaches the end of the file
    ScalerKey m_imageKey;
    ScalerKey m_nv12Key;
    // Work memory of conversions whose output cannot go straight into the result: RGBA in rows padded
    // as swscale writes them, and NV12 of turned videos, both in the stored orientation.
    AVFrame *m_rgbaWork = nullptr;
    QByteArray m_storedNv12;
    std::vector<float> m_resampled;
    // What the resampler was made for: the input of the frames it converts; it is made anew (its
    // buffered output kept) when a frame of another format, rate or layout comes.
    struct ResamplerKey {
        int format = -1;
        int rate = 0;
        AVChannelLayout layout{};
    };
    ResamplerKey m_resamplerKey;
    // The source time up to which the decoded sound has been counted (in microseconds, fractional so
    // that frame after frame never drifts): the time the next frame is expected at.
    double m_audioCountedUs = 0;
    // Frames of the resampler's output still to be dropped as overlap of the frame before.
    qint64 m_overlapFrames = 0;
    // After a hole in the timestamps: the silence up to the frame after it, at the output rate, not
    // yet delivered, and that frame, converted once the silence has gone out. Silence is made only as
    // requests need it, so a hole of any length costs no memory.
    qint64 m_holeSilenceFrames = 0;
    AVFrame *m_afterHole = nullptr;
    // Kept from call to call, so that no decode allocates them; unreferenced after each use.
    AVPacket *m_packet = nullptr;
    AVFrame *m_frame = nullptr;
};
