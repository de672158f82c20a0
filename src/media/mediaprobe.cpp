/*
 * Reads a container's description through FFmpeg and copies it into plain structs that outlive the
 * FFmpeg context. probeMedia opens the file and calls mediaStreamInfo per stream, which fills the
 * fields that suit the stream's kind and takes the turn of a video from displayRotationDegrees.
 * Nothing is shared between calls.
 */
#include "media/mediaprobe.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/display.h>
}

#include <cmath>

namespace {

QString errorText(int code)
{
    char buffer[64] = {};
    av_strerror(code, buffer, sizeof buffer - 1);
    return QString::fromUtf8(buffer);
}

// The display matrix moved from the stream's side data into the codec parameters in FFmpeg 6.1.
const int32_t *displayMatrix(const AVStream *stream)
{
#if LIBAVCODEC_VERSION_INT >= AV_VERSION_INT(60, 31, 100)
    const AVPacketSideData *side = av_packet_side_data_get(stream->codecpar->coded_side_data,
                                                           stream->codecpar->nb_coded_side_data,
                                                           AV_PKT_DATA_DISPLAYMATRIX);
    // The matrix is nine 32-bit integers, 36 bytes; shorter side data would be read past its end.
    if (!side || side->size < sizeof(int32_t) * 9)
        return nullptr;
    return reinterpret_cast<const int32_t *>(side->data);
#else
    size_t size = 0;
    const uint8_t *data = av_stream_get_side_data(stream, AV_PKT_DATA_DISPLAYMATRIX, &size);
    if (!data || size < sizeof(int32_t) * 9)
        return nullptr;
    return reinterpret_cast<const int32_t *>(data);
#endif
}

} // namespace

int displayRotationDegrees(const AVStream *stream)
{
    const int32_t *matrix = stream ? displayMatrix(stream) : nullptr;
    if (!matrix)
        return 0;
    double angle = av_display_rotation_get(matrix); // counter-clockwise
    // A matrix that yields no angle counts as unturned, as rounding NaN to an integer has no
    // defined result.
    if (std::isnan(angle))
        angle = 0.0;
    // The sign flips to make the angle clockwise, and % keeps the sign of its left side: 90
    // counter-clockwise gives -90, then 270; -90 gives 90 directly.
    int r = int(std::lround(-angle)) % 360;
    if (r < 0)
        r += 360;
    return r;
}

MediaStreamInfo mediaStreamInfo(const AVFormatContext *format, const AVStream *stream)
{
    MediaStreamInfo info;
    const AVCodecParameters *par = stream->codecpar;
    const AVCodecDescriptor *descriptor = avcodec_descriptor_get(par->codec_id);
    info.codecName = descriptor ? QString::fromUtf8(descriptor->name) : QStringLiteral("unknown");

    // Stream durations count in the stream's own time base: 450000 ticks of 1/90000 s become
    // 5000000 µs. The container's duration is in microseconds already.
    if (stream->duration != AV_NOPTS_VALUE)
        info.durationUs = av_rescale_q(stream->duration, stream->time_base, AV_TIME_BASE_Q);
    else if (format && format->duration != AV_NOPTS_VALUE)
        info.durationUs = format->duration;

    switch (par->codec_type) {
    case AVMEDIA_TYPE_AUDIO:
        info.kind = 1;
        info.sampleRate = par->sample_rate;
        info.channels = par->ch_layout.nb_channels;
        return info;
    case AVMEDIA_TYPE_SUBTITLE:
        info.kind = 2;
        return info;
    case AVMEDIA_TYPE_VIDEO:
        break;
    default:
        return info;
    }

    info.kind = 0;
    info.width = par->width;
    info.height = par->height;
    // A zero denominator means an unknown rate, and fps keeps its 0.
    if (stream->avg_frame_rate.den != 0)
        info.fps = double(stream->avg_frame_rate.num) / double(stream->avg_frame_rate.den);
    info.rotationDegrees = displayRotationDegrees(stream);
    info.attachedPicture = (stream->disposition & AV_DISPOSITION_ATTACHED_PIC) != 0;
    return info;
}

MediaProbeResult probeMedia(const QString &path)
{
    MediaProbeResult result;
    result.path = path;
    AVFormatContext *format = nullptr;
    const QByteArray utf8 = path.toUtf8();
    int code = avformat_open_input(&format, utf8.constData(), nullptr, nullptr);
    // avformat_open_input frees the context itself when it fails, so there is nothing to close
    // here; after it succeeds, each way out must close it.
    if (code < 0) {
        result.error = errorText(code);
        return result;
    }
    code = avformat_find_stream_info(format, nullptr);
    if (code < 0) {
        result.error = errorText(code);
        avformat_close_input(&format);
        return result;
    }
    result.durationUs = format->duration == AV_NOPTS_VALUE ? 0 : format->duration;
    for (unsigned i = 0; i < format->nb_streams; ++i)
        result.streams.append(mediaStreamInfo(format, format->streams[i]));
    result.ok = true;
    avformat_close_input(&format);
    return result;
}
