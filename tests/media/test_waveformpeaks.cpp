#include "media/clipdecoder.h"
#include "media/mediatesthooks.h"
#include "media/waveformpeaks.h"
#include "mediatestutil.h"

#include "support/tempdirtest.h"

#include <gtest/gtest.h>

#include <QFile>

extern "C" {
#include <libavformat/avformat.h>
#include <libavutil/frame.h>
}

#include <cmath>
#include <limits>
#include <vector>

using namespace tovel::test;

namespace {

class WaveformPeaksTest : public TempDirTest {
protected:
    static QString audioFile(const char *signal, double seconds, int rate, int channels, const char *format,
                             double frequency = 440.0, double amplitude = 0.5)
    {
        AudioFixture fixture;
        fixture.signal = QString::fromLatin1(signal);
        fixture.seconds = seconds;
        fixture.sampleRate = rate;
        fixture.channels = channels;
        fixture.format = QString::fromLatin1(format);
        fixture.frequency = frequency;
        fixture.amplitude = amplitude;
        return mediatest::audio(fixture);
    }

    // A copy of a FLAC file whose STREAMINFO declares `totalSamples` (0: no length), cut before the
    // first audio frame when `headerOnly`.
    QString patchedFlac(const QString &source, qint64 totalSamples, bool headerOnly, const QString &name)
    {
        QFile in(source);
        EXPECT_TRUE(in.open(QIODevice::ReadOnly));
        QByteArray bytes = in.readAll();
        EXPECT_TRUE(bytes.startsWith("fLaC"));
        char *info = bytes.data() + 8; // the STREAMINFO block's data
        info[13] = char((uchar(info[13]) & 0xF0) | ((totalSamples >> 32) & 0x0F));
        for (int i = 0; i < 4; ++i)
            info[14 + i] = char((totalSamples >> (24 - 8 * i)) & 0xFF);
        if (headerOnly)
            bytes.truncate(bytes.indexOf(QByteArray("\xff\xf8", 2)));
        QFile out(tempPath(name));
        EXPECT_TRUE(out.open(QIODevice::WriteOnly));
        out.write(bytes);
        return out.fileName();
    }

    // The file's samples as the editor's reader gives them, at the file's own rate.
    static std::vector<float> samplesOf(const QString &path, int rate)
    {
        ClipDecoder decoder;
        EXPECT_TRUE(decoder.open(path));
        std::vector<float> all;
        std::vector<float> block(2 * 4096);
        qint64 frames = 0;
        for (int got; (got = decoder.decodeAudio(frames * 1'000'000 / rate, 4096, rate, block.data())) > 0;) {
            all.insert(all.end(), block.begin(), block.begin() + got * 2);
            frames += got;
        }
        return all;
    }
};

TEST_F(WaveformPeaksTest, DensePeaksAreTheLargestMagnitudePerSlot)
{
    const QString path = audioFile("clicks", 10.0, 48000, 2, "wav");
    const MediaWaveform::Dense dense = extractWaveformPeaks(path, 100, 1'048'576);
    ASSERT_EQ(dense.peaks.size(), 1000);
    EXPECT_DOUBLE_EQ(dense.durationSeconds, 10.0);
    const std::vector<float> samples = samplesOf(path, 48000);
    ASSERT_EQ(samples.size(), 480'000u * 2);
    for (int slot = 0; slot < 1000; ++slot) {
        float expected = 0.0f;
        for (size_t i = size_t(slot) * 480 * 2; i < size_t(slot + 1) * 480 * 2; ++i)
            expected = std::max(expected, std::abs(samples[i]));
        ASSERT_FLOAT_EQ(dense.peaks[slot], expected) << slot;
    }
    EXPECT_GT(dense.peaks[0], 0.4f);  // a click
    EXPECT_EQ(dense.peaks[10], 0.0f); // between clicks

    // Capped: 500 peaks of 960 samples each.
    const MediaWaveform::Dense capped = extractWaveformPeaks(path, 100, 500);
    ASSERT_EQ(capped.peaks.size(), 500);
    for (int slot = 0; slot < 500; ++slot)
        ASSERT_FLOAT_EQ(capped.peaks[slot], std::max(dense.peaks[2 * slot], dense.peaks[2 * slot + 1])) << slot;
}

TEST_F(WaveformPeaksTest, FailuresGiveNothing)
{
    const QString path = audioFile("sine", 1.0, 48000, 2, "wav");
    for (const auto &[pps, max] : {std::pair{0, 100}, std::pair{100, 0}}) {
        const MediaWaveform::Dense dense = extractWaveformPeaks(path, pps, max);
        EXPECT_TRUE(dense.peaks.isEmpty());
        EXPECT_EQ(dense.durationSeconds, 0.0);
    }
    VideoFixture silentVideo;
    silentVideo.seconds = 0.5;
    for (const QString &nothing : {tempPath(QStringLiteral("missing.wav")), mediatest::video(silentVideo), QString()}) {
        EXPECT_TRUE(extractWaveformPeaks(nothing, 100, 1000).peaks.isEmpty());
        EXPECT_EQ(extractWaveformPeaks(nothing, 100, 1000).durationSeconds, 0.0);
        EXPECT_TRUE(decodeWaveformBlock(nothing, 0.0, 1.0, 100).isEmpty());
    }
}

TEST_F(WaveformPeaksTest, DeclaredLengthAgainstWhatDecodes)
{
    const int rate = 8000;
    const QString thirty = audioFile("sine", 30.0, rate, 1, "flac");

    // Declares 60 s, decodes 30 s: stretched over the whole width, every other value.
    const MediaWaveform::Dense stretched =
        extractWaveformPeaks(patchedFlac(thirty, 60LL * rate, false, QStringLiteral("sixty.flac")), 100, 1'048'576);
    ASSERT_EQ(stretched.peaks.size(), 6000);
    EXPECT_DOUBLE_EQ(stretched.durationSeconds, 30.0);
    for (int i = 0; i < 6000; ++i)
        ASSERT_EQ(stretched.peaks[i] > 0.0f, i % 2 == 0) << i;

    // Declares 32 s, decodes 30 s: kept in place, the last 200 values empty.
    const MediaWaveform::Dense kept =
        extractWaveformPeaks(patchedFlac(thirty, 32LL * rate, false, QStringLiteral("thirtytwo.flac")), 100, 1'048'576);
    ASSERT_EQ(kept.peaks.size(), 3200);
    EXPECT_DOUBLE_EQ(kept.durationSeconds, 32.0);
    for (int i = 0; i < 3200; ++i)
        ASSERT_EQ(kept.peaks[i] > 0.0f, i < 3000) << i;

    // Declares 5 s, decodes nothing: a flat placeholder.
    const MediaWaveform::Dense placeholder =
        extractWaveformPeaks(patchedFlac(thirty, 5LL * rate, true, QStringLiteral("empty.flac")), 100, 1'048'576);
    ASSERT_EQ(placeholder.peaks.size(), 500);
    EXPECT_DOUBLE_EQ(placeholder.durationSeconds, 5.0);
    EXPECT_TRUE(std::all_of(placeholder.peaks.begin(), placeholder.peaks.end(), [](float v) { return v == 0.15f; }));
}

TEST_F(WaveformPeaksTest, UndeclaredLengthIsCollectedThenReduced)
{
    const QString clicks = audioFile("clicks", 3.0, 44100, 2, "flac");
    const QString undeclared = patchedFlac(clicks, 0, false, QStringLiteral("nolength.flac"));
    const MediaWaveform::Dense dense = extractWaveformPeaks(undeclared, 100, 1'048'576);
    ASSERT_EQ(dense.peaks.size(), 300);
    EXPECT_DOUBLE_EQ(dense.durationSeconds, 3.0);
    // Collected every 220 samples, then reduced by maximum: the clicks stand where they are, give
    // or take the one slot by which the two groupings differ.
    const MediaWaveform::Dense declared = extractWaveformPeaks(clicks, 100, 1'048'576);
    ASSERT_EQ(declared.peaks.size(), 300);
    const auto loudNear = [](const QList<float> &peaks, int i) {
        for (int j = std::max(0, i - 1); j <= std::min(int(peaks.size()) - 1, i + 1); ++j) {
            if (peaks[j] > 0.01f)
                return true;
        }
        return false;
    };
    int loud = 0;
    for (int i = 0; i < 300; ++i) {
        if (dense.peaks[i] > 0.01f) {
            ++loud;
            EXPECT_TRUE(loudNear(declared.peaks, i)) << i;
        }
        if (declared.peaks[i] > 0.01f) {
            EXPECT_TRUE(loudNear(dense.peaks, i)) << i;
        }
    }
    EXPECT_GE(loud, 6); // six clicks in three seconds
    EXPECT_EQ(extractWaveformPeaks(undeclared, 1, 1).peaks.size(), 1);
}

TEST(WaveformPeaks, SampleMagnitudeOfEveryFormat)
{
    struct Case { AVSampleFormat format; double value; float magnitude; };
    const Case cases[] = {
        {AV_SAMPLE_FMT_S16, -32768, 1.0f},          {AV_SAMPLE_FMT_S16, 32767, 32767.0f / 32768.0f},
        {AV_SAMPLE_FMT_S16P, -16384, 0.5f},         {AV_SAMPLE_FMT_S32, -2147483648.0, 1.0f},
        {AV_SAMPLE_FMT_S32P, 1073741824.0, 0.5f},   {AV_SAMPLE_FMT_FLT, -1.25, 1.25f},
        {AV_SAMPLE_FMT_FLTP, 0.5, 0.5f},            {AV_SAMPLE_FMT_DBL, -0.75, 0.75f},
        {AV_SAMPLE_FMT_DBLP, 0.25, 0.25f},          {AV_SAMPLE_FMT_U8, 0, 1.0f},
        {AV_SAMPLE_FMT_U8, 255, 127.0f / 128.0f},   {AV_SAMPLE_FMT_U8P, 64, 0.5f},
        {AV_SAMPLE_FMT_S64, -9223372036854775808.0, 1.0f}, {AV_SAMPLE_FMT_S64P, 4611686018427387904.0, 0.5f},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.format);
        AVFrame *frame = av_frame_alloc();
        frame->format = c.format;
        frame->nb_samples = 4;
        av_channel_layout_default(&frame->ch_layout, 2);
        ASSERT_GE(av_frame_get_buffer(frame, 0), 0);
        const bool planar = av_sample_fmt_is_planar(c.format);
        // Channel 1, sample 2 carries the value; everything else is silence (128 in unsigned 8-bit).
        const bool unsigned8 = av_get_packed_sample_fmt(c.format) == AV_SAMPLE_FMT_U8;
        for (int p = 0; p < (planar ? 2 : 1); ++p)
            memset(frame->extended_data[p], unsigned8 ? 128 : 0, size_t(frame->linesize[0]));
        const int position = planar ? 2 : 2 * 2 + 1;
        uint8_t *plane = frame->extended_data[planar ? 1 : 0];
        switch (av_get_packed_sample_fmt(c.format)) {
        case AV_SAMPLE_FMT_S16: reinterpret_cast<int16_t *>(plane)[position] = int16_t(c.value); break;
        case AV_SAMPLE_FMT_S32: reinterpret_cast<int32_t *>(plane)[position] = int32_t(c.value); break;
        case AV_SAMPLE_FMT_FLT: reinterpret_cast<float *>(plane)[position] = float(c.value); break;
        case AV_SAMPLE_FMT_DBL: reinterpret_cast<double *>(plane)[position] = c.value; break;
        case AV_SAMPLE_FMT_U8: reinterpret_cast<uint8_t *>(plane)[position] = uint8_t(c.value); break;
        case AV_SAMPLE_FMT_S64:
            reinterpret_cast<int64_t *>(plane)[position] =
                c.value < -9.2e18 ? std::numeric_limits<int64_t>::min() : int64_t(c.value);
            break;
        default: FAIL();
        }
        EXPECT_FLOAT_EQ(sampleMagnitude(frame, 2, 1, 2), c.magnitude);
        EXPECT_EQ(sampleMagnitude(frame, 2, 0, 2), 0.0f);
        av_frame_free(&frame);
    }
}

// Every sample format that FFmpeg's decoders give draws its waveform: a tone at half scale on the
// left for half a second, then at a quarter on the right, in files made by the ffmpeg command with
// the encoder whose decoder gives that format. The dense peaks and the blocks show both halves.
TEST_F(WaveformPeaksTest, EveryDecodedSampleFormatDrawsItsTone)
{
    struct Case { const char *encoder; const char *container; AVSampleFormat decoded; float tolerance; };
    const Case cases[] = {
        {"pcm_u8", "wav", AV_SAMPLE_FMT_U8, 0.01f},           {"pcm_s8_planar", "nut", AV_SAMPLE_FMT_U8P, 0.01f},
        {"pcm_s16le", "wav", AV_SAMPLE_FMT_S16, 0.001f},      {"pcm_s16le_planar", "nut", AV_SAMPLE_FMT_S16P, 0.001f},
        {"pcm_s32le", "wav", AV_SAMPLE_FMT_S32, 0.001f},      {"pcm_s32le_planar", "nut", AV_SAMPLE_FMT_S32P, 0.001f},
        {"pcm_s64le", "wav", AV_SAMPLE_FMT_S64, 0.001f},      {"pcm_f32le", "wav", AV_SAMPLE_FMT_FLT, 0.001f},
        {"aac", "m4a", AV_SAMPLE_FMT_FLTP, 0.05f},            {"pcm_f64le", "wav", AV_SAMPLE_FMT_DBL, 0.001f},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.encoder);
        QString error;
        const QString path = makeWithFfmpeg(
            QDir(fixtureDirectory()).filePath(QStringLiteral("waveform-tone-%1.%2").arg(QLatin1String(c.encoder),
                                                                                        QLatin1String(c.container))),
            {QStringLiteral("-f"), QStringLiteral("lavfi"), QStringLiteral("-i"),
             QStringLiteral("aevalsrc=exprs='if(lt(t,0.5),0.5*sin(2*PI*440*t),0)|if(lt(t,0.5),0,0.25*sin(2*PI*440*t))':"
                            "s=48000:d=1"),
             QStringLiteral("-c:a"), QLatin1String(c.encoder)},
            &error);
        ASSERT_FALSE(path.isEmpty()) << error.toStdString();
        AVFormatContext *format = nullptr;
        ASSERT_GE(avformat_open_input(&format, path.toUtf8().constData(), nullptr, nullptr), 0);
        ASSERT_GE(avformat_find_stream_info(format, nullptr), 0);
        EXPECT_EQ(format->streams[0]->codecpar->format, c.decoded) << "the decoder's format";
        avformat_close_input(&format);

        const MediaWaveform::Dense dense = extractWaveformPeaks(path, 100, 1'048'576);
        const QList<float> block = decodeWaveformBlock(path, 0.0, 1.0, 100);
        for (const QList<float> &peaks : {dense.peaks, block}) {
            ASSERT_GE(peaks.size(), 95); // NUT declares the time of its last packet as the length
            // Away from the ends and the change, where an encoder that frames the sound blurs it.
            for (int slot = 5; slot < 95; ++slot) {
                if (slot >= 45 && slot < 55)
                    continue;
                ASSERT_NEAR(peaks[slot], slot < 50 ? 0.5f : 0.25f, c.tolerance) << slot;
            }
        }
    }
}

TEST(WaveformPeaks, DownsamplingByMaximum)
{
    EXPECT_TRUE(downsamplePeaksMax({}, 4).isEmpty());
    EXPECT_TRUE(downsamplePeaksMax({1.f, 2.f}, 0).isEmpty());
    EXPECT_EQ(downsamplePeaksMax({1.f, 2.f}, 5), (QList<float>{1.f, 2.f}));
    EXPECT_EQ(downsamplePeaksMax({0.1f, 0.5f, 0.2f, 0.9f, 0.3f, 0.4f, 0.8f}, 3), (QList<float>{0.5f, 0.9f, 0.8f}));
    EXPECT_EQ(downsamplePeaksMax({0.1f, 0.5f, 0.2f}, 1), (QList<float>{0.5f}));
}

TEST_F(WaveformPeaksTest, BlocksMatchTheDensePeaks)
{
    const int rate = 8000;
    const QString path = audioFile("sine", 70.0, rate, 1, "wav", 1.0, 0.9); // slow: slots barely differ
    const MediaWaveform::Dense dense = extractWaveformPeaks(path, 100, 1'048'576);
    ASSERT_EQ(dense.peaks.size(), 7000);

    const QList<float> block = decodeWaveformBlock(path, 30.0, 60.0, 100);
    ASSERT_EQ(block.size(), 3000);
    for (int i = 0; i < 3000; ++i)
        ASSERT_NEAR(block[i], dense.peaks[3000 + i], 1e-3) << i;

    const QList<float> fromZero = decodeWaveformBlock(path, 0.0, 10.0, 100);
    EXPECT_EQ(decodeWaveformBlock(path, -5.0, 10.0, 100), fromZero); // starts at 0
    ASSERT_EQ(fromZero.size(), 1000);

    const QList<float> tail = decodeWaveformBlock(path, 60.0, 90.0, 100);
    ASSERT_EQ(tail.size(), 3000);
    EXPECT_GT(tail[999], 0.0f);
    for (int i = 1001; i < 3000; ++i)
        ASSERT_EQ(tail[i], 0.0f) << i; // after the end of the audio

    EXPECT_TRUE(decodeWaveformBlock(path, 80.0, 90.0, 100).isEmpty()); // wholly after the end
    EXPECT_TRUE(decodeWaveformBlock(path, 10.0, 10.0, 100).isEmpty());
    EXPECT_TRUE(decodeWaveformBlock(path, 0.0, 10.0, 0).isEmpty());
}

TEST(WaveformPeaks, SpeechBandEnvelope)
{
    const int rate = 8000;
    const auto tone = [&](double frequency, int frames, double amplitude) {
        std::vector<float> stereo(size_t(frames) * 2);
        for (int i = 0; i < frames; ++i)
            stereo[size_t(i) * 2] = stereo[size_t(i) * 2 + 1] = float(amplitude * std::sin(2 * M_PI * frequency * i / rate));
        return stereo;
    };
    const std::vector<float> silence(2 * 8000, 0.0f);
    const QVariantList quiet = computeBandEnergies(silence.data(), 8000, rate, 10);
    ASSERT_EQ(quiet.size(), 10);
    for (const QVariant &v : quiet)
        EXPECT_EQ(v.toDouble(), 0.05);
    EXPECT_EQ(quiet.first().typeId(), QMetaType::Double);

    // Speech-band tone loudest in bucket 3; hum and hiss outside the band count far less.
    std::vector<float> mixed(2 * 8000, 0.0f);
    const std::vector<float> speech = tone(1000.0, 8000, 0.5);
    const std::vector<float> hum = tone(50.0, 8000, 0.9);
    for (size_t i = 0; i < mixed.size(); ++i) {
        const size_t frame = i / 2;
        mixed[i] = (frame >= 2400 && frame < 3200) ? speech[i] : (frame >= 5600 ? hum[i] : 0.0f);
    }
    const QVariantList envelope = computeBandEnergies(mixed.data(), 8000, rate, 10);
    ASSERT_EQ(envelope.size(), 10);
    EXPECT_EQ(envelope[3].toDouble(), 1.0);
    EXPECT_LT(envelope[8].toDouble(), 0.1); // 50 Hz hum, twice as loud, is filtered away
    for (const QVariant &v : envelope) {
        EXPECT_GE(v.toDouble(), 0.05);
        EXPECT_LE(v.toDouble(), 1.0);
    }

    const QVariantList sparse = computeBandEnergies(speech.data(), 3, rate, 8); // more buckets than frames
    ASSERT_EQ(sparse.size(), 8);
    int floor = 0;
    for (const QVariant &v : sparse)
        floor += v.toDouble() == 0.05 ? 1 : 0;
    EXPECT_GE(floor, 5);
    EXPECT_TRUE(computeBandEnergies(nullptr, 10, rate, 4).isEmpty());
    EXPECT_TRUE(computeBandEnergies(speech.data(), 10, rate, 0).isEmpty());

    // At 6000 Hz the low-pass corner moves down to 2700 Hz.
    const Biquad moved = makeBiquad(3000.0, 6000.0, 0.5411961, false);
    const Biquad expected = makeBiquad(2700.0, 6000.0, 0.5411961, false);
    EXPECT_DOUBLE_EQ(moved.b0, expected.b0);
    EXPECT_DOUBLE_EQ(moved.a1, expected.a1);
    EXPECT_DOUBLE_EQ(moved.a2, expected.a2);
    const Biquad highPass = makeBiquad(300.0, 8000.0, 0.5411961, true);
    EXPECT_NEAR(highPass.b0 + highPass.b1 + highPass.b2, 0.0, 1e-12); // no gain at 0 Hz
}

// A stream that turns from stereo to mono halfway (the MP3 one also from 48 to 44.1 kHz): every
// frame is read with its own channels and rate.
TEST_F(WaveformPeaksTest, FormatChangeMidStreamIsFollowed)
{
    for (const char *format : {"ts", "mp3"}) {
        SCOPED_TRACE(format);
        const QString path = mediatest::stereoThenMono(format);
        const MediaWaveform::Dense dense = extractWaveformPeaks(path, 100, 1'048'576);
        ASSERT_FALSE(dense.peaks.isEmpty());
        EXPECT_NEAR(dense.durationSeconds, 2.0, 0.15); // joined MP3s: estimated from the bit rate
        const qsizetype n = dense.peaks.size();
        for (qsizetype i = n / 20; i < n - n / 20; ++i) {
            if (i < n * 45 / 100 || i > n * 60 / 100) { // the join itself may hold a gap or an overlap
                ASSERT_NEAR(dense.peaks[i], 0.5f, 0.1f) << i << " of " << n;
            }
        }

        const QList<float> block = decodeWaveformBlock(path, 0.0, 3.0, 100);
        ASSERT_EQ(block.size(), 300);
        for (int i = 10; i < 190; ++i) {
            if (i < 95 || i > 110) {
                ASSERT_NEAR(block[i], 0.5f, 0.1f) << i;
            }
        }
        for (int i = 210; i < 300; ++i)
            ASSERT_EQ(block[i], 0.0f) << i; // after the end
        const QList<float> second = decodeWaveformBlock(path, 1.25, 1.75, 100);
        ASSERT_EQ(second.size(), 50);
        for (int i = 5; i < 50; ++i) // after a seek, MP3 lacks its bit reservoir for a frame
            EXPECT_NEAR(second[i], 0.5f, 0.1f) << i;
    }
}

// Blocks count from the file's time origin, as the readers do: in a video file the sound's click
// of second 1 lands in the slot of second 1, though the sound's first timestamp lies 21 ms earlier.
TEST_F(WaveformPeaksTest, BlocksCountFromTheFileTimeOrigin)
{
    for (const char *container : {"ts", "mkv", "mp4"}) {
        SCOPED_TRACE(container);
        VideoFixture fixture;
        fixture.seconds = 3.0;
        fixture.container = QString::fromLatin1(container);
        fixture.withAudio = true;
        fixture.audioSignal = QStringLiteral("clicks");
        const QString path = mediatest::video(fixture);
        const QList<float> block = decodeWaveformBlock(path, 0.0, 3.0, 1000); // 1 ms slots
        ASSERT_EQ(block.size(), 3000);
        for (int click : {500, 1000, 1500, 2000, 2500}) {
            SCOPED_TRACE(click);
            int first = -1;
            for (int i = click - 100; i < click + 100 && first < 0; ++i) {
                if (block[i] > 0.1f)
                    first = i;
            }
            EXPECT_NEAR(first, click, 2);
        }
    }
}

// The waveform reader reads the audio stream's packets only, also in a file with video.
TEST_F(WaveformPeaksTest, OnlyTheAudioStreamIsRead)
{
    VideoFixture fixture;
    fixture.seconds = 2.0;
    fixture.withAudio = true;
    for (const char *container : {"mp4", "ts"}) {
        SCOPED_TRACE(container);
        fixture.container = QString::fromLatin1(container);
        const QString path = mediatest::video(fixture);
        mediatesthooks::reset();
        EXPECT_EQ(decodeWaveformBlock(path, 0.5, 1.5, 100).size(), 100);
        EXPECT_EQ(mediatesthooks::unusedPackets(), 0);
        mediatesthooks::reset();
        EXPECT_NEAR(extractWaveformPeaks(path, 100, 1'048'576).durationSeconds, 2.0, 0.15);
        EXPECT_LT(mediatesthooks::unusedPackets(), 5); // of 50: those that opening the file read ahead
    }
}

} // namespace
