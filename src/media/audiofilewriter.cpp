/*
 * Encodes interleaved float samples to 16-bit FLAC through FFmpeg, writing to a ".part" file that
 * is renamed to the target once complete. openFlacWriter builds the container, encoder and
 * reusable frame; writeFlacSamples collects input in pending and passes whole frames to
 * encodeFlacFrame, whose packets drainFlacPackets moves into the file. finishFlacWriter sends the
 * remainder, flushes, closes and renames, while abortFlacWriter closes and deletes the partial
 * file. Every step shares the state in AudioFileWriter, and the open must succeed before samples
 * are accepted.
 */
#include "media/audiofilewriter.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/channel_layout.h>
}

#include <QFile>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <system_error>

namespace {

// Returns false so that callers can report and leave in one statement. Failures in openFlacWriter
// use the default and free the partly built state; later ones pass false, which leaves the objects
// to abortFlacWriter or the deleter.
bool fail(AudioFileWriter *writer, QString *error, const char *text, bool release = true)
{
    if (error)
        *error = QString::fromLatin1(text);
    if (release)
        releaseFlacWriterFfmpeg(writer);
    return false;
}

// Takes packets until the encoder has none ready. EAGAIN (it wants more input) is the normal end
// after a frame, EOF the end after the flush, so both count as success.
bool drainFlacPackets(AudioFileWriter *writer, QString *error)
{
    for (;;) {
        const int received = avcodec_receive_packet(writer->codec, writer->packet);
        if (received == AVERROR(EAGAIN) || received == AVERROR_EOF)
            return true;
        if (received < 0)
            return fail(writer, error, "Failed to read an encoded audio packet", false);
        // The encoder counts in 1/sampleRate, but writing the header may have given the stream
        // another time base, so the times are converted for each packet.
        av_packet_rescale_ts(writer->packet, writer->codec->time_base, writer->stream->time_base);
        writer->packet->stream_index = writer->stream->index;
        const int written = av_interleaved_write_frame(writer->format, writer->packet);
        av_packet_unref(writer->packet);
        if (written < 0)
            return fail(writer, error, "Failed to write an audio packet", false);
    }
}

// One frame of `frames` samples per channel (frameSize, or fewer for the last one).
bool encodeFlacFrame(AudioFileWriter *writer, const float *samples, int frames, QString *error)
{
    // The encoder may still hold a reference to the buffer of the previous frame. This gives the
    // frame a buffer of its own in that case, so it must come before the data pointer is taken.
    if (av_frame_make_writable(writer->frame) < 0)
        return fail(writer, error, "Audio frame not writable", false);
    writer->frame->nb_samples = frames;
    auto *target = reinterpret_cast<int16_t *>(writer->frame->data[0]);
    const qsizetype count = qsizetype(frames) * writer->channels;
    // Clamping comes before scaling, so loud input saturates instead of wrapping: 1.5 becomes
    // 32767, 0.5 becomes 16384 (16383.5 rounded away from zero) and -1 becomes -32767.
    for (qsizetype i = 0; i < count; ++i)
        target[i] = int16_t(std::lroundf(std::clamp(samples[i], -1.0f, 1.0f) * 32767.0f));
    // With a time base of one sample the time is the count of samples sent before: full frames of
    // 4608 get 0, 4608, 9216.
    writer->frame->pts = writer->nextPts;
    writer->nextPts += frames;
    if (avcodec_send_frame(writer->codec, writer->frame) < 0)
        return fail(writer, error, "Audio encoder rejected a frame", false);
    return drainFlacPackets(writer, error);
}

} // namespace

FlacWriterPtr makeFlacWriter()
{
    return FlacWriterPtr(new AudioFileWriter);
}

void releaseFlacWriterFfmpeg(AudioFileWriter *writer)
{
    if (!writer)
        return;
    releaseWriterFfmpeg(writer->format, writer->codec, writer->stream, writer->frame, writer->packet);
}

void releaseWriterFfmpeg(AVFormatContext *&format, AVCodecContext *&codec, AVStream *&stream, AVFrame *&frame,
                         AVPacket *&packet)
{
    av_frame_free(&frame);
    av_packet_free(&packet);
    avcodec_free_context(&codec);
    if (format) {
        // Freeing the format context does not close its file, so the file is closed first, and
        // only where the container format uses one.
        if (format->pb && !(format->oformat->flags & AVFMT_NOFILE))
            avio_closep(&format->pb);
        avformat_free_context(format);
        format = nullptr;
    }
    stream = nullptr;
}

// Sets the writer up from scratch, also when it was used before. After a failure the FFmpeg
// objects are gone but partPath stays set, so aborting or dropping the writer still removes a file
// already created.
bool openFlacWriter(AudioFileWriter *writer, const QString &path, int sampleRate, int channels, QString *error)
{
    if (sampleRate < 1 || channels < 1)
        return fail(writer, error, "Invalid audio format");
    releaseFlacWriterFfmpeg(writer);
    writer->targetPath = path;
    writer->partPath = path + QStringLiteral(".part");
    writer->channels = channels;
    writer->nextPts = 0;
    writer->finished = false;
    writer->pending.clear();
    if (QFile::exists(writer->partPath))
        QFile::remove(writer->partPath);

    const QByteArray part = writer->partPath.toUtf8();
    if (avformat_alloc_output_context2(&writer->format, nullptr, "flac", part.constData()) < 0 || !writer->format)
        return fail(writer, error, "Could not create the audio container");
    const AVCodec *encoder = avcodec_find_encoder(AV_CODEC_ID_FLAC);
    if (!encoder)
        return fail(writer, error, "FLAC encoder not available");
    writer->stream = avformat_new_stream(writer->format, nullptr);
    if (!writer->stream)
        return fail(writer, error, "Could not create the audio stream");
    writer->codec = avcodec_alloc_context3(encoder);
    if (!writer->codec)
        return fail(writer, error, "Could not allocate the audio encoder");
    writer->codec->sample_fmt = AV_SAMPLE_FMT_S16;
    writer->codec->sample_rate = sampleRate;
    av_channel_layout_default(&writer->codec->ch_layout, channels);
    writer->codec->time_base = AVRational{1, sampleRate};
    // Has to be set before the encoder opens, since it decides where the codec header goes.
    if (writer->format->oformat->flags & AVFMT_GLOBALHEADER)
        writer->codec->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
    if (avcodec_open2(writer->codec, encoder, nullptr) < 0)
        return fail(writer, error, "Could not open the FLAC encoder");
    // Copied after avcodec_open2, because opening the encoder fills in the header data the
    // container needs.
    if (avcodec_parameters_from_context(writer->stream->codecpar, writer->codec) < 0)
        return fail(writer, error, "Could not create the audio stream");
    writer->stream->time_base = writer->codec->time_base;
    // A frame size of 0 means the encoder sets no fixed size; 4608 is used then.
    writer->frameSize = writer->codec->frame_size > 0 ? writer->codec->frame_size : 4608;

    if (!(writer->format->oformat->flags & AVFMT_NOFILE) &&
        avio_open(&writer->format->pb, part.constData(), AVIO_FLAG_WRITE) < 0)
        return fail(writer, error, "Could not open the audio file for writing");
    if (avformat_write_header(writer->format, nullptr) < 0)
        return fail(writer, error, "Could not write the audio header");

    writer->packet = av_packet_alloc();
    writer->frame = av_frame_alloc();
    if (!writer->packet || !writer->frame)
        return fail(writer, error, "Could not allocate audio buffers");
    // Format, channel layout and sample count determine the size of the buffer that
    // av_frame_get_buffer allocates, so they are set before it.
    writer->frame->format = AV_SAMPLE_FMT_S16;
    writer->frame->sample_rate = sampleRate;
    writer->frame->nb_samples = writer->frameSize;
    if (av_channel_layout_copy(&writer->frame->ch_layout, &writer->codec->ch_layout) < 0 ||
        av_frame_get_buffer(writer->frame, 0) < 0)
        return fail(writer, error, "Could not allocate the audio frame");
    writer->pending.reserve(size_t(writer->frameSize) * size_t(channels));
    return true;
}

// Accepts blocks of any length. With frames of 4608 stereo samples (9216 floats), 2000 floats
// pending plus 10000 new sample pairs make 22000 floats: two frames are encoded and 3568 floats
// wait for the next call.
bool writeFlacSamples(AudioFileWriter *writer, const float *interleaved, int frames, QString *error)
{
    if (!writer || !writer->codec || !writer->frame)
        return fail(writer, error, "Audio writer is not open", false);
    if (frames < 1)
        return true;
    writer->pending.insert(writer->pending.end(), interleaved, interleaved + qsizetype(frames) * writer->channels);
    const size_t frameFloats = size_t(writer->frameSize) * size_t(writer->channels);
    size_t done = 0;
    bool ok = true;
    while (writer->pending.size() - done >= frameFloats) {
        if (!encodeFlacFrame(writer, writer->pending.data() + done, writer->frameSize, error)) {
            ok = false;
            break;
        }
        done += frameFloats;
    }
    // Encoded samples are removed in one go after the loop, which moves the remainder once instead
    // of once per frame. After a failure the frames encoded before it are still removed.
    writer->pending.erase(writer->pending.begin(), writer->pending.begin() + qsizetype(done));
    return ok;
}

// A repeated call after success returns true without touching the file. The order is fixed:
// remainder, encoder flush, trailer, close, rename.
bool finishFlacWriter(AudioFileWriter *writer, QString *error)
{
    if (writer && writer->finished)
        return true;
    if (!writer || !writer->codec || !writer->format || !writer->frame)
        return fail(writer, error, "Audio writer is not open", false);
    if (!writer->pending.empty()) {
        // FLAC allows a shorter last frame: the file ends exactly where the samples end.
        const int frames = int(writer->pending.size() / size_t(writer->channels));
        if (!encodeFlacFrame(writer, writer->pending.data(), frames, error))
            return false;
        writer->pending.clear();
    }
    // A null frame tells the encoder that no more input follows, so it gives out the packets it
    // still holds.
    if (avcodec_send_frame(writer->codec, nullptr) < 0)
        return fail(writer, error, "Could not flush the audio encoder", false);
    if (!drainFlacPackets(writer, error))
        return false;
    if (av_write_trailer(writer->format) < 0)
        return fail(writer, error, "Could not write the audio trailer", false);
    // Closing writes out the buffered bytes, so the file is complete before it appears under its
    // final name.
    releaseFlacWriterFfmpeg(writer);
    // One rename that replaces an older file: a failed move leaves that file as it was.
    std::error_code moved;
    std::filesystem::rename(std::filesystem::path(QFile::encodeName(writer->partPath).toStdString()),
                            std::filesystem::path(QFile::encodeName(writer->targetPath).toStdString()), moved);
    // finished stays false here, so a later abort or drop deletes the ".part" file.
    if (moved)
        return fail(writer, error, "Could not move the audio file into place", false);
    writer->finished = true;
    return true;
}

// Does nothing for a null or finished writer, so the finished file is never touched. Clearing
// partPath makes a second call harmless.
void abortFlacWriter(AudioFileWriter *writer)
{
    if (!writer || writer->finished)
        return;
    releaseFlacWriterFfmpeg(writer);
    if (!writer->partPath.isEmpty() && QFile::exists(writer->partPath))
        QFile::remove(writer->partPath);
    writer->partPath.clear();
}

void deleteFlacWriter(AudioFileWriter *writer)
{
    abortFlacWriter(writer);
    delete writer;
}
