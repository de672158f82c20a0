/*
 * Makes small pictures of media files and keeps them in one cache folder, so that a repeated
 * request is answered by a file name alone. Each name starts with a key taken from the source's
 * path, size and modification time. A request builds the name and returns the file if it is
 * usable; otherwise it opens the source, decodes, scales and saves. Several pictures from one
 * video share the opened demuxer, decoder and converter, which the requesting function releases.
 * Pictures by time show the frame a seek lands on, except those of exactFrameStillFor(), which
 * leaves the choice to ClipDecoder.
 */
#include "media/thumbnailcache.h"

#include "media/clipdecoder.h"
#include "media/mediaprobe.h"
#include "media/mediatimeorigin.h"
#include "media/stillimagereader.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libswscale/swscale.h>
}

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QImageReader>
#include <QPainter>
#include <QSaveFile>
#include <QStandardPaths>
#include <QTransform>

#include <algorithm>
#include <cmath>

namespace {

// Part of every key and of the purge pattern: raising it makes files cached under the old number
// go unfound, so pictures are rendered anew.
constexpr int kCacheVersion = 2;
// A cached file of this size or less counts as missing and is rendered again.
constexpr qint64 kUsableBytes = 128;
constexpr int kThumbnailSide = 320;
constexpr int kMaxStillSide = 3840;
constexpr int kSlotWidth = 120;
constexpr int kSlotHeight = 68;
constexpr int kSlots = 8;
constexpr int kFirstFrameAttempts = 400;
constexpr int kCheckerCell = 8;

// JPEG keeps no transparency: a transparent picture is shown over a checkerboard, as image viewers
// show it, rather than with the colour its clear pixels happen to hold.
QImage overCheckerboard(const QImage &picture)
{
    QImage backdrop(picture.size(), QImage::Format_RGB32);
    backdrop.fill(QColor(0xff, 0xff, 0xff));
    QPainter painter(&backdrop);
    const QColor dark(0xcc, 0xcc, 0xcc);
    for (int y = 0; y < backdrop.height(); y += kCheckerCell) {
        // Every second row of cells starts one cell further right: x = 0 at y = 0, x = 8 at y = 8,
        // x = 0 again at y = 16.
        for (int x = (y / kCheckerCell % 2) * kCheckerCell; x < backdrop.width(); x += 2 * kCheckerCell)
            painter.fillRect(x, y, kCheckerCell, kCheckerCell, dark);
    }
    painter.drawImage(0, 0, picture);
    painter.end();
    return backdrop;
}

// JPEG at quality 85, through a temporary file in the same folder that is renamed over the final
// name only once complete: a crash or a full disk never leaves a truncated picture under it.
bool savePicture(const QImage &source, const QString &target)
{
    if (source.isNull())
        return false;
    // The test is for an alpha channel, not for clear pixels; an opaque picture that has one
    // simply covers the whole checkerboard.
    const QImage picture = source.hasAlphaChannel() ? overCheckerboard(source) : source;
    QSaveFile file(target);
    if (!file.open(QIODevice::WriteOnly))
        return false;
    if (!picture.save(&file, "JPG", 85)) {
        file.cancelWriting();
        return false;
    }
    return file.commit();
}

// Releases what openFirstVideoStream() handed out and leaves both pointers null. Anything that
// points into the format, such as a stream or its parameters, is gone after this.
void closeVideo(AVFormatContext **format, AVCodecContext **codec)
{
    avcodec_free_context(codec);
    if (*format)
        avformat_close_input(format);
}

} // namespace

QString thumbnailCacheDir()
{
    // Worked out and created on the first call, then kept for the life of the process.
    static const QString dir = [] {
        const QString folder = QStandardPaths::writableLocation(QStandardPaths::CacheLocation) +
                               QStringLiteral("/thumbnails");
        QDir().mkpath(folder);
        return folder;
    }();
    return dir;
}

QString thumbnailSourceKey(const QString &path)
{
    // The size and modification time make a file written anew over the same path a new source.
    const QFileInfo info(path);
    const QString absolute = info.absoluteFilePath();
    // A missing file still gets a key: size -1 sets it apart from an existing empty file, whose
    // size is 0.
    const qint64 size = info.exists() ? info.size() : -1;
    const qint64 modified = info.exists() ? info.lastModified().toMSecsSinceEpoch() : 0;
    // The seed is fixed because the names must match in the next run; Qt's own hash seed differs
    // from process to process.
    const quint64 hash = quint64(qHashMulti(0, QStringView(absolute), size, modified));
    return QString::number(hash) + QStringLiteral("_v") + QString::number(kCacheVersion);
}

QString thumbnailFilePath(const QString &path)
{
    return thumbnailCacheDir() + QLatin1Char('/') + thumbnailSourceKey(path) + QStringLiteral(".jpg");
}

QString filmstripStripFilePath(const QString &path)
{
    return thumbnailCacheDir() + QLatin1Char('/') + thumbnailSourceKey(path) + QStringLiteral("_strip.jpg");
}

// Level and index together give the time shown: index 3 at level 1 ends in "_t1_3.jpg" and shows 2
// × 3 = 6 s. purgeFilmstripTiles() and removeFilmstripTiles() find tiles by the "_t" after the
// key, so the three must change together.
QString filmstripTilePath(const QString &path, int level, qint64 index)
{
    if (QFileInfo(path).absoluteFilePath().isEmpty())
        return {};
    return thumbnailCacheDir() + QLatin1Char('/') + thumbnailSourceKey(path) +
           QStringLiteral("_t%1_%2.jpg").arg(level).arg(index);
}

// Judges by existence and size alone; the picture is not decoded, so this is cheap enough to ask
// before every rendering.
bool isUsableCacheFile(const QString &file)
{
    const QFileInfo info(file);
    return info.exists() && info.size() > kUsableBytes;
}

// On success the caller owns both the format and the codec and must release them. On failure
// everything opened here is released and the output arguments are left untouched, so callers that
// set them to null beforehand have nothing to clean up.
bool openFirstVideoStream(const QString &path, AVFormatContext **format, int *streamIndex, AVCodecContext **codec)
{
    AVFormatContext *input = nullptr;
    const QByteArray utf8 = path.toUtf8();
    if (avformat_open_input(&input, utf8.constData(), nullptr, nullptr) < 0)
        return false;
    if (avformat_find_stream_info(input, nullptr) < 0) {
        avformat_close_input(&input);
        return false;
    }
    int stream = -1;
    for (unsigned i = 0; i < input->nb_streams; ++i) {
        if (input->streams[i]->codecpar->codec_type == AVMEDIA_TYPE_VIDEO) {
            stream = int(i);
            break;
        }
    }
    if (stream < 0) {
        avformat_close_input(&input);
        return false;
    }
    // Lets the demuxer drop the packets of audio and other streams early. receiveNextFrame() still
    // checks the stream index of what arrives.
    for (unsigned i = 0; i < input->nb_streams; ++i)
        input->streams[i]->discard = int(i) == stream ? AVDISCARD_DEFAULT : AVDISCARD_ALL;
    const AVCodecParameters *par = input->streams[stream]->codecpar;
    const AVCodec *decoder = avcodec_find_decoder(par->codec_id);
    // A codec without a decoder leaves the context null and so ends in the same failure branch as
    // one that does not open; freeing a null context does nothing.
    AVCodecContext *context = decoder ? avcodec_alloc_context3(decoder) : nullptr;
    if (!context || avcodec_parameters_to_context(context, par) < 0 || avcodec_open2(context, decoder, nullptr) < 0) {
        avcodec_free_context(&context);
        avformat_close_input(&input);
        return false;
    }
    *format = input;
    *streamIndex = stream;
    *codec = context;
    return true;
}

namespace {

// The next frame of the stream into `frame`; false at the end of the file (the decoder is not
// drained) or on a decoding error.
bool receiveNextFrame(AVFormatContext *format, int streamIndex, AVCodecContext *codec, AVPacket *packet,
                      AVFrame *frame)
{
    for (;;) {
        if (av_read_frame(format, packet) < 0)
            return false;
        if (packet->stream_index != streamIndex) {
            av_packet_unref(packet);
            continue;
        }
        const int sent = avcodec_send_packet(codec, packet);
        // The decoder keeps its own reference to the data, so the packet can be emptied at once,
        // whether or not it was accepted.
        av_packet_unref(packet);
        // A packet the decoder rejects is passed over, so one damaged packet does not end the
        // search for a frame.
        if (sent < 0)
            continue;
        const int received = avcodec_receive_frame(codec, frame);
        // The decoder needs more input before it can give a frame, as is usual with reordered
        // frames; the next packet is read.
        if (received == AVERROR(EAGAIN) || received == AVERROR_EOF)
            continue;
        return received >= 0;
    }
}

bool isQuarterTurn(int rotationDegrees)
{
    return rotationDegrees == 90 || rotationDegrees == 270;
}

// The frame as displayed (turned by the stream's display rotation) at width × height. The converter
// in *scaler is reused while the sizes and format stay (it is the caller's to free); without one, the
// picture gets a converter of its own.
QImage scaledPicture(const AVFrame *frame, int width, int height, SwsContext **scaler, int rotationDegrees)
{
    // Scaled in the stored orientation, then turned.
    if (isQuarterTurn(rotationDegrees))
        std::swap(width, height);
    QImage picture;
    SwsContext *own = nullptr;
    // With no converter from the caller, a local one is made and freed below. With one,
    // sws_getCachedContext() replaces it when sizes or format change, so the caller's pointer may
    // differ after the call. The local pointer then stays null, and freeing it does nothing.
    SwsContext **kept = scaler ? scaler : &own;
    *kept = sws_getCachedContext(*kept, frame->width, frame->height, AVPixelFormat(frame->format), width, height,
                                 AV_PIX_FMT_RGB24, SWS_BILINEAR, nullptr, nullptr, nullptr);
    AVFrame *rgb = av_frame_alloc();
    if (*kept && rgb) {
        rgb->format = AV_PIX_FMT_RGB24;
        rgb->width = width;
        rgb->height = height;
        if (av_frame_get_buffer(rgb, 0) >= 0 &&
            sws_scale(*kept, frame->data, frame->linesize, 0, frame->height, rgb->data, rgb->linesize) > 0) {
            // The QImage only wraps the frame's buffer, which is freed just below; the deep copy
            // is what outlives it. The frame's own line size is passed because its rows may be
            // padded.
            picture = QImage(rgb->data[0], width, height, rgb->linesize[0], QImage::Format_RGB888).copy();
        }
    }
    av_frame_free(&rgb);
    sws_freeContext(own);
    if (!picture.isNull() && (isQuarterTurn(rotationDegrees) || rotationDegrees == 180))
        picture = picture.transformed(QTransform().rotate(rotationDegrees));
    return picture;
}

} // namespace

// Reads on from where the demuxer stands, so repeated calls walk forward through the video. Packet
// and frame belong to the caller and come back empty, ready for the next call. When no frame is
// decoded, `out` is left as it was.
bool decodeNextFrameScaled(AVFormatContext *format, int streamIndex, AVCodecContext *codec, AVPacket *packet,
                           AVFrame *frame, QImage &out, int width, int height, SwsContext **scaler)
{
    if (!receiveNextFrame(format, streamIndex, codec, packet, frame))
        return false;
    out = scaledPicture(frame, width, height, scaler, displayRotationDegrees(format->streams[streamIndex]));
    av_frame_unref(frame);
    return !out.isNull();
}

// Seeks, decodes one frame and checks its time, going further back while the landing is too late.
// It does not decode on to the wanted time, so the picture may be earlier than asked, by up to the
// distance between key frames. The seek moves the demuxer, so calls on one opened file need no
// particular order.
bool decodeFrameAt(AVFormatContext *format, int streamIndex, AVCodecContext *codec, qint64 timeUs, QImage &out,
                   int width, int height, SwsContext **scaler)
{
    // Times count from the file's time origin, as the readers count them.
    const AVStream *stream = format->streams[streamIndex];
    // The origin is converted into the stream's own time base, as the seek and the frame stamps
    // count in it.
    const qint64 origin = av_rescale_q(mediaTimeOriginUs(format), AV_TIME_BASE_Q, stream->time_base);
    AVPacket *packet = av_packet_alloc();
    AVFrame *frame = av_frame_alloc();
    bool ok = false;
    // Some demuxers (MPEG-TS among them) seek by timestamp to a point after the key frame, so the
    // first frame decoded lies after the time, or the end comes first: such a landing is retried
    // further back, so that the picture is the key frame at or before the time.
    qint64 target = timeUs;
    qint64 backoff = 1'000'000;
    while (packet && frame) {
        av_seek_frame(format, streamIndex, origin + av_rescale_q(target, AVRational{1, 1'000'000}, stream->time_base),
                      AVSEEK_FLAG_BACKWARD);
        // Must follow the seek: the decoder still holds frames and references from the old
        // position, which would otherwise come out as the first picture.
        avcodec_flush_buffers(codec);
        const bool got = receiveNextFrame(format, streamIndex, codec, packet, frame);
        const qint64 stamp = got ? (frame->best_effort_timestamp != AV_NOPTS_VALUE ? frame->best_effort_timestamp
                                                                                   : frame->pts)
                                 : AV_NOPTS_VALUE;
        // No frame at all counts as late, but a frame without a time stamp is accepted, since
        // nothing shows that it is late.
        const bool late = !got || (stamp != AV_NOPTS_VALUE &&
                                   av_rescale_q(stamp - origin, stream->time_base, AVRational{1, 1'000'000}) > timeUs);
        if (late && target >= 0) {
            av_frame_unref(frame);
            // The step back counts from the wanted time and doubles: 5 s is tried at 5, 4, 3, 1
            // and -3 s. A target below zero is the last try, and its frame is taken whatever its
            // time, which ends the loop.
            target = timeUs - backoff;
            backoff *= 2;
            continue;
        }
        if (got) {
            out = scaledPicture(frame, width, height, scaler, displayRotationDegrees(stream));
            ok = !out.isNull();
        }
        break;
    }
    av_packet_free(&packet);
    av_frame_free(&frame);
    return ok;
}

// Does not seek, so it gives the first frame only while the demuxer is still at the start, as
// thumbnailFor() has it right after opening. A failed decode ends the loop; after a failed save
// the next frame is tried, up to the limit.
bool writeFirstFrameJpeg(AVFormatContext *format, int streamIndex, AVCodecContext *codec, const QString &target,
                         int width, int height)
{
    avcodec_flush_buffers(codec);
    AVPacket *packet = av_packet_alloc();
    AVFrame *frame = av_frame_alloc();
    SwsContext *scaler = nullptr;
    bool ok = false;
    if (packet && frame) {
        for (int attempt = 0; attempt < kFirstFrameAttempts; ++attempt) {
            QImage picture;
            if (!decodeNextFrameScaled(format, streamIndex, codec, packet, frame, picture, width, height, &scaler))
                break;
            if (savePicture(picture, target)) {
                ok = true;
                break;
            }
        }
    }
    sws_freeContext(scaler);
    av_packet_free(&packet);
    av_frame_free(&frame);
    return ok;
}

// The size as displayed, fitted into a square of 320 and never enlarged. 720 × 576 with a pixel
// ratio of 16:15 is shown 768 wide, is scaled by 320 / 768 and gives 320 × 240; turned by 90
// degrees it gives 240 × 320.
QSize videoThumbnailSize(int width, int height, int sarNum, int sarDen, int rotationDegrees)
{
    // An unknown size gets a plain 16:9 thumbnail, which also keeps the divisions below away from
    // zero.
    if (width < 1 || height < 1)
        return QSize(320, 180);
    double displayWidth = width;
    // A ratio with a zero in it means unknown, and the pixels are taken as square. It widens the
    // stored picture, so it must be applied before the sides are swapped.
    if (sarNum >= 1 && sarDen >= 1)
        displayWidth = displayWidth * sarNum / sarDen;
    double displayHeight = height;
    if (isQuarterTurn(rotationDegrees))
        std::swap(displayWidth, displayHeight);
    const double s = std::min({1.0, kThumbnailSide / displayWidth, kThumbnailSide / displayHeight});
    // A very flat picture keeps two rows: 4000 × 10 scales to a height of 0.8 and is given 2.
    return QSize(std::max(2, int(std::lround(s * displayWidth))), std::max(2, int(std::lround(s * displayHeight))));
}

// Returns the path of the thumbnail, or an empty string if none can be made. A usable cached file
// is returned before the kind is looked at.
QString thumbnailFor(const QString &path, const QString &kind)
{
    const QString absolute = QFileInfo(path).absoluteFilePath();
    if (absolute.isEmpty() || !QFile::exists(absolute))
        return {};
    const QString target = thumbnailFilePath(absolute);
    if (isUsableCacheFile(target))
        return target;

    if (kind == QLatin1String("image")) {
        QImageReader reader(absolute);
        reader.setAutoTransform(true);
        // Read at the thumbnail's size: a camera's photo at full size is past Qt's allocation limit.
        QImage image = readStillImage(reader, QSize(kThumbnailSide, kThumbnailSide));
        if (image.isNull())
            return {};
        // Palette and 1-bit pictures are scaled in full colour: scaled as they are, their pixels only
        // pick palette entries, and fine patterns turn into noise instead of shades.
        image = image.convertToFormat(image.hasAlphaChannel() ? QImage::Format_ARGB32_Premultiplied
                                                              : QImage::Format_RGB32);
        // Still needed after the reduced read, as readStillImage() reads a 1-bit picture at its
        // full size.
        if (image.width() > kThumbnailSide || image.height() > kThumbnailSide)
            image = image.scaled(kThumbnailSide, kThumbnailSide, Qt::KeepAspectRatio, Qt::SmoothTransformation);
        return savePicture(image, target) ? target : QString();
    }
    if (kind != QLatin1String("video"))
        return {};

    AVFormatContext *format = nullptr;
    AVCodecContext *codec = nullptr;
    int stream = -1;
    if (!openFirstVideoStream(absolute, &format, &stream, &codec))
        return {};
    const AVCodecParameters *par = format->streams[stream]->codecpar;
    const AVRational sar = format->streams[stream]->sample_aspect_ratio;
    const QSize size = videoThumbnailSize(par->width, par->height, sar.num, sar.den,
                                          displayRotationDegrees(format->streams[stream]));
    const bool ok = writeFirstFrameJpeg(format, stream, codec, target, size.width(), size.height());
    closeVideo(&format, &codec);
    return ok ? target : QString();
}

QString frameStillFor(const QString &path, double seconds)
{
    const QString absolute = QFileInfo(path).absoluteFilePath();
    if (absolute.isEmpty() || !QFile::exists(absolute))
        return {};
    // The name holds whole milliseconds, cut off: 1.2345 s becomes "_1234.jpg", so times within
    // the same millisecond share one file.
    const QString target = thumbnailCacheDir() + QLatin1Char('/') + thumbnailSourceKey(absolute) +
                           QStringLiteral("_%1.jpg").arg(qint32(seconds * 1000.0));
    if (isUsableCacheFile(target))
        return target;
    AVFormatContext *format = nullptr;
    AVCodecContext *codec = nullptr;
    int stream = -1;
    if (!openFirstVideoStream(absolute, &format, &stream, &codec))
        return {};
    QImage picture;
    const bool ok = decodeFrameAt(format, stream, codec, qint64(seconds * 1'000'000.0), picture, 320, 180) &&
                    savePicture(picture, target);
    closeVideo(&format, &codec);
    return ok ? target : QString();
}

QString exactFrameStillFor(const QString &path, double seconds)
{
    const QString absolute = QFileInfo(path).absoluteFilePath();
    if (absolute.isEmpty() || !QFile::exists(absolute) || !std::isfinite(seconds))
        return {};
    // Clamping first keeps the conversion in range: 1.0e12 s is 1.0e18 µs, which a qint64 still
    // holds. Times before 0 become 0, and NaN was turned away above, as clamping would let it
    // through.
    const qint64 us = qint64(std::clamp(seconds, 0.0, 1.0e12) * 1'000'000.0);
    const QString target =
        thumbnailCacheDir() + QLatin1Char('/') + thumbnailSourceKey(absolute) + QStringLiteral("_still_%1.png").arg(us);
    if (isUsableCacheFile(target))
        return target;
    ClipDecoder decoder;
    if (!decoder.open(absolute))
        return {};
    QImage picture;
    const bool decoded = decoder.decodeVideoWithFallback(us, picture, kMaxStillSide, kMaxStillSide);
    decoder.close();
    if (!decoded || picture.isNull())
        return {};
    // Written as PNG, without loss, and so not through savePicture(), which writes JPEG; the
    // temporary file and the final rename work the same way.
    QSaveFile file(target);
    if (!file.open(QIODevice::WriteOnly) || !picture.save(&file, "PNG")) {
        file.cancelWriting();
        return {};
    }
    return file.commit() ? target : QString();
}

QString filmstripStripFor(const QString &path, const QString &kind)
{
    const QString absolute = QFileInfo(path).absoluteFilePath();
    if (absolute.isEmpty() || !QFile::exists(absolute))
        return {};
    // An image has no course of time to show, so its thumbnail serves as the strip.
    if (kind == QLatin1String("image"))
        return thumbnailFor(absolute, kind);
    if (kind != QLatin1String("video"))
        return {};
    const QString target = filmstripStripFilePath(absolute);
    if (isUsableCacheFile(target))
        return target;
    AVFormatContext *format = nullptr;
    AVCodecContext *codec = nullptr;
    int stream = -1;
    if (!openFirstVideoStream(absolute, &format, &stream, &codec))
        return {};
    // In microseconds. An unknown duration becomes 0, and then each slot shows the start.
    const qint64 duration = format->duration == AV_NOPTS_VALUE ? 0 : format->duration;
    QImage strip(kSlotWidth * kSlots, kSlotHeight, QImage::Format_RGB888);
    strip.fill(Qt::black);
    int decoded = 0;
    SwsContext *scaler = nullptr;
    {
        // The inner block ends the painter before the strip is saved; it must be done with the
        // image by then.
        QPainter painter(&strip);
        for (int i = 0; i < kSlots; ++i) {
            // Each slot shows the start of its eighth: an 80 s video is sampled at 0, 10, 20 and
            // so on up to 70 s, never at its very end.
            const qint64 t = duration < 1 ? 0 : i * duration / kSlots;
            QImage slot;
            // A slot that cannot be decoded stays black; the strip is given up only if none could
            // be.
            if (decodeFrameAt(format, stream, codec, t, slot, kSlotWidth, kSlotHeight, &scaler)) {
                painter.drawImage(kSlotWidth * i, 0, slot);
                ++decoded;
            }
        }
    }
    sws_freeContext(scaler);
    closeVideo(&format, &codec);
    if (decoded == 0 || !savePicture(strip, target))
        return {};
    return target;
}

// Returns the indices that have a usable tile after the call: first those already cached, in the
// order asked, then the new ones in ascending order. One that could not be rendered is missing
// from the list, so callers must match by value, not by position.
QList<qint64> renderFilmstripTiles(const QString &path, int level, const QList<qint64> &indices)
{
    QList<qint64> result;
    const QString absolute = QFileInfo(path).absoluteFilePath();
    if (absolute.isEmpty() || indices.isEmpty() || !QFile::exists(absolute))
        return result;
    QList<qint64> todo;
    for (qint64 index : indices) {
        if (isUsableCacheFile(filmstripTilePath(absolute, level, index)))
            result.append(index);
        else
            todo.append(index);
    }
    if (todo.isEmpty())
        return result;
    std::sort(todo.begin(), todo.end()); // seeks move forward through the file

    AVFormatContext *format = nullptr;
    AVCodecContext *codec = nullptr;
    int stream = -1;
    // The tiles found in the cache are still reported when the video cannot be opened.
    if (!openFirstVideoStream(absolute, &format, &stream, &codec))
        return result;
    // Seconds from one tile to the next, doubling with each level: 4 s at level 2, half a second
    // at level -1, where index 3 shows 1.5 s.
    const double step = std::pow(2.0, level);
    SwsContext *scaler = nullptr; // one for the whole batch: every tile has the same size
    for (qint64 index : todo) {
        const qint64 t = qint64(step * double(index) * 1'000'000.0);
        QImage tile;
        if (decodeFrameAt(format, stream, codec, t, tile, kSlotWidth, kSlotHeight, &scaler) &&
            savePicture(tile, filmstripTilePath(absolute, level, index)))
            result.append(index);
    }
    sws_freeContext(scaler);
    closeVideo(&format, &codec);
    return result;
}

// Deletes the oldest tiles until the rest fit the budget: twelve tiles of 1 MB under a budget of
// 10 MB lose two. Age is the time of writing, as showing a cached tile does not renew it.
// Thumbnails, strips and stills do not match the pattern and are neither counted nor deleted.
void purgeFilmstripTiles(qint64 budgetBytes)
{
    const QDir dir(thumbnailCacheDir());
    // QDir::Time alone lists the newest first; Reversed puts the oldest in front.
    const QFileInfoList tiles = dir.entryInfoList({QStringLiteral("*_v%1_t*.jpg").arg(kCacheVersion)}, QDir::Files,
                                                  QDir::Time | QDir::Reversed);
    qint64 total = 0;
    for (const QFileInfo &tile : tiles)
        total += tile.size();
    for (const QFileInfo &tile : tiles) {
        if (total <= budgetBytes)
            break;
        // A tile that cannot be deleted still counts towards the total, so the next ones go in its
        // place.
        if (QFile::remove(tile.absoluteFilePath()))
            total -= tile.size();
    }
}

// Removes the tiles of every level for the file as it is now. The key follows size and
// modification time, so this must run before the file is changed or deleted to find the tiles made
// from it.
void removeFilmstripTiles(const QString &path)
{
    if (path.isEmpty())
        return;
    const QDir dir(thumbnailCacheDir());
    for (const QString &tile : dir.entryList({thumbnailSourceKey(path) + QStringLiteral("_t*.jpg")}, QDir::Files))
        QFile::remove(dir.filePath(tile));
}
