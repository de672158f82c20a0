/*
 * Encodes grey masks into an H.264 MP4 through FFmpeg, one frame per mask. Data runs from
 * writeFrame, which fills one reused frame and sends it to the encoder, to drainPackets, which
 * moves the finished packets into the container; finish sends the end signal along the same path.
 * The calls go open, writeFrame for each mask, then finish or abort. The finished flag decides
 * whether abort, and with it the destructor, may still delete the partial file.
 */
#include "ai/mattewriter.h"

#include "media/audiofilewriter.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/opt.h>
#include <libavutil/version.h>
}

#include <QDir>
#include <QFile>
#include <QStandardPaths>
#include <QUuid>

#include <cstring>
#include <filesystem>
#include <system_error>

struct MatteWriter::Impl {
    AVFormatContext *format = nullptr;
    AVCodecContext *codec = nullptr;
    AVStream *stream = nullptr;
    AVFrame *frame = nullptr;
    AVPacket *packet = nullptr;
    QString finalPath;
    QString partPath;
    QSize size;
    // Counts frames in ticks of the codec's time base, where one tick is one frame.
    qint64 nextPts = 0;
    bool finished = false;

    void release() { releaseWriterFfmpeg(format, codec, stream, frame, packet); }

    // Returns false so that a caller can report and leave in one statement. open asks for the
    // release of what it half built; the later steps pass false and leave the clean-up to abort.
    bool fail(QString *error, const char *text, bool releaseAll)
    {
        if (error)
            *error = QString::fromLatin1(text);
        if (releaseAll)
            release();
        return false;
    }
};

MatteWriter::MatteWriter() : d(std::make_unique<Impl>()) {}

MatteWriter::~MatteWriter()
{
    abort();
}

QString MatteWriter::newMattePath()
{
    const QString base = QStandardPaths::writableLocation(QStandardPaths::AppDataLocation);
    if (base.isEmpty())
        return QString();
    const QString folder = QDir(base).filePath(QStringLiteral("mattes"));
    QDir().mkpath(folder);
    return QDir(folder).filePath(QUuid::createUuid().toString(QUuid::WithoutBraces) + QStringLiteral(".mp4"));
}

bool MatteWriter::open(const QString &path, const QSize &size, int fpsNumerator, int fpsDenominator, QString *error)
{
    // QSize::isEmpty is true when either side is 0 or less. Both rate numbers must be positive
    // because each serves as a denominator below, one in the rate and one in the time base.
    if (size.isEmpty() || fpsNumerator <= 0 || fpsDenominator <= 0)
        return d->fail(error, "Invalid matte dimensions or frame rate", true);
    d->release();
    d->finalPath = path;
    // Set before the file is created, so that abort knows what to remove whichever later step
    // fails.
    d->partPath = path + QStringLiteral(".part");
    d->size = size;
    if (QFile::exists(d->partPath))
        QFile::remove(d->partPath);

    const QByteArray part = d->partPath.toUtf8();
    if (avformat_alloc_output_context2(&d->format, nullptr, "mp4", part.constData()) < 0 || !d->format)
        return d->fail(error, "Could not create the matte container", true);
    const AVCodec *encoder = avcodec_find_encoder(AV_CODEC_ID_H264);
    if (!encoder)
        return d->fail(error, "H.264 encoder not available", true);
    d->stream = avformat_new_stream(d->format, nullptr);
    if (!d->stream)
        return d->fail(error, "Could not create the matte stream", true);
    d->codec = avcodec_alloc_context3(encoder);
    if (!d->codec)
        return d->fail(error, "Could not allocate the matte encoder", true);

    const AVRational rate{fpsNumerator, fpsDenominator};
    d->codec->width = size.width();
    d->codec->height = size.height();
    d->codec->pix_fmt = AV_PIX_FMT_YUV420P;
    // The inverse of the frame rate: 25/1 gives 1/25, so frame 50 starts at 2 seconds.
    d->codec->time_base = AVRational{fpsDenominator, fpsNumerator};
    d->codec->framerate = rate;
    // Key frames only: any frame of the matte decodes on its own.
    d->codec->gop_size = 1;
    d->codec->max_b_frames = 0;
    // MP4 keeps the H.264 parameter sets in its header, not in the stream. The flag has to be set
    // before avcodec_open2, which then puts them where avcodec_parameters_from_context copies them
    // from.
    if (d->format->oformat->flags & AVFMT_GLOBALHEADER)
        d->codec->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
    // Options of libx264; another H.264 encoder ignores what it does not know.
    av_opt_set(d->codec->priv_data, "qp", "0", 0);
    av_opt_set(d->codec->priv_data, "preset", "veryfast", 0);
    av_opt_set(d->codec->priv_data, "tune", "fastdecode", 0);
    if (avcodec_open2(d->codec, encoder, nullptr) < 0)
        return d->fail(error, "Could not open the matte encoder", true);
    avcodec_parameters_from_context(d->stream->codecpar, d->codec);
    // A wish rather than a setting: the muxer may choose another time base when the header is
    // written, which is why drainPackets rescales each packet.
    d->stream->time_base = d->codec->time_base;
    d->stream->avg_frame_rate = rate;
    d->stream->r_frame_rate = rate;

    if (!(d->format->oformat->flags & AVFMT_NOFILE) && avio_open(&d->format->pb, part.constData(), AVIO_FLAG_WRITE) < 0)
        return d->fail(error, "Could not open the matte file for writing", true);
    if (avformat_write_header(d->format, nullptr) < 0)
        return d->fail(error, "Could not write the matte header", true);

    d->packet = av_packet_alloc();
    d->frame = av_frame_alloc();
    if (!d->packet || !d->frame)
        return d->fail(error, "Could not allocate matte frame buffers", true);
    // av_frame_get_buffer sizes the planes from these three fields, so they come first.
    d->frame->format = AV_PIX_FMT_YUV420P;
    d->frame->width = size.width();
    d->frame->height = size.height();
    if (av_frame_get_buffer(d->frame, 0) < 0)
        return d->fail(error, "Could not allocate the matte frame", true);
    return true;
}

bool MatteWriter::writeFrame(const QImage &mask, QString *error)
{
    if (!d->codec || !d->frame)
        return d->fail(error, "Matte writer is not open", false);
    QImage grey = mask.format() == QImage::Format_Grayscale8 ? mask : mask.convertToFormat(QImage::Format_Grayscale8);
    // Smooth scaling hands back 32-bit pixels: grey again afterwards.
    if (grey.size() != d->size)
        grey = grey.scaled(d->size, Qt::IgnoreAspectRatio, Qt::SmoothTransformation).convertToFormat(QImage::Format_Grayscale8);
    // The encoder may still hold a reference to the buffers of the previous frame. Without this
    // call the copy below could change a picture that is not encoded yet.
    if (av_frame_make_writable(d->frame) < 0)
        return d->fail(error, "Could not make the matte frame writable", false);

    const int width = d->size.width();
    const int height = d->size.height();
    // Copied row by row because the two sides pad their rows differently: a grey QImage 5 pixels
    // wide has rows of 8 bytes, while the frame uses its own linesize.
    for (int y = 0; y < height; ++y)
        std::memcpy(d->frame->data[0] + qsizetype(y) * d->frame->linesize[0], grey.constScanLine(y), size_t(width));
    // Chroma has half the resolution, rounded up so that an odd last column or row is covered: a
    // width of 5 needs 3 samples.
    const int chromaWidth = (width + 1) / 2;
    const int chromaHeight = (height + 1) / 2;
    for (int plane = 1; plane <= 2; ++plane) {
        for (int y = 0; y < chromaHeight; ++y)
            std::memset(d->frame->data[plane] + qsizetype(y) * d->frame->linesize[plane], 128, size_t(chromaWidth));
    }
    d->frame->pts = d->nextPts++;
    // FFmpeg before 6.0 has no frame duration; there it is the packet duration.
#if LIBAVUTIL_VERSION_INT >= AV_VERSION_INT(57, 38, 100)
    d->frame->duration = 1;
#else
    d->frame->pkt_duration = 1;
#endif
    if (avcodec_send_frame(d->codec, d->frame) < 0)
        return d->fail(error, "Matte encoder rejected a frame", false);
    // Emptied after each frame, so that the encoder has room to accept the next one.
    return drainPackets(error);
}

// Writes out the packets that are ready. EAGAIN (more input wanted) is the normal end after a
// frame and EOF the normal end after the flush, so both count as success.
bool MatteWriter::drainPackets(QString *error)
{
    for (;;) {
        const int received = avcodec_receive_packet(d->codec, d->packet);
        if (received == AVERROR(EAGAIN) || received == AVERROR_EOF)
            return true;
        if (received < 0)
            return d->fail(error, "Failed to read an encoded matte packet", false);
        // From frame ticks to the container's ticks: with 1/25 and 1/12800, a pts of 3 becomes
        // 1536.
        av_packet_rescale_ts(d->packet, d->codec->time_base, d->stream->time_base);
        d->packet->stream_index = d->stream->index;
        const int written = av_interleaved_write_frame(d->format, d->packet);
        av_packet_unref(d->packet);
        if (written < 0)
            return d->fail(error, "Failed to write a matte packet", false);
    }
}

bool MatteWriter::finish(QString *error)
{
    if (d->finished)
        return true;
    if (!d->codec || !d->format)
        return d->fail(error, "Matte writer is not open", false);
    // A null frame tells the encoder that the input has ended; it then hands out what it held back
    // and takes no further frames.
    if (avcodec_send_frame(d->codec, nullptr) < 0)
        return d->fail(error, "Could not flush the matte encoder", false);
    if (!drainPackets(error))
        return false;
    // The trailer holds the MP4 index, so it has to follow the last packet.
    if (av_write_trailer(d->format) < 0)
        return d->fail(error, "Could not write the matte trailer", false);
    d->release();
    // One rename that replaces an older file: a failed move leaves that file as it was, and the
    // ".part" file stays until abort or the destructor removes it.
    std::error_code moved;
    std::filesystem::rename(std::filesystem::path(QFile::encodeName(d->partPath).toStdString()),
                            std::filesystem::path(QFile::encodeName(d->finalPath).toStdString()), moved);
    if (moved)
        return d->fail(error, "Could not move the matte into place", false);
    // Set after the move has succeeded, so that a failed one still leaves the partial file to
    // abort.
    d->finished = true;
    return true;
}

void MatteWriter::abort()
{
    if (d->finished)
        return;
    d->release();
    if (!d->partPath.isEmpty() && QFile::exists(d->partPath))
        QFile::remove(d->partPath);
    // Cleared so that a repeated abort, such as the one in the destructor, finds nothing to
    // delete.
    d->partPath.clear();
}
