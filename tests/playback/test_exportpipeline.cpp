// Whole exports of a generated 2 s project, checked with ffprobe and against the compositor's own
// pictures; effects on the exported frames, cancellation, validation, an export without OpenGL and
// the final replacement of the target.
#include "compositor/clipimage.h"
#include "compositor/effectcatalog.h"
#include "compositor/frametestutil.h"
#include "compositor/framecompositor.h"
#include "compositor/glruntime.h"
#include "compositor/gpucompositor.h"
#include "media/readertestaccess.h"
#include "media/thumbnailcache.h"
#include "playback/exportpipeline.h"
#include "playback/timelineaudiomixer.h"
#include "support/framecounter.h"
#include "support/mediafixtures.h"
#include "support/tempdirtest.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTemporaryDir>

#include <cmath>
#include <csignal>
#include <cstring>
#include <memory>
#include <tuple>
#include <vector>

#include <sys/resource.h>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavutil/channel_layout.h>
#include <libavutil/opt.h>
#include <libswscale/swscale.h>
}

using namespace tovel;

namespace {

// A project at 25 fps of one track holding the clip.
Project oneClipProject(const Clip &clip, int width, int height)
{
    Track track;
    track.clips = {clip};
    Project project;
    project.width = width;
    project.height = height;
    project.fps = 25;
    project.tracks = {track};
    return project;
}

Project twoSecondProject(int width = 64, int height = 36)
{
    test::VideoFixture fixture;
    fixture.seconds = 2.0;
    fixture.withAudio = true;
    QString error;
    const QString video = test::makeVideo(fixture, &error);
    EXPECT_FALSE(video.isEmpty()) << error.toStdString();
    Clip clip;
    clip.id = QStringLiteral("v");
    clip.type = ClipType::Video;
    clip.path = video;
    clip.timelineDurationUs = 2000000;
    clip.srcOutUs = 2000000;
    return oneClipProject(clip, width, height);
}

// A project of 0.2 s showing one still picture.
Project stillProject(const QString &picture, int width, int height)
{
    Clip clip;
    clip.id = QStringLiteral("still");
    clip.type = ClipType::Image;
    clip.path = picture;
    clip.timelineDurationUs = 200000;
    return oneClipProject(clip, width, height);
}

QJsonObject probe(const QString &path)
{
    QProcess ffprobe;
    ffprobe.start(QStringLiteral("ffprobe"), {"-v", "error", "-count_frames", "-show_entries",
                                              "stream=codec_name,codec_type,nb_read_frames,width,height:format=duration",
                                              "-of", "json", path});
    EXPECT_TRUE(ffprobe.waitForFinished(60000));
    return QJsonDocument::fromJson(ffprobe.readAllStandardOutput()).object();
}

// The end of the last audio packet, in seconds.
double audioSeconds(const QString &path)
{
    QProcess ffprobe;
    ffprobe.start(QStringLiteral("ffprobe"), {"-v", "error", "-select_streams", "a", "-show_entries",
                                              "packet=pts_time,duration_time", "-of", "json", path});
    EXPECT_TRUE(ffprobe.waitForFinished(60000));
    double end = 0;
    for (const QJsonValue &p : QJsonDocument::fromJson(ffprobe.readAllStandardOutput()).object()["packets"].toArray())
        end = std::max(end, p["pts_time"].toString().toDouble() + p["duration_time"].toString().toDouble());
    return end;
}

// The file's sound as interleaved stereo float at 48 kHz, decoded by the ffmpeg command.
std::vector<float> decodedAudio(const QString &path)
{
    QProcess ffmpeg;
    ffmpeg.start(QStringLiteral("ffmpeg"),
                 {"-v", "error", "-i", path, "-map", "0:a", "-f", "f32le", "-ac", "2", "-ar", "48000", "-"});
    EXPECT_TRUE(ffmpeg.waitForFinished(60000));
    const QByteArray bytes = ffmpeg.readAllStandardOutput();
    std::vector<float> samples(size_t(bytes.size()) / sizeof(float));
    std::memcpy(samples.data(), bytes.constData(), samples.size() * sizeof(float));
    return samples;
}

// The timeline mixdown of the project's first frames, in blocks of one picture's length.
std::vector<float> mixdown(const Project &project, int frames)
{
    TimelineAudioMixer mixer;
    mixer.setProject(std::make_shared<const Project>(project));
    std::vector<float> out(size_t(frames) * 2);
    const int block = project.sampleRate / project.fps;
    for (int start = 0; start < frames; start += block)
        mixer.mixTimeline(TimeUs(start) * 1000000 / project.sampleRate, std::min(block, frames - start),
                          project.sampleRate, out.data() + size_t(start) * 2);
    return out;
}

// Root mean square of the interleaved samples from frame first to frame last.
double rms(const std::vector<float> &samples, int first, int last)
{
    double sum = 0;
    for (size_t i = size_t(first) * 2; i < size_t(last) * 2 && i < samples.size(); ++i)
        sum += double(samples[i]) * samples[i];
    return std::sqrt(sum / std::max(1, 2 * (last - first)));
}

// Frame n of the file as raw planes of the given pixel format, decoded by the ffmpeg command.
QByteArray rawFrame(const QString &path, int n, const char *pixelFormat)
{
    QProcess ffmpeg;
    ffmpeg.start(QStringLiteral("ffmpeg"), {"-v", "error", "-i", path, "-vf", QStringLiteral("select=eq(n\\,%1)").arg(n),
                                            "-frames:v", "1", "-f", "rawvideo", "-pix_fmt", pixelFormat, "-"});
    EXPECT_TRUE(ffmpeg.waitForFinished(60000));
    return ffmpeg.readAllStandardOutput();
}

// The compositor's picture at t converted as the export converts it below 1280 x 720 (RGBA to 4:2:0
// with swscale's default BT.601 in limited range, bilinear).
QByteArray compositorYuv(const Project &project, TimeUs t, int w, int h)
{
    FrameCompositor compositor;
    compositor.project = &project;
    const QImage image = compositor.render(t).convertToFormat(QImage::Format_RGBA8888);
    QByteArray out(w * h * 3 / 2, Qt::Uninitialized);
    SwsContext *sws = sws_getContext(image.width(), image.height(), AV_PIX_FMT_RGBA, w, h, AV_PIX_FMT_YUV420P,
                                     SWS_BILINEAR, nullptr, nullptr, nullptr);
    const uint8_t *src[1] = {image.constBits()};
    const int srcStride[1] = {int(image.bytesPerLine())};
    auto *bytes = reinterpret_cast<uint8_t *>(out.data());
    uint8_t *dst[3] = {bytes, bytes + w * h, bytes + w * h + w * h / 4};
    const int dstStride[3] = {w, w / 2, w / 2};
    sws_scale(sws, src, srcStride, 0, image.height(), dst, dstStride);
    sws_freeContext(sws);
    return out;
}

double meanDifference(const QByteArray &a, const QByteArray &b)
{
    if (a.size() != b.size() || a.isEmpty())
        return 1e9;
    double sum = 0;
    for (qsizetype i = 0; i < a.size(); ++i)
        sum += std::abs(int(uchar(a[i])) - int(uchar(b[i])));
    return sum / double(a.size());
}

class ExportPipelineTest : public test::TempDirTest {
protected:
    void SetUp() override
    {
        TempDirTest::SetUp();
        ASSERT_TRUE(GpuCompositor::isAvailable()) << "OpenGL is needed (run under Xvfb)";
    }
};

TEST_F(ExportPipelineTest, EachContainerWithARepresentativeCodecPair)
{
    // DNxHR takes no picture below 256 x 120.
    Project project = twoSecondProject(256, 144);
    // A fade-in, so that the sound is the mixdown's and not the file's own.
    project.tracks[0].clips[0].fadeInUs = 500000;
    const std::vector<float> mixed = mixdown(project, 96000);
    struct Case {
        const char *file;
        const char *video;
        const char *audio;
        const char *videoName;
        const char *audioName;
        double tolerance; // mean difference of the 4:2:0 planes from the compositor's picture
        bool losslessAudio;
    };
    const Case cases[] = {
        {"h264.mp4", "h264", "aac", "h264", "aac", 3.0, false},
        {"ffv1.mkv", "ffv1", "flac", "ffv1", "flac", 0.0, true},
        {"h264.mkv", "h264", "flac", "h264", "flac", 3.0, true},
        {"vp9.webm", "vp9", "opus", "vp9", "opus", 4.0, false},
        {"prores.mkv", "prores", "aac", "prores", "aac", 1.5, false},
        {"dnxhr.mkv", "dnxhr", "aac", "dnxhd", "aac", 3.0, false},
        {"dnxhr10.mkv", "dnxhr_10", "aac", "dnxhd", "aac", 3.0, false},
        {"h265.mp4", "h265", "ac3", "hevc", "ac3", 3.0, false},
        {"mpeg4.mp4", "mpeg4", "mp3", "mpeg4", "mp3", 4.0, false},
        {"av1.mkv", "av1_svt", "opus", "av1", "opus", 4.0, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.file);
        ExportSettings settings = defaultExportSettings();
        settings.videoCodecId = c.video;
        settings.audioCodecId = c.audio;
        const QVariantMap row = videoCodecRow(*findVideoCodecOption(c.video));
        settings.videoPreset = row.value("defaultPreset").toString();
        if (QByteArray(c.video).startsWith("dnxhr"))
            settings.videoBitrateKbps = 20000;
        const QString path = tempPath(c.file);
        QString error;
        QList<double> fractions;
        ASSERT_TRUE(exportProjectVideo(project, settings, path, &error, [&](double f) {
            fractions.append(f);
            return true;
        })) << error.toStdString();
        EXPECT_FALSE(QFile::exists(path + ".part"));
        ASSERT_EQ(fractions.size(), 50);
        EXPECT_DOUBLE_EQ(fractions.first(), 0.0);
        EXPECT_DOUBLE_EQ(fractions.last(), 49.0 / 50.0);

        const QJsonObject info = probe(path);
        const QJsonArray streams = info["streams"].toArray();
        ASSERT_EQ(streams.size(), 2);
        EXPECT_EQ(streams[0]["codec_type"].toString(), "video");
        EXPECT_EQ(streams[0]["codec_name"].toString(), c.videoName);
        EXPECT_EQ(streams[0]["nb_read_frames"].toString().toInt(), 50);
        EXPECT_EQ(streams[0]["width"].toInt(), 256);
        EXPECT_EQ(streams[1]["codec_name"].toString(), c.audioName);
        EXPECT_NEAR(info["format"].toObject()["duration"].toString().toDouble(), 2.0, 0.1);
        EXPECT_NEAR(audioSeconds(path), 2.0, 0.05);

        const std::vector<float> sound = decodedAudio(path);
        if (c.losslessAudio) {
            // The mixdown stored as 16-bit samples (times 32767, truncated toward zero), which the
            // decoder hands out divided by 32768.
            ASSERT_EQ(sound.size(), mixed.size());
            size_t differing = 0;
            for (size_t i = 0; i < sound.size(); ++i)
                differing += std::lround(sound[i] * 32768.0f) != int(std::clamp(mixed[i], -1.0f, 1.0f) * 32767.0f);
            EXPECT_EQ(differing, 0u);
        } else {
            EXPECT_NEAR(rms(sound, 28800, 91200), rms(mixed, 28800, 91200), 0.05 * rms(mixed, 28800, 91200));
        }
        EXPECT_GT(rms(mixed, 28800, 91200), 0.05) << "the fixture's tone";
        EXPECT_LT(rms(sound, 0, 2400), 0.2 * rms(sound, 28800, 91200)) << "the fade-in";

        const QByteArray frame = rawFrame(path, 30, "yuv420p");
        const QByteArray expected = compositorYuv(project, 1200000, 256, 144);
        const double difference = meanDifference(frame, expected);
        if (c.tolerance == 0.0)
            EXPECT_EQ(frame, expected) << "a lossless export keeps the compositor's picture exactly";
        else
            EXPECT_LE(difference, c.tolerance);
    }
}

TEST_F(ExportPipelineTest, PictureConvertedOnTheGpuOrByTheScalerMatchesTheCompositor)
{
    // The conversion to 4:2:0 on the GPU (chosen on hardware GPUs, forced here) and the scaler's give
    // the compositor's picture alike; a lossless codec keeps the scaler's values exactly even when
    // the GPU conversion is asked for, and a picture of another size than the project's (or a width
    // not divisible by 8) is scaled on the CPU.
    struct Restore {
        ~Restore() { qunsetenv("TOVEL_EXPORT_GPU_YUV"); }
    } restore;
    struct Case {
        const char *gpu;
        const char *video;
        int width, height, targetHeight;
        double tolerance; // 0: exact
    };
    const Case cases[] = {
        {"1", "h264", 256, 144, 0, 3.0}, {"0", "h264", 256, 144, 0, 3.0}, {"1", "vp9", 256, 144, 0, 4.0},
        {"1", "ffv1", 256, 144, 0, 0.0}, {"1", "h264", 256, 144, 72, 3.0}, {"1", "h264", 252, 144, 0, 3.0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(QStringLiteral("%1 %2 %3x%4 to %5")
                         .arg(c.gpu, c.video)
                         .arg(c.width)
                         .arg(c.height)
                         .arg(c.targetHeight)
                         .toStdString());
        qputenv("TOVEL_EXPORT_GPU_YUV", c.gpu);
        const Project project = twoSecondProject(c.width, c.height);
        ExportSettings settings = defaultExportSettings();
        settings.videoCodecId = c.video;
        settings.audioCodecId = QStringLiteral("flac");
        settings.videoPreset = videoCodecRow(*findVideoCodecOption(c.video)).value("defaultPreset").toString();
        settings.targetHeight = c.targetHeight;
        const QString path =
            tempPath(QStringLiteral("gpu-%1-%2-%3-%4.mkv").arg(c.gpu, c.video).arg(c.width).arg(c.targetHeight));
        QString error;
        ASSERT_TRUE(exportProjectVideo(project, settings, path, &error, {})) << error.toStdString();
        const QJsonArray streams = probe(path)["streams"].toArray();
        EXPECT_EQ(streams[0]["nb_read_frames"].toString().toInt(), 50);
        const int outHeight = c.targetHeight > 0 ? c.targetHeight : c.height;
        const int outWidth = c.width * outHeight / c.height;
        // The first, a middle and the last frame: none is lost or shifted by the read-back's delay.
        for (int n : {0, 30, 49}) {
            const QByteArray frame = rawFrame(path, n, "yuv420p");
            const QByteArray expected = compositorYuv(project, TimeUs(n) * 1000000 / 25, outWidth, outHeight);
            if (c.tolerance == 0.0)
                EXPECT_EQ(frame, expected) << "frame " << n;
            else
                EXPECT_LE(meanDifference(frame, expected), c.tolerance) << "frame " << n;
        }
    }
}

TEST_F(ExportPipelineTest, ShortLosslessExportsHoldTheCompositorsPictureInEveryFrame)
{
    // Frames are drawn a few ahead of their read-back: exports of fewer frames than are in flight,
    // and a few more, hold every picture exactly once, in its place.
    for (int frames : {1, 2, 3, 4, 7}) {
        SCOPED_TRACE(testing::Message() << frames << " frames");
        Project project = twoSecondProject(128, 72);
        project.tracks[0].clips[0].timelineDurationUs = TimeUs(frames) * 1000000 / 25;
        ExportSettings settings = defaultExportSettings();
        settings.videoCodecId = QStringLiteral("ffv1");
        settings.audioCodecId = QStringLiteral("flac");
        const QString path = tempPath(QStringLiteral("short%1.mkv").arg(frames));
        QString error;
        ASSERT_TRUE(exportProjectVideo(project, settings, path, &error, {})) << error.toStdString();
        EXPECT_EQ(probe(path)["streams"].toArray().at(0)["nb_read_frames"].toString().toInt(), frames);
        for (int n = 0; n < frames; ++n)
            EXPECT_EQ(rawFrame(path, n, "yuv420p"), compositorYuv(project, TimeUs(n) * 1000000 / 25, 128, 72))
                << "frame " << n;
    }
}

// Every frame of the file as raw 4:2:0 planes, decoded by the ffmpeg command.
std::vector<QByteArray> rawFrames(const QString &path, int width, int height)
{
    QProcess ffmpeg;
    ffmpeg.start(QStringLiteral("ffmpeg"),
                 {"-v", "error", "-i", path, "-fps_mode", "passthrough", "-f", "rawvideo", "-pix_fmt", "yuv420p", "-"});
    EXPECT_TRUE(ffmpeg.waitForFinished(120000));
    const QByteArray bytes = ffmpeg.readAllStandardOutput();
    std::vector<QByteArray> frames;
    const qsizetype size = qsizetype(width) * height * 3 / 2;
    for (qsizetype at = 0; at + size <= bytes.size(); at += size)
        frames.push_back(bytes.mid(at, size));
    return frames;
}

TEST_F(ExportPipelineTest, FramesShowingAClipUntouchedHoldItsDecodedPictures)
{
    // Stretches of a clip shown as it is, at the project's size, alternate with stretches drawn
    // flipped, each longer than the frames in flight: the untouched frames hold the source's own
    // planes, the drawn ones the compositor's picture, each in its place. Under a title, only the
    // title's box is the compositor's. A full-range source is always drawn (its planes would read
    // wrong in the output's limited range).
    struct Case {
        const char *video;
        int crf;
        const char *range;
        bool untouchedKept;
        bool title;
    };
    const Case cases[] = {{"ffv1", 0, "tv", true, false},
                          {"h264", 0, "tv", true, false},
                          {"ffv1", 0, "pc", false, false},
                          {"ffv1", 0, "tv", true, true}};
    // Where the title lies, from frame 5 on, and the pixels round it that its box may take.
    const QRect titleRect(40, 120, 200, 40);
    constexpr int kBoxSpare = 6;
    constexpr int kWidth = 320, kHeight = 180, kFps = 25;
    // Timeline frames [first, last) and whether the clip there is drawn flipped.
    const struct {
        int first, last;
        bool flipped;
    } stretches[] = {{0, 10, true}, {10, 30, false}, {30, 38, true}, {38, 50, false}};
    for (const Case &c : cases) {
        SCOPED_TRACE(QStringLiteral("%1 crf %2, %3 range%4")
                         .arg(c.video)
                         .arg(c.crf)
                         .arg(c.range, c.title ? " under a title" : "")
                         .toStdString());
        test::VideoFixture fixture;
        fixture.colorRange = QString::fromLatin1(c.range);
        QString error;
        const QString video = test::makeVideo(fixture, &error);
        ASSERT_FALSE(video.isEmpty()) << error.toStdString();
        Track track;
        for (const auto &stretch : stretches) {
            Clip clip;
            clip.id = QStringLiteral("v%1").arg(stretch.first);
            clip.type = ClipType::Video;
            clip.path = video;
            clip.timelineStartUs = TimeUs(stretch.first) * 1000000 / kFps;
            clip.timelineDurationUs = TimeUs(stretch.last - stretch.first) * 1000000 / kFps;
            clip.srcInUs = clip.timelineStartUs;
            clip.srcOutUs = clip.srcInUs + clip.timelineDurationUs;
            clip.flipH = stretch.flipped;
            track.clips.push_back(clip);
        }
        Project project;
        project.width = kWidth;
        project.height = kHeight;
        project.fps = kFps;
        project.tracks = {track};
        if (c.title) {
            Clip text = frametest::clipOf(ClipType::Text, QStringLiteral("title"), TimeUs(5) * 1000000 / kFps,
                                          TimeUs(45) * 1000000 / kFps);
            text.textContent = QStringLiteral("A title");
            text.textStyle.pixelSize = 28;
            frametest::place(text, titleRect.x(), titleRect.y(), titleRect.width(), titleRect.height());
            project.tracks.prepend(frametest::trackOf(TrackType::Text, {text}));
        }
        ExportSettings settings = defaultExportSettings();
        settings.videoCodecId = QString::fromLatin1(c.video);
        settings.audioCodecId = QStringLiteral("flac");
        settings.rateControl = QStringLiteral("crf");
        settings.crf = c.crf; // 0: lossless in 8-bit x264, so that its frames compare exactly
        settings.videoPreset = videoCodecRow(*findVideoCodecOption(c.video)).value("defaultPreset").toString();
        const QString path = tempPath(QStringLiteral("untouched-%1-%2.mkv").arg(c.video, c.range));
        ASSERT_TRUE(exportProjectVideo(project, settings, path, &error, {})) << error.toStdString();
        const std::vector<QByteArray> exported = rawFrames(path, kWidth, kHeight);
        const std::vector<QByteArray> source = rawFrames(video, kWidth, kHeight);
        ASSERT_EQ(exported.size(), size_t(50));
        ASSERT_GE(source.size(), size_t(50));
        for (const auto &stretch : stretches) {
            for (int n = stretch.first; n < stretch.last; ++n) {
                const QByteArray drawn = compositorYuv(project, TimeUs(n) * 1000000 / kFps, kWidth, kHeight);
                if (stretch.flipped || !c.untouchedKept) {
                    EXPECT_TRUE(exported[size_t(n)] == drawn) << "frame " << n << " is not the compositor's";
                } else if (!c.title || n < 5) {
                    EXPECT_TRUE(exported[size_t(n)] == source[size_t(n)]) << "frame " << n << " is not the source's";
                } else {
                    // Plane by plane: the title's pixels are the compositor's, those beyond its box the
                    // source's.
                    int wrong = 0;
                    qsizetype offset = 0;
                    for (int plane = 0; plane < 3; ++plane) {
                        const int shift = plane == 0 ? 0 : 1;
                        const int w = kWidth >> shift, h = kHeight >> shift;
                        const QRect title(titleRect.topLeft() / (1 << shift), titleRect.size() / (1 << shift));
                        const QRect beyond = title.adjusted(-kBoxSpare, -kBoxSpare, kBoxSpare, kBoxSpare);
                        for (int y = 0; y < h; ++y) {
                            for (int x = 0; x < w; ++x) {
                                const qsizetype at = offset + qsizetype(y) * w + x;
                                const char got = exported[size_t(n)][at];
                                if ((title.contains(x, y) && got != drawn[at])
                                    || (!beyond.contains(x, y) && got != source[size_t(n)][at]))
                                    ++wrong;
                            }
                        }
                        offset += qsizetype(w) * h;
                    }
                    EXPECT_EQ(wrong, 0) << "frame " << n;
                }
            }
        }
    }
}

TEST_F(ExportPipelineTest, AWriteFailingFailsTheExportAndLeavesNoFile)
{
    // The file may grow to a little only: the write that goes past fails (EFBIG). MOV writes its
    // packets as they come, so that fails mid-way with frames still in flight; Matroska gathers
    // them in clusters and fails as it writes the last one at the end. Either message names the
    // file and what the system said.
    const Project project = twoSecondProject(256, 144);
    struct Case {
        const char *file;
        const char *video;
        const char *audio;
        rlim_t limit;
        const char *message;
        bool midway;
    };
    const Case cases[] = {
        {"limited.mov", "prores", "aac", 64 * 1024, "Failed to write a packet", true},
        {"limited.mkv", "ffv1", "flac", 256 * 1024, "Could not finalize the file", false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.file);
        ExportSettings settings = defaultExportSettings();
        settings.videoCodecId = QString::fromLatin1(c.video);
        settings.audioCodecId = QString::fromLatin1(c.audio);
        settings.videoPreset = videoCodecRow(*findVideoCodecOption(c.video)).value("defaultPreset").toString();
        const QString path = tempPath(QString::fromLatin1(c.file));
        rlimit before{};
        ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &before), 0);
        const auto oldHandler = std::signal(SIGXFSZ, SIG_IGN);
        rlimit limited = before;
        limited.rlim_cur = c.limit;
        ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &limited), 0);
        int calls = 0;
        QString error;
        const bool exported =
            exportProjectVideo(project, settings, path, &error, [&](double) { return ++calls > 0; });
        setrlimit(RLIMIT_FSIZE, &before);
        std::signal(SIGXFSZ, oldHandler);
        EXPECT_FALSE(exported);
        EXPECT_EQ(error, QString::fromLatin1(c.message) + " (" + path + ": File too large)");
        if (c.midway)
            EXPECT_LT(calls, 50);
        EXPECT_GT(calls, 1);
        EXPECT_FALSE(QFile::exists(path));
        EXPECT_FALSE(QFile::exists(path + ".part"));
    }
}

// However an export ends (complete, cancelled, failed while writing), what it kept for reuse at its
// sizes is let go: the GL runtime's pooled framebuffers, cached textures and mask textures, and the
// video reader's decoder with its cached pictures (opened again by the next request, which still
// gets its frame). Held, they stayed resident after the export: gigabytes at the largest canvases.
TEST_F(ExportPipelineTest, WhateverEndsAnExportWhatItKeptForReuseIsLetGo)
{
    Project project = twoSecondProject(256, 144);
    Clip &shot = project.tracks[0].clips[0];
    shot.mask.shape = MaskShape::Ellipse; // a mask texture
    const QString video = shot.path;
    Clip title = frametest::clipOf(ClipType::Text, QStringLiteral("title"), 0, 2000000);
    title.textContent = QStringLiteral("Kept no longer"); // a cached texture
    frametest::place(title, 16, 16, 200, 60);
    project.tracks.prepend(frametest::trackOf(TrackType::Text, {title}));
    const auto held = [] {
        int pooled = -1, textures = -1, masks = -1;
        GlRuntime::instance()->run([&] {
            pooled = GlRuntime::instance()->pooledCount();
            textures = GlRuntime::instance()->textureCacheSize();
            masks = GlRuntime::instance()->maskTextureCount();
        });
        return QList<int>{pooled, textures, masks};
    };
    const auto decoderOpen = [&] {
        return ClipReaderTestAccess::withDecoder(ClipReaderTestAccess::videoWorker(video), [](ClipDecoder &d) {
            return d.videoCodec != nullptr || !d.nv12Cache.isEmpty() || !d.imageCache.isEmpty();
        });
    };

    struct Case {
        const char *end;
        const char *file;
        int cancelAt; // progress calls allowed; -1: none cancelled
        rlim_t sizeLimit; // 0: none
        bool exported;
    };
    const Case cases[] = {
        {"complete", "kept.mp4", -1, 0, true},
        {"cancelled", "kept.mkv", 10, 0, false},
        {"failed while writing", "kept.mov", -1, 64 * 1024, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.end);
        ExportSettings settings = defaultExportSettings();
        settings.videoPreset = QStringLiteral("ultrafast");
        if (c.sizeLimit)
            settings.videoCodecId = QStringLiteral("prores");
        // While it runs, the export keeps pictures for reuse.
        bool keptWhileRunning = false;
        int calls = 0;
        const auto progress = [&](double) {
            if (++calls == 5)
                keptWhileRunning = held().value(0) > 0 && decoderOpen();
            return c.cancelAt < 0 || calls <= c.cancelAt;
        };
        rlimit before{};
        ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &before), 0);
        const auto oldHandler = std::signal(SIGXFSZ, SIG_IGN);
        if (c.sizeLimit) {
            rlimit limited = before;
            limited.rlim_cur = c.sizeLimit;
            ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &limited), 0);
        }
        QString error;
        const bool exported = exportProjectVideo(project, settings, tempPath(QString::fromLatin1(c.file)), &error, progress);
        setrlimit(RLIMIT_FSIZE, &before);
        std::signal(SIGXFSZ, oldHandler);
        EXPECT_EQ(exported, c.exported) << error.toStdString();
        EXPECT_TRUE(keptWhileRunning);
        EXPECT_EQ(held(), (QList<int>{0, 0, 0}));
        EXPECT_FALSE(decoderOpen());
        // The reader answers the next request as before.
        EXPECT_FALSE(ClipReaderRegistry::instance().decodeVideo(video, 500000, 64, 36).isNull());
    }
}

// Every frame of the file as grey pictures (its luma), decoded by the ffmpeg command: their counters.
std::vector<int> exportedCounters(const QString &path, int width, int height)
{
    QProcess ffmpeg;
    ffmpeg.start(QStringLiteral("ffmpeg"), {"-v", "error", "-i", path, "-f", "rawvideo", "-pix_fmt", "gray", "-"});
    EXPECT_TRUE(ffmpeg.waitForFinished(120000));
    const QByteArray bytes = ffmpeg.readAllStandardOutput();
    std::vector<int> counters;
    const qsizetype size = qsizetype(width) * height;
    for (qsizetype at = 0; at + size <= bytes.size(); at += size)
        counters.push_back(test::readFrameCounter(reinterpret_cast<const uint8_t *>(bytes.constData() + at), width,
                                                  width, height));
    return counters;
}

// A reversed clip shows at each moment the source frame just before its source time, in files whose
// frame times are rounded (Matroska keeps milliseconds; 29.97 fps frames last no whole number of
// microseconds) as in exact ones, at half, normal and double speed: every exported frame's counter is
// the frame whose span holds the exact source time less a moment. Where that time lies within a
// millisecond after a frame's start (29.97 fps against the project's 30), the frame before counts
// too, as a frame counts from a millisecond before its time played forwards.
TEST_F(ExportPipelineTest, ReversedClipsShowTheFrameBeforeTheirSourceTimeInEveryFrame)
{
    struct Case {
        const char *container;
        const char *rate;
        int num, den;
        double speed;
    };
    std::vector<Case> cases;
    for (const char *container : {"mkv", "mp4"}) {
        for (const auto &[rate, num, den] :
             {std::tuple{"30", 30, 1}, std::tuple{"30000/1001", 30000, 1001}, std::tuple{"60", 60, 1}}) {
            for (double speed : {0.5, 1.0, 2.0})
                cases.push_back({container, rate, num, den, speed});
        }
    }
    constexpr int kWidth = 320, kHeight = 180, kFps = 30;
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message() << c.container << " " << c.rate << " fps at " << c.speed << "x");
        test::VideoFixture fixture;
        fixture.seconds = 5.0;
        fixture.frameRate = QString::fromLatin1(c.rate);
        fixture.container = QString::fromLatin1(c.container);
        QString error;
        const QString video = test::makeVideo(fixture, &error);
        ASSERT_FALSE(video.isEmpty()) << error.toStdString();
        // 1.5 s of timeline, back from the source frame boundary about 3 s in, where the source
        // times of the timeline's frames fall on frame boundaries (or halfway between, at half speed).
        Clip clip;
        clip.id = QStringLiteral("v");
        clip.type = ClipType::Video;
        clip.path = video;
        clip.reverse = true;
        clip.speed = c.speed;
        clip.srcOutUs = TimeUs(std::lround(3.0 * c.num / c.den)) * 1'000'000 * c.den / c.num;
        clip.timelineDurationUs = 1'500'000;
        clip.srcInUs = clip.srcOutUs - TimeUs(std::llround(1'500'000 * c.speed));
        Track track;
        track.clips = {clip};
        Project project;
        project.width = kWidth;
        project.height = kHeight;
        project.fps = kFps;
        project.tracks = {track};
        ExportSettings settings = defaultExportSettings();
        settings.videoCodecId = QStringLiteral("ffv1");
        settings.audioCodecId = QStringLiteral("flac");
        settings.videoPreset = videoCodecRow(*findVideoCodecOption(QStringLiteral("ffv1"))).value("defaultPreset").toString();
        const QString path = tempPath(QStringLiteral("reversed-%1-%2-%3.mkv").arg(c.container).arg(c.num).arg(c.speed));
        ASSERT_TRUE(exportProjectVideo(project, settings, path, &error, {})) << error.toStdString();
        const std::vector<int> counters = exportedCounters(path, kWidth, kHeight);
        ASSERT_EQ(counters.size(), size_t(45));
        const double sourceFps = double(c.num) / c.den;
        const int firstFrame = int(std::floor(clip.srcInUs / 1e6 * sourceFps + 1e-9));
        int wrong = 0;
        for (int k = 0; k < int(counters.size()); ++k) {
            // In frames of the source: the out point less the timeline's exact time at the speed.
            const double position = clip.srcOutUs / 1e6 * sourceFps - double(k) / kFps * c.speed * sourceFps;
            const int exact = std::max(firstFrame, int(std::ceil(position - 1e-9)) - 1);
            const bool nearStart = (position - (exact)) * 1e6 / sourceFps <= 1000.0 + 1.0;
            const bool right = counters[size_t(k)] == exact || (nearStart && counters[size_t(k)] == exact - 1);
            if (!right && wrong++ < 5)
                ADD_FAILURE() << "frame " << k << ": counter " << counters[size_t(k)] << ", expected " << exact;
        }
        EXPECT_EQ(wrong, 0);
    }
}

TEST_F(ExportPipelineTest, FlatColoursComeBackThroughTheReaderWithTheirTags)
{
    // Players take untagged video as BT.709 from 1280 x 720 up and BT.601 below: each size is
    // converted with its own matrix and tagged with it, in limited range. VP8 is BT.601 at any size.
    const QList<QColor> colours = {QColor(0, 255, 0), QColor(255, 0, 0), QColor(30, 60, 230), QColor(200, 120, 40),
                                   QColor(235, 235, 235), QColor(20, 20, 20)};
    QImage still(64, 16 * int(colours.size()), QImage::Format_RGB32);
    for (qsizetype i = 0; i < colours.size(); ++i)
        for (int y = 0; y < 16; ++y)
            for (int x = 0; x < still.width(); ++x)
                still.setPixelColor(x, int(i) * 16 + y, colours[i]);
    const QString stillPath = tempPath("colours.png");
    ASSERT_TRUE(still.save(stillPath));

    // Every codec of the export settings at HD, and a few at SD, each in its own container.
    struct Case {
        QString video;
        int width, height;
    };
    QList<Case> cases;
    for (const QVariant &row : exportVideoCodecOptions()) {
        if (row.toMap().value("available").toBool())
            cases.append({row.toMap().value("id").toString(), 1280, 720});
    }
    for (const char *video : {"h264", "ffv1", "vp9", "mpeg2"})
        cases.append({video, 640, 360});
    ASSERT_GE(cases.size(), 18);
    for (const Case &c : cases) {
        const bool webm = videoCodecRow(*findVideoCodecOption(c.video)).value("container").toString() == "webm";
        const QString audio = webm ? "opus" : "aac";
        const QString file = QStringLiteral("%1-%2.%3").arg(c.video).arg(c.height).arg(
            containerFileSuffix(preferredContainer(c.video, audio)));
        SCOPED_TRACE(file.toStdString());
        // The still's rows of flat colour, scaled up to fill the picture.
        const Project project = stillProject(stillPath, c.width, c.height);

        ExportSettings settings = defaultExportSettings();
        settings.videoCodecId = c.video;
        settings.audioCodecId = audio;
        settings.videoPreset = videoCodecRow(*findVideoCodecOption(c.video)).value("defaultPreset").toString();
        // A high rate, so that the lossy codecs keep flat colours within a level or two.
        settings.rateControl = QStringLiteral("bitrate");
        settings.videoBitrateKbps = 40000;
        const QString path = tempPath(file);
        QString error;
        ASSERT_TRUE(exportProjectVideo(project, settings, path, &error, {})) << error.toStdString();

        QProcess ffprobe;
        ffprobe.start(QStringLiteral("ffprobe"),
                      {"-v", "error", "-select_streams", "v", "-show_entries",
                       "stream=color_range,color_space,color_transfer,color_primaries", "-of", "json", path});
        ASSERT_TRUE(ffprobe.waitForFinished(60000));
        const QJsonObject tags =
            QJsonDocument::fromJson(ffprobe.readAllStandardOutput()).object()["streams"].toArray().at(0).toObject();
        const std::string matrix = c.height >= 720 && c.video != "vp8" ? "bt709" : "smpte170m";
        EXPECT_EQ(tags["color_range"].toString().toStdString(), "tv");
        EXPECT_EQ(tags["color_space"].toString().toStdString(), matrix);
        EXPECT_EQ(tags["color_transfer"].toString().toStdString(), matrix);
        EXPECT_EQ(tags["color_primaries"].toString().toStdString(), matrix);

        // Back through the reader, as an imported clip.
        Clip imported;
        imported.id = QStringLiteral("imported");
        imported.type = ClipType::Video;
        imported.path = path;
        imported.timelineDurationUs = 200000;
        imported.srcOutUs = 200000;
        Project reimport = project;
        reimport.tracks[0].clips = {imported};
        FrameCompositor compositor;
        compositor.project = &reimport;
        const QImage picture = compositor.render(80000).convertToFormat(QImage::Format_RGB32);
        ASSERT_EQ(picture.size(), QSize(c.width, c.height));
        const double rowHeight = double(c.height) / double(colours.size());
        for (qsizetype i = 0; i < colours.size(); ++i) {
            const QColor shown = picture.pixelColor(c.width / 2, int((double(i) + 0.5) * rowHeight));
            const QColor &wanted = colours[i];
            const int off = std::max({std::abs(shown.red() - wanted.red()), std::abs(shown.green() - wanted.green()),
                                      std::abs(shown.blue() - wanted.blue())});
            EXPECT_LE(off, 2) << wanted.name().toStdString() << " came back as " << shown.name().toStdString();
        }
    }
}

// Photos past Qt's image allocation limit (a 48-megapixel phone photo, a 12000 x 12000 picture) show
// wherever stills are read: in the compositor's picture at the canvas size, in the thumbnail and in
// every exported frame, as the whole picture (its red square in its place on the blue field).
TEST_F(ExportPipelineTest, LargePhotosShowInTheCompositorTheThumbnailAndTheExport)
{
    const QColor red(0xe0, 0x20, 0x20), blue(0x30, 0x80, 0xc0);
    const auto near = [](const QColor &shown, const QColor &wanted) {
        return std::max({std::abs(shown.red() - wanted.red()), std::abs(shown.green() - wanted.green()),
                         std::abs(shown.blue() - wanted.blue())}) <= 24;
    };
    // The square at three eighths of each side, the field at three quarters.
    const auto showsThePicture = [&](const QImage &image) {
        return !image.isNull() && near(image.pixelColor(image.width() * 3 / 8, image.height() * 3 / 8), red) &&
               near(image.pixelColor(image.width() * 3 / 4, image.height() * 3 / 4), blue);
    };
    struct Case { int width, height; const char *format; QSize canvas, thumbnail; };
    const Case cases[] = {{8000, 6000, "jpg", QSize(1440, 1080), QSize(320, 240)},
                          {12000, 12000, "png", QSize(1080, 1080), QSize(320, 320)}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.format);
        QString error;
        const QString photo = test::makeLargePicture(c.width, c.height, QString::fromLatin1(c.format), &error);
        ASSERT_FALSE(photo.isEmpty()) << error.toStdString();

        const QImage composited = cachedStillImage(photo, 1920, 1080);
        EXPECT_EQ(composited.size(), c.canvas);
        EXPECT_TRUE(showsThePicture(composited)) << "the compositor's reader";

        const QString thumbnail = thumbnailFor(photo, QStringLiteral("image"));
        ASSERT_FALSE(thumbnail.isEmpty()) << "the thumbnail maker";
        EXPECT_EQ(QImage(thumbnail).size(), c.thumbnail);
        EXPECT_TRUE(showsThePicture(QImage(thumbnail))) << "the thumbnail maker";

        const Project project = stillProject(photo, c.canvas.width() / 6, c.canvas.height() / 6);
        ExportSettings settings = defaultExportSettings();
        settings.videoPreset = QStringLiteral("ultrafast");
        const QString path = tempPath(QStringLiteral("photo-%1.mp4").arg(QLatin1String(c.format)));
        ASSERT_TRUE(exportProjectVideo(project, settings, path, &error, {})) << error.toStdString();
        for (int n : {0, 4}) {
            const QByteArray rgb = rawFrame(path, n, "rgb24");
            ASSERT_EQ(rgb.size(), project.width * project.height * 3);
            const QImage frame(reinterpret_cast<const uchar *>(rgb.constData()), project.width, project.height,
                               project.width * 3, QImage::Format_RGB888);
            EXPECT_TRUE(showsThePicture(frame)) << "exported frame " << n;
        }
    }
}

TEST_F(ExportPipelineTest, OutputSizeFollowsTheTargetHeight)
{
    const Project project = twoSecondProject(128, 72);
    struct Case {
        int targetHeight;
        int width, height;
    };
    for (const Case &c : {Case{0, 128, 72}, Case{36, 64, 36}, Case{37, 66, 36}, Case{1081, 1922, 1080}}) {
        ExportSettings settings = defaultExportSettings();
        settings.targetHeight = c.targetHeight;
        settings.videoPreset = QStringLiteral("ultrafast");
        const QString path = tempPath(QStringLiteral("size%1.mp4").arg(c.targetHeight));
        QString error;
        ASSERT_TRUE(exportProjectVideo(project, settings, path, &error, {})) << error.toStdString();
        const QJsonArray streams = probe(path)["streams"].toArray();
        EXPECT_EQ(streams[0]["width"].toInt(), c.width) << c.targetHeight;
        EXPECT_EQ(streams[0]["height"].toInt(), c.height) << c.targetHeight;
    }
}

TEST_F(ExportPipelineTest, FrameCountFollowsTheDuration)
{
    struct Case {
        TimeUs durationUs;
        int fps;
        int frames;
    };
    for (const Case &c : {Case{1000, 30, 1}, Case{1500000, 30, 45}, Case{1010000, 25, 25}}) {
        Project project = twoSecondProject();
        project.fps = c.fps;
        project.tracks[0].clips[0].timelineDurationUs = c.durationUs;
        ExportSettings settings = defaultExportSettings();
        settings.videoPreset = QStringLiteral("ultrafast");
        const QString path = tempPath(QStringLiteral("frames%1.mp4").arg(c.durationUs));
        int calls = 0;
        QString error;
        ASSERT_TRUE(exportProjectVideo(project, settings, path, &error, [&](double) { return ++calls > 0; }))
            << error.toStdString();
        EXPECT_EQ(calls, c.frames) << c.durationUs;
        const QJsonObject video = probe(path)["streams"].toArray().at(0).toObject();
        EXPECT_EQ(video["nb_read_frames"].toString().toInt(), c.frames) << c.durationUs;
    }
}

TEST_F(ExportPipelineTest, CancelLeavesNoPartAndTheEarlierFileUntouched)
{
    // SVT-AV1 takes no picture below 64 rows.
    const Project project = twoSecondProject(128, 72);
    struct Case {
        const char *video;
        int cancelAt;
    };
    // SVT-AV1 blocks when freed undrained: a cancelled AV1 export must still return.
    for (const Case &c : {Case{"h264", 0}, Case{"h264", 20}, Case{"av1_svt", 0}, Case{"av1_svt", 12}}) {
        const QString path = tempPath(QStringLiteral("cancel.mkv"));
        QFile old(path);
        ASSERT_TRUE(old.open(QIODevice::WriteOnly));
        old.write("earlier export");
        old.close();
        ExportSettings settings = defaultExportSettings();
        settings.videoCodecId = c.video;
        int calls = 0;
        QString error;
        EXPECT_FALSE(exportProjectVideo(project, settings, path, &error, [&](double) { return calls++ < c.cancelAt; }));
        EXPECT_EQ(error, "Export cancelled") << c.video << c.cancelAt;
        EXPECT_EQ(calls, c.cancelAt + 1);
        EXPECT_FALSE(QFile::exists(path + ".part"));
        ASSERT_TRUE(old.open(QIODevice::ReadOnly));
        EXPECT_EQ(old.readAll(), "earlier export");
        old.close();
    }
}

TEST_F(ExportPipelineTest, ValidationMessages)
{
    const Project good = twoSecondProject();
    Project noSize = good;
    noSize.width = 0;
    Project empty = good;
    empty.tracks[0].clips[0].timelineDurationUs = 0;
    // SVT-AV1 takes no picture below 64 rows.
    const Project av1Sized = twoSecondProject(128, 72);
    ExportSettings unknownVideo = defaultExportSettings();
    unknownVideo.videoCodecId = QStringLiteral("no_such_codec");
    ExportSettings unknownAudio = defaultExportSettings();
    unknownAudio.audioCodecId = QStringLiteral("vorbis");
    ExportSettings av1 = defaultExportSettings();
    av1.videoCodecId = QStringLiteral("av1_svt");
    // libopus takes 48000 Hz and a few lower rates, not 44100.
    Project at44100 = good;
    at44100.sampleRate = 44100;
    ExportSettings opus = defaultExportSettings();
    opus.audioCodecId = QStringLiteral("opus");
    // A folder that is a plain file.
    QFile plain(tempPath("plain"));
    ASSERT_TRUE(plain.open(QIODevice::WriteOnly));
    plain.close();
    struct Case {
        const Project *project;
        ExportSettings settings;
        const char *file;
        const char *message;
        // What the system said, for the file's own failures: named with the file after the message.
        const char *reason = nullptr;
    };
    const Case cases[] = {
        {&noSize, defaultExportSettings(), "a.mp4", "Invalid project resolution"},
        {&good, unknownVideo, "b.mp4", "Unknown codec selection"},
        {&good, unknownAudio, "c.mp4", "Unknown codec selection"},
        {&empty, defaultExportSettings(), "d.mp4", "Timeline is empty"},
        {&good, defaultExportSettings(), "e.unknownsuffix", "Could not determine output format"},
        {&good, av1, "g.mkv", "Could not open the video encoder"},
        {&at44100, opus, "h.mkv", "Could not open the audio encoder"},
        {&good, defaultExportSettings(), "missing-folder/f.mp4", "Could not open the output file",
         "No such file or directory"},
        {&good, defaultExportSettings(), "plain/k.mp4", "Could not open the output file", "Not a directory"},
        // WebM takes no H.264: the muxer's refusal, not the file's.
        {&good, defaultExportSettings(), "i.webm", "Could not write the file header"},
        // Both encoders are open and no picture went in: the SVT-AV1 encoder must still be let go.
        {&av1Sized, av1, "missing-folder/j.mkv", "Could not open the output file", "No such file or directory"},
    };
    for (const Case &c : cases) {
        QString error;
        const QString path = tempPath(c.file);
        EXPECT_FALSE(exportProjectVideo(*c.project, c.settings, path, &error, {}));
        const QString message = QString::fromLatin1(c.message);
        EXPECT_EQ(error, c.reason ? message + " (" + path + ": " + c.reason + ")" : message) << c.file;
        EXPECT_FALSE(QFile::exists(path));
        EXPECT_FALSE(QFile::exists(path + ".part"));
    }
}

// FFmpeg takes no picture whose padded rows pass its limit: the largest canvas a project file may
// give (16384 x 16384) failed its first frame in the scaler, after gigabytes of pictures were
// drawn. Such a canvas, or an output that large, is refused before anything is made, naming the
// largest size of its proportions that the encoder path takes; one just inside the limit passes.
TEST_F(ExportPipelineTest, PicturesTooLargeForTheEncoderPathAreRefusedBeforeTheExportStarts)
{
    struct Case {
        QSize canvas;
        QSize output;
        const char *refusal; // empty: taken
    };
    const Case cases[] = {
        {{16384, 16384}, {480, 480},
         "The canvas of 16384\u00d716384 is too large to export: the largest of its proportions the encoder takes "
         "is 16254\u00d716254"},
        {{16256, 16256}, {480, 480},
         "The canvas of 16256\u00d716256 is too large to export: the largest of its proportions the encoder takes "
         "is 16254\u00d716254"},
        {{16384, 16130}, {488, 480},
         "The canvas of 16384\u00d716130 is too large to export: the largest of its proportions the encoder takes "
         "is 16382\u00d716128"},
        {{16254, 16254}, {480, 480}, ""},
        {{16384, 16128}, {488, 480}, ""},
        {{320, 180}, {35556, 20000},
         "An output of 35556\u00d720000 is too large to export: the largest of its proportions the encoder takes "
         "is 21664\u00d712186"},
    };
    for (const Case &c : cases)
        EXPECT_EQ(exportPictureSizeRefusal(c.canvas, c.output).toStdString(), c.refusal)
            << c.canvas.width() << "x" << c.canvas.height() << " to " << c.output.width() << "x" << c.output.height();

    // Through the export itself: refused at once, no frame asked for (a run that started would be
    // cancelled at its first frame, before any picture of that size is drawn), nothing written.
    struct Run {
        int width, height, targetHeight;
        const char *refusal;
    };
    const Run runs[] = {{16384, 16384, 480, cases[0].refusal}, {320, 180, 20000, cases[5].refusal}};
    for (const Run &r : runs) {
        Project project = twoSecondProject(r.width, r.height);
        project.tracks[0].clips[0].timelineDurationUs = 40000;
        ExportSettings settings = defaultExportSettings();
        settings.targetHeight = r.targetHeight;
        settings.videoPreset = QStringLiteral("ultrafast");
        const QString path = tempPath(QStringLiteral("large-%1.mp4").arg(r.width));
        int frames = 0;
        QString error;
        EXPECT_FALSE(exportProjectVideo(project, settings, path, &error, [&](double) { return ++frames < 1; }));
        EXPECT_EQ(error.toStdString(), r.refusal);
        EXPECT_EQ(frames, 0);
        EXPECT_FALSE(QFile::exists(path));
        EXPECT_FALSE(QFile::exists(path + ".part"));
    }
}

TEST_F(ExportPipelineTest, EffectPackageBuiltOnAFilterIsDrawnOnItsClip)
{
    // A package of FFmpeg's negate turns the grey 200 of a still into 55 in the exported frames.
    ASSERT_TRUE(QDir().mkpath(tempPath("effects/invert")));
    QFile manifest(tempPath("effects/invert/effect.json"));
    ASSERT_TRUE(manifest.open(QIODevice::WriteOnly));
    manifest.write(R"({"backend": "libav", "id": "invert", "filterName": "negate"})");
    manifest.close();
    EffectCatalog::reload({tempPath("effects")});
    struct CatalogReset {
        ~CatalogReset() { EffectCatalog::reload(); }
    } reset;

    QImage grey(64, 36, QImage::Format_RGBA8888);
    grey.fill(QColor(200, 200, 200));
    ASSERT_TRUE(grey.save(tempPath("grey.png")));
    Clip clip;
    clip.id = QStringLiteral("still");
    clip.type = ClipType::Image;
    clip.path = tempPath("grey.png");
    clip.timelineDurationUs = 400000;
    EffectInstance invert;
    invert.catalogId = QStringLiteral("invert");
    invert.name = QStringLiteral("negate");
    Project project;
    project.width = 64;
    project.height = 36;
    project.fps = 25;
    project.tracks = {Track()};
    ExportSettings settings = defaultExportSettings();
    settings.videoPreset = QStringLiteral("ultrafast");
    struct Case {
        const char *file;
        QList<EffectInstance> effects;
        int luma;
    };
    const Case cases[] = {{"plain.mp4", {}, 200}, {"negated.mp4", {invert}, 55}};
    for (const Case &c : cases) {
        clip.effects = c.effects;
        project.tracks[0].clips = {clip};
        QString error;
        ASSERT_TRUE(exportProjectVideo(project, settings, tempPath(c.file), &error, {})) << error.toStdString();
        for (int n : {0, 5}) {
            const QByteArray frame = rawFrame(tempPath(c.file), n, "gray");
            ASSERT_EQ(frame.size(), 64 * 36) << c.file << " frame " << n;
            EXPECT_NEAR(uchar(frame[18 * 64 + 32]), c.luma, 6) << c.file << " frame " << n;
        }
    }
}

// Qt's offscreen platform without a display gives no OpenGL context: the export must fail, not
// write black frames.
TEST_F(ExportPipelineTest, WithoutOpenGlTheExportFailsAndLeavesNoFile)
{
    QProcess child;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    environment.remove(QStringLiteral("DISPLAY"));
    environment.insert(QStringLiteral("TOVEL_EXPORT_WITHOUT_GL_PROBE"), QStringLiteral("1"));
    child.setProcessEnvironment(environment);
    child.setProcessChannelMode(QProcess::MergedChannels);
    child.start(QCoreApplication::applicationFilePath(), {QStringLiteral("--gtest_filter=ExportWithoutOpenGl.Probe")});
    ASSERT_TRUE(child.waitForFinished(120000));
    const QString output = QString::fromLocal8Bit(child.readAllStandardOutput());
    EXPECT_EQ(child.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(child.exitCode(), 0) << output.toStdString();
    EXPECT_TRUE(output.contains(QStringLiteral("[  PASSED  ] 1 test"))) << output.toStdString();
}

TEST(ExportWithoutOpenGl, Probe)
{
    if (!qEnvironmentVariableIsSet("TOVEL_EXPORT_WITHOUT_GL_PROBE"))
        GTEST_SKIP() << "runs as the child of WithoutOpenGlTheExportFailsAndLeavesNoFile";
    ASSERT_FALSE(GpuCompositor::isAvailable());
    const Project project = twoSecondProject();
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString path = dir.filePath(QStringLiteral("out.mp4"));
    QString error;
    EXPECT_FALSE(exportProjectVideo(project, defaultExportSettings(), path, &error, {}));
    EXPECT_EQ(error, "Could not render the video: OpenGL is not available");
    EXPECT_FALSE(QFile::exists(path));
    EXPECT_FALSE(QFile::exists(path + ".part"));
}

TEST_F(ExportPipelineTest, AFrameTheGpuCannotDrawFailsTheExport)
{
    // Wider than the largest framebuffer of the software GL driver (16384 pixels); FFV1 still
    // encodes it.
    Clip shape;
    shape.id = QStringLiteral("shape");
    shape.type = ClipType::Shape;
    shape.timelineDurationUs = 80000;
    Project project;
    project.width = 16400;
    project.height = 2;
    project.fps = 25;
    project.tracks = {Track()};
    project.tracks[0].type = TrackType::Shape;
    project.tracks[0].clips = {shape};
    ExportSettings settings = defaultExportSettings();
    settings.videoCodecId = QStringLiteral("ffv1");
    const QString path = tempPath(QStringLiteral("wide.mkv"));
    QString error;
    EXPECT_FALSE(exportProjectVideo(project, settings, path, &error, {}));
    EXPECT_EQ(error, "Could not render a video frame");
    EXPECT_FALSE(QFile::exists(path));
    EXPECT_FALSE(QFile::exists(path + ".part"));
}

TEST_F(ExportPipelineTest, TargetReplacedInOneRenameOrTheExportKept)
{
    const Project project = twoSecondProject();
    ExportSettings settings = defaultExportSettings();
    settings.videoPreset = QStringLiteral("ultrafast");
    const QString path = tempPath("out.mp4");
    QFile old(path);
    ASSERT_TRUE(old.open(QIODevice::WriteOnly));
    old.write("old");
    old.close();
    QString error;
    ASSERT_TRUE(exportProjectVideo(project, settings, path, &error, {})) << error.toStdString();
    EXPECT_GT(QFileInfo(path).size(), 1000);

    // A target the rename cannot replace (a folder with a file in it): the new export stays as
    // ".part", named in the message, and the folder is untouched.
    const QString blocked = tempPath("blocked.mp4");
    ASSERT_TRUE(QDir().mkpath(blocked));
    QFile inside(blocked + "/keep");
    ASSERT_TRUE(inside.open(QIODevice::WriteOnly));
    inside.close();
    EXPECT_FALSE(exportProjectVideo(project, settings, blocked, &error, {}));
    EXPECT_EQ(error, "Could not finalize the output file (" + blocked + ": Is a directory); the export is kept at "
                         + blocked + ".part");
    EXPECT_GT(QFileInfo(blocked + ".part").size(), 1000);
    EXPECT_TRUE(QFile::exists(blocked + "/keep"));
}

TEST(ExportEncoders, RateControlPresetAndSampleConversion)
{
    struct Case {
        const char *codec;
        const char *rateControl;
        int kbps;
        long long bitRate; // -1: the encoder's default stays
    };
    const Case cases[] = {
        {"h264", "bitrate", 50, 100000}, {"h264", "crf", 5000, 0},   {"mpeg4", "crf", 3000, 3000000},
        {"ffv1", "bitrate", 3000, -1},   {"vp9", "bitrate", 800, 800000}, {"h264", "other", 800, -1},
    };
    for (const Case &c : cases) {
        const ExportVideoCodec *row = findVideoCodecOption(c.codec);
        AVCodecContext *encoder = avcodec_alloc_context3(exportVideoEncoder(*row));
        const long long defaultRate = encoder->bit_rate;
        ExportSettings settings;
        settings.rateControl = c.rateControl;
        settings.videoBitrateKbps = c.kbps;
        applyRateControl(encoder, *row, settings);
        EXPECT_EQ(encoder->bit_rate, c.bitRate < 0 ? defaultRate : c.bitRate) << c.codec << " " << c.rateControl;
        avcodec_free_context(&encoder);
    }

    const ExportVideoCodec *x264 = findVideoCodecOption("h264");
    AVCodecContext *encoder = avcodec_alloc_context3(exportVideoEncoder(*x264));
    ExportSettings settings;
    settings.crf = 19;
    settings.videoPreset = QStringLiteral("veryfast");
    applyRateControl(encoder, *x264, settings);
    applyEncoderPreset(encoder, *x264, settings);
    uint8_t *value = nullptr;
    av_opt_get(encoder->priv_data, "preset", 0, &value);
    EXPECT_STREQ(reinterpret_cast<char *>(value), "veryfast");
    av_free(value);
    double crf = 0;
    av_opt_get_double(encoder->priv_data, "crf", 0, &crf);
    EXPECT_DOUBLE_EQ(crf, 19.0);
    avcodec_free_context(&encoder);

    // Packed 16-bit (FLAC's format) gets clamped samples truncated toward zero.
    AVFrame *frame = av_frame_alloc();
    frame->format = AV_SAMPLE_FMT_S16;
    frame->nb_samples = 2;
    av_channel_layout_default(&frame->ch_layout, 2);
    ASSERT_GE(av_frame_get_buffer(frame, 0), 0);
    const float samples[] = {0.5f, -1.5f, 0.99999f, -0.00002f};
    convertAudioSamples(frame, AV_SAMPLE_FMT_S16, samples, 2);
    const auto *s16 = reinterpret_cast<const int16_t *>(frame->data[0]);
    EXPECT_EQ(s16[0], 16383);
    EXPECT_EQ(s16[1], -32767);
    EXPECT_EQ(s16[2], 32766);
    EXPECT_EQ(s16[3], 0);
    av_frame_free(&frame);
}

} // namespace
