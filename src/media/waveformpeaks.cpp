/*
 * Turns the first audio stream of a file into peak values, using FFmpeg to read and decode.
 * AudioInput owns the demuxer and decoder for one call; extractWaveformPeaks() runs it over the
 * whole file, and decodeWaveformBlock() seeks and reads one time range. Both reduce each sample to
 * its loudest channel through sampleMagnitude() and keep the largest value per slot.
 * computeBandEnergies() is separate: it takes samples already in memory and measures them after
 * filters made by makeBiquad().
 */
#include "media/waveformpeaks.h"

#include "media/mediatesthooks.h"
#include "media/mediatimeorigin.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
}

#include <QFileInfo>

#include <algorithm>
#include <cmath>
#include <cstdlib>

namespace {

// The divisor is the size of the most negative sample, so full scale gives at most 1.0: -32768 in
// 16 bits becomes exactly 1, and 32767 slightly less.
constexpr float kScale8 = 1.0f / 128.0f;
constexpr float kScale16 = 1.0f / 32768.0f;
constexpr float kScale32 = 1.0f / 2147483648.0f;
constexpr double kScale64 = 1.0 / 9223372036854775808.0;

// Unsigned 8-bit samples are centred on 128.
float magnitude8(uint8_t sample)
{
    return float(std::abs(int(sample) - 128)) * kScale8;
}

float magnitude64(int64_t sample)
{
    return float(std::abs(double(sample)) * kScale64); // the most negative sample too
}

// The first audio stream of a file with its decoder; frees everything it made on failure. The rate
// is the one the stream declares: a frame may have another, and a channel count of its own.
struct AudioInput {
    AVFormatContext *format = nullptr;
    AVCodecContext *codec = nullptr;
    AVPacket *packet = nullptr;
    AVFrame *frame = nullptr;
    int stream = -1;
    int sampleRate = 0;
    qint64 originUs = 0; // the file's time origin (mediatimeorigin.h)

    // Call once per object. After a failure the object may be half filled; the destructor releases
    // whatever was made.
    bool open(const QString &path)
    {
        const QString absolute = QFileInfo(path).absoluteFilePath();
        if (absolute.isEmpty())
            return false;
        const QByteArray utf8 = absolute.toUtf8();
        if (avformat_open_input(&format, utf8.constData(), nullptr, nullptr) < 0) {
            // avformat_open_input() frees the context itself when it fails, so there is nothing
            // left to close.
            format = nullptr;
            return false;
        }
        if (avformat_find_stream_info(format, nullptr) < 0)
            return false;
        for (unsigned i = 0; i < format->nb_streams; ++i) {
            if (format->streams[i]->codecpar->codec_type == AVMEDIA_TYPE_AUDIO) {
                stream = int(i);
                break;
            }
        }
        if (stream < 0)
            return false;
        // Lets the demuxer skip the other streams' data where it can. readPacket() still checks
        // the stream index, as packets of other streams may come through.
        for (unsigned i = 0; i < format->nb_streams; ++i)
            format->streams[i]->discard = int(i) == stream ? AVDISCARD_DEFAULT : AVDISCARD_ALL;
        originUs = mediaTimeOriginUs(format);
        const AVCodecParameters *par = format->streams[stream]->codecpar;
        const AVCodec *decoder = avcodec_find_decoder(par->codec_id);
        if (!decoder || !(codec = avcodec_alloc_context3(decoder)) ||
            avcodec_parameters_to_context(codec, par) < 0 || avcodec_open2(codec, decoder, nullptr) < 0)
            return false;
        // May still be below 1. extractWaveformPeaks() copes with that, decodeWaveformBlock()
        // gives up.
        sampleRate = codec->sample_rate >= 1 ? codec->sample_rate : par->sample_rate;
        packet = av_packet_alloc();
        frame = av_frame_alloc();
        return packet && frame;
    }

    AVStream *audio() const { return format->streams[stream]; }

    // Packets of the audio stream only.
    bool readPacket()
    {
        for (;;) {
            if (av_read_frame(format, packet) < 0)
                return false;
            if (packet->stream_index == stream)
                return true;
#ifdef TOVEL_MEDIA_TEST_HOOKS
            mediatesthooks::countUnusedPacket();
#endif
            av_packet_unref(packet);
        }
    }

    // Guards the sample access: without samples, channels or a known sample format there is
    // nothing that sampleMagnitude() could index.
    static bool usable(const AVFrame *f)
    {
        return f->nb_samples >= 1 && f->ch_layout.nb_channels >= 1 &&
               av_get_bytes_per_sample(AVSampleFormat(f->format)) > 0;
    }

    ~AudioInput()
    {
        av_frame_free(&frame);
        av_packet_free(&packet);
        avcodec_free_context(&codec);
        if (format)
            avformat_close_input(&format);
    }
};

// The loudest channel of one sample, over the frame's own channels.
float samplePeak(const AVFrame *frame, int index)
{
    const int channels = frame->ch_layout.nb_channels;
    float peak = 0.0f;
    // The maximum rather than the mean, so that channels in opposite phase do not cancel to
    // silence.
    for (int c = 0; c < channels; ++c)
        peak = std::max(peak, sampleMagnitude(frame, channels, c, index));
    return peak;
}

} // namespace

float sampleMagnitude(const AVFrame *frame, int channelCount, int channel, int sampleIndex)
{
    // Interleaved formats keep all channels in one plane: sample 10 of channel 1 in stereo is
    // element 21. The planar cases below take one plane per channel instead, through
    // extended_data, because data has room for only eight planes.
    const qsizetype interleaved = qsizetype(sampleIndex) * channelCount + channel;
    switch (frame->format) {
    case AV_SAMPLE_FMT_U8:
        return magnitude8(frame->data[0][interleaved]);
    case AV_SAMPLE_FMT_S16:
        return float(std::abs(int(reinterpret_cast<const int16_t *>(frame->data[0])[interleaved]))) * kScale16;
    case AV_SAMPLE_FMT_S32:
        // Widened to 64 bits first, since the magnitude of the most negative 32-bit sample does
        // not fit in 32 bits.
        return float(std::llabs(qint64(reinterpret_cast<const int32_t *>(frame->data[0])[interleaved]))) * kScale32;
    case AV_SAMPLE_FMT_FLT:
        // Floating-point samples are not scaled or clamped, so a signal above full scale gives
        // more than 1.
        return std::abs(reinterpret_cast<const float *>(frame->data[0])[interleaved]);
    case AV_SAMPLE_FMT_S64:
        return magnitude64(reinterpret_cast<const int64_t *>(frame->data[0])[interleaved]);
    case AV_SAMPLE_FMT_DBL:
        return float(std::abs(reinterpret_cast<const double *>(frame->data[0])[interleaved]));
    case AV_SAMPLE_FMT_U8P:
        return magnitude8(frame->extended_data[channel][sampleIndex]);
    case AV_SAMPLE_FMT_S16P:
        return float(std::abs(int(reinterpret_cast<const int16_t *>(frame->extended_data[channel])[sampleIndex]))) *
               kScale16;
    case AV_SAMPLE_FMT_S32P:
        return float(std::llabs(qint64(reinterpret_cast<const int32_t *>(frame->extended_data[channel])[sampleIndex]))) *
               kScale32;
    case AV_SAMPLE_FMT_S64P:
        return magnitude64(reinterpret_cast<const int64_t *>(frame->extended_data[channel])[sampleIndex]);
    case AV_SAMPLE_FMT_FLTP:
        return std::abs(reinterpret_cast<const float *>(frame->extended_data[channel])[sampleIndex]);
    case AV_SAMPLE_FMT_DBLP:
        return float(std::abs(reinterpret_cast<const double *>(frame->extended_data[channel])[sampleIndex]));
    default:
        // Other formats count as silence.
        return 0.0f;
    }
}

// Keeps the largest peak of each slot, so that short loud moments survive. The peaks 0.1, 0.4,
// 0.2, 0.9, 0.3 put into two slots fall into slots 0, 0, 0, 1, 1 and give 0.4 and 0.9. A list that
// is already short enough comes back unchanged, never stretched.
QList<float> downsamplePeaksMax(const QList<float> &peaks, int targetCount)
{
    if (peaks.isEmpty() || targetCount < 1)
        return {};
    if (peaks.size() <= targetCount)
        return peaks;
    QList<float> result(targetCount, 0.0f);
    const qint64 size = peaks.size();
    for (qint64 i = 0; i < size; ++i) {
        const qint64 slot = std::clamp<qint64>(i * targetCount / size, 0, targetCount - 1);
        result[slot] = std::max(result[slot], peaks[i]);
    }
    return result;
}

// With a declared length, each sample goes straight into its final slot. Without one, peaks of
// short groups are collected first and reduced at the end, when the length is known.
MediaWaveform::Dense extractWaveformPeaks(const QString &path, int peaksPerSecond, int maxPeaks)
{
    MediaWaveform::Dense result;
    if (peaksPerSecond < 1 || maxPeaks < 1)
        return result;
    AudioInput input;
    if (!input.open(path))
        return result;
    const AVStream *stream = input.audio();
    const int rate = input.sampleRate;

    // The declared length in samples at the stream's rate, from the stream if it has one, else
    // from the container, whose duration is in microseconds. 0 means unknown.
    qint64 declared = 0;
    if (rate >= 1) {
        if (stream->duration >= 1 && stream->time_base.num >= 1 && stream->time_base.den >= 1)
            declared = av_rescale_q(stream->duration, stream->time_base, AVRational{1, rate});
        else if (input.format->duration >= 1)
            declared = av_rescale(input.format->duration, rate, 1'000'000);
    }
    double seconds = 0.0;
    qint64 count = 0;
    QList<float> peaks;
    QList<float> collected;
    // About 5 ms per group: 240 samples at 48000 Hz. Without a declared length the result is
    // therefore no finer than about 200 peaks per second.
    const int group = rate >= 1 ? std::max(1, rate / 200) : 1;
    if (declared >= 1) {
        seconds = double(declared) / rate;
        // One slot at least, maxPeaks at most. Ten seconds at 100 peaks per second give 1000
        // slots.
        count = std::max<qint64>(1, std::min<qint64>(maxPeaks, qint64(std::ceil(peaksPerSecond * seconds))));
        peaks = QList<float>(count, 0.0f);
    }

    qint64 seen = 0;
    float running = 0.0f;
    int inGroup = 0;
    const auto take = [&](const AVFrame *frame) {
        // Skipped frames do not advance seen, which counts only the samples that were measured.
        if (!input.usable(frame))
            return;
        for (int i = 0; i < frame->nb_samples; ++i, ++seen) {
            const float p = samplePeak(frame, i);
            if (declared >= 1) {
                // With 1000 slots for 480000 declared samples, sample 24000 falls into slot 50.
                // Samples beyond the declared length all go into the last slot.
                const qint64 slot = std::clamp<qint64>(count * seen / declared, 0, count - 1);
                peaks[slot] = std::max(peaks[slot], p);
            } else {
                running = std::max(running, p);
                if (++inGroup == group) {
                    collected.append(running);
                    running = 0.0f;
                    inGroup = 0;
                }
            }
        }
    };
    const auto receive = [&] {
        // Takes frames until the decoder wants more input, so that it can accept the next packet.
        while (avcodec_receive_frame(input.codec, input.frame) >= 0) {
            take(input.frame);
            av_frame_unref(input.frame);
        }
    };
    while (input.readPacket()) {
        const int sent = avcodec_send_packet(input.codec, input.packet);
        av_packet_unref(input.packet);
        // A packet the decoder rejects is skipped, so one damaged place does not end the waveform.
        if (sent < 0)
            continue;
        receive();
    }
    // A null packet tells the decoder that the input has ended, and it hands out the frames it
    // still holds back.
    avcodec_send_packet(input.codec, nullptr);
    receive();
    // The last group is usually not full; without this its samples would be lost.
    if (declared < 1 && inGroup > 0)
        collected.append(running);

    if (seen == 0) {
        // Nothing could be decoded but the length is known: a flat line of 0.15 over the declared
        // duration. With no length either, the result stays empty.
        if (declared >= 1) {
            result.peaks = QList<float>(count, 0.15f);
            result.durationSeconds = seconds;
        }
        return result;
    }
    if (declared >= 1) {
        result.durationSeconds = seconds;
        // Up to about a tenth may be missing before the result is adjusted. With 480000 samples
        // declared at 48000 Hz and 240000 decoded, the peak in slot 100 moves to slot 200 and the
        // duration becomes 5 s instead of 10 s.
        if (declared > seen + seen / 10) {
            // Far less decoded than declared: stretch what there is over the whole width.
            QList<float> stretched(count, 0.0f);
            for (qint64 i = 0; i < count; ++i) {
                if (peaks[i] == 0.0f)
                    continue;
                const qint64 slot = std::clamp<qint64>(i * declared / seen, 0, count - 1);
                stretched[slot] = std::max(stretched[slot], peaks[i]);
            }
            peaks = stretched;
            result.durationSeconds = double(seen) / rate;
        }
        result.peaks = peaks;
        return result;
    }
    const double length = rate >= 1 ? double(seen) / rate : 0.0;
    // An unknown rate gives a length of 0 and so a single peak for everything. For 2.5 s at 100
    // peaks per second, the target is 250.
    int target = int(std::min<double>(maxPeaks, std::ceil(peaksPerSecond * length)));
    if (target < 2)
        target = 1;
    result.peaks = downsamplePeaksMax(collected, target);
    result.durationSeconds = length;
    return result;
}

// Returns either a value for every slot of the range or an empty list. Slots of the range that no
// sample reached, such as those after the end of the audio, hold 0.
QList<float> decodeWaveformBlock(const QString &path, double startSeconds, double endSeconds, int peaksPerSecond)
{
    // Written with a negation so that a NaN time is refused too.
    if (peaksPerSecond < 1 || !(startSeconds < endSeconds))
        return {};
    AudioInput input;
    if (!input.open(path) || input.sampleRate < 1)
        return {};
    const double s = std::max(startSeconds, 0.0);
    const int count = int(std::ceil((endSeconds - s) * peaksPerSecond));
    if (count < 1)
        return {};
    QList<float> result(count, 0.0f);
    const AVStream *stream = input.audio();
    const AVRational timeBase = stream->time_base;
    const double originSeconds = double(input.originUs) / 1'000'000.0;
    // The caller's times count from the file's origin, so the origin is added before seeking. The
    // seek lands at or before the start, and the samples before it are skipped below. Its result
    // is not checked: after a failed seek, reading goes on from the current position.
    av_seek_frame(input.format, input.stream,
                  av_rescale_q(input.originUs + qint64(s * 1'000'000), AVRational{1, 1'000'000}, timeBase),
                  AVSEEK_FLAG_BACKWARD);
    avcodec_flush_buffers(input.codec);

    // The expected start of the next frame, used when a frame has no timestamp. A first frame
    // without one is taken to begin at the start of the range.
    double running = s;
    bool reached = false;
    bool complete = false;
    while (!complete && input.readPacket()) {
        const int sent = avcodec_send_packet(input.codec, input.packet);
        av_packet_unref(input.packet);
        if (sent < 0)
            continue;
        while (avcodec_receive_frame(input.codec, input.frame) >= 0) {
            const AVFrame *frame = input.frame;
            if (input.usable(frame)) {
                qint64 stamp = frame->best_effort_timestamp;
                if (stamp == AV_NOPTS_VALUE)
                    stamp = frame->pts;
                // Seconds from the file's origin: stamp 96000 in a time base of 1/48000 with an
                // origin of 0.5 s gives 1.5 s.
                const double start = stamp != AV_NOPTS_VALUE
                                         ? double(stamp) * timeBase.num / timeBase.den - originSeconds
                                         : running;
                // The frame's own rate comes first, because a wrong rate would shift its samples
                // in time.
                const double rate = frame->sample_rate >= 1 ? frame->sample_rate : input.sampleRate;
                if (start >= endSeconds) {
                    complete = true;
                } else {
                    const double end = start + frame->nb_samples / rate;
                    // Advanced even for frames that end before the range, to keep the fallback
                    // time right.
                    running = end;
                    if (s < end) {
                        for (int i = 0; i < frame->nb_samples; ++i) {
                            const double t = start + i / rate;
                            if (t < s)
                                continue;
                            // For a range starting at 60 s with 100 values per second, a sample at
                            // 61.237 s goes into slot 123. The last frame may reach past the
                            // range, hence the check of the upper bound.
                            const int slot = int(peaksPerSecond * (t - s));
                            if (slot < 0 || slot >= count)
                                continue;
                            result[slot] = std::max(result[slot], samplePeak(frame, i));
                            reached = true;
                        }
                    }
                }
            }
            av_frame_unref(input.frame);
        }
    }
    // Tells silence from absence: a silent range gives zeros, a range without any sample gives an
    // empty list, which the block cache shows as missing.
    return reached ? result : QList<float>();
}

// Computes a second-order low-pass or high-pass section. All coefficients are divided by a0, so
// the leading feedback coefficient is 1 and is not stored. The low-pass passes a constant signal
// unchanged, while the high-pass coefficients b0, b1 and b2 add up to 0 and remove it. The sample
// rate and q must be above 0.
Biquad makeBiquad(double cornerFrequency, double sampleRate, double q, bool highPass)
{
    Biquad filter;
    // Keeps the corner below half the sample rate, where the formulas stop making sense: 3000 Hz
    // at a rate of 4000 becomes 1800 Hz.
    const double fc = std::max(1.0, std::min(cornerFrequency, 0.45 * sampleRate));
    const double w0 = fc * 6.283185307179586 / sampleRate;
    const double c = std::cos(w0);
    const double alpha = std::sin(w0) / (2.0 * q);
    const double a0 = 1.0 + alpha;
    if (highPass) {
        filter.b1 = -(1.0 + c) / a0;
        filter.b0 = filter.b2 = 0.5 * (1.0 + c) / a0;
    } else {
        filter.b1 = (1.0 - c) / a0;
        filter.b0 = filter.b2 = 0.5 * (1.0 - c) / a0;
    }
    filter.a1 = -2.0 * c / a0;
    filter.a2 = (1.0 - alpha) / a0;
    return filter;
}

// Expects interleaved stereo, so samples must hold 2 × frameCount values. Returns one value from
// 0.05 to 1 per bucket, relative to the loudest moment of this input; levels of different calls
// are not comparable.
QVariantList computeBandEnergies(const float *samples, int frameCount, int sampleRate, int buckets)
{
    if (!samples || frameCount < 1 || buckets < 1 || sampleRate < 1)
        return {};
    // Two high-pass and two low-pass sections in series leave roughly 300 to 3000 Hz, with a
    // steeper slope than one section per edge. They are made anew for each call, so no filter
    // state carries over.
    Biquad sections[4] = {makeBiquad(300.0, sampleRate, 0.5411961, true), makeBiquad(300.0, sampleRate, 1.30656296, true),
                          makeBiquad(3000.0, sampleRate, 0.5411961, false),
                          makeBiquad(3000.0, sampleRate, 1.30656296, false)};
    QList<float> envelope(buckets, 0.0f);
    float loudest = 0.0f;
    for (qint64 i = 0; i < frameCount; ++i) {
        double y = (double(samples[2 * i]) + double(samples[2 * i + 1])) * 0.5;
        // By reference, because each section remembers earlier samples; a copy would lose that
        // memory. The samples must pass in order for the same reason.
        for (Biquad &section : sections)
            y = section.process(y);
        const float m = float(std::abs(y));
        // With 48000 frames and 100 buckets, frame 24000 falls into bucket 50. With more buckets
        // than frames, some stay at 0 and end at the lower limit.
        const qint64 bucket = std::clamp<qint64>(i * buckets / frameCount, 0, buckets - 1);
        envelope[bucket] = std::max(envelope[bucket], m);
        loudest = std::max(loudest, m);
    }
    // Near silence is not blown up to full height: the scale becomes 0 and every bucket gets 0.05.
    // Otherwise, with a loudest value of 0.5, an envelope of 0.125 gives 0.25.
    const double scale = loudest > 1e-6f ? 1.0 / loudest : 0.0;
    QVariantList result;
    result.reserve(buckets);
    for (float v : envelope)
        result.append(std::max(0.05, std::min(1.0, v * scale)));
    return result;
}
