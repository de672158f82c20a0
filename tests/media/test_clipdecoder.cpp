#include "media/clipdecoder.h"
#include "media/mediatesthooks.h"
#include "mediatestutil.h"

#include "support/qtprinters.h"
#include "support/tempdirtest.h"

#include <gtest/gtest.h>

#include <QImageReader>
#include <QTransform>

#include <vector>

extern "C" {
#include <libavutil/frame.h>
}

using namespace tovel::test;
using mediatest::counterOf;

namespace {

constexpr tovel::TimeUs kFrame25 = 40'000;

class ClipDecoderTest : public TempDirTest {
protected:
    void SetUp() override
    {
        TempDirTest::SetUp();
        mediatesthooks::reset();
    }

    static QString sixSeconds()
    {
        VideoFixture fixture;
        fixture.seconds = 6.0;
        return mediatest::video(fixture);
    }
};

TEST(ClipDecoderRules, OutputSizeFitsScaledUpToEighthsNeverEnlarged)
{
    struct Case { int srcW, srcH, maxW, maxH, w, h; };
    const Case cases[] = {
        {1920, 1080, 960, 540, 960, 540},
        {1920, 1080, 4000, 4000, 1920, 1080},
        {1920, 1080, 0, 0, 1920, 1080},
        {1920, 1080, 1920, 0, 1920, 1080},   // no limit on one side: no limit at all
        {1920, 1080, 1000, 1000, 1200, 674}, // s = 0.52 rounds up to 0.625
        {1921, 1081, 4000, 4000, 1921, 1081},
        {1921, 1081, 1920, 1080, 1920, 1080}, // s just below 1 rounds to 1, sides made even
        {320, 180, 20, 20, 40, 22},          // s = 0.0625 is already an eighth or less: 0.125
        {0, 0, 0, -3, 1, 1},                 // unknown source size
        {0, 0, 64, 48, 64, 48},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message() << c.srcW << "x" << c.srcH << " in " << c.maxW << "x" << c.maxH);
        EXPECT_EQ(ClipDecoder::fitOutputSize(c.srcW, c.srcH, c.maxW, c.maxH), QSize(c.w, c.h));
    }
}

TEST(ClipDecoderRules, FrameToleranceIsHalfAFrame)
{
    ClipDecoder decoder;
    const std::pair<tovel::TimeUs, tovel::TimeUs> cases[] = {{40'000, 20'000}, {41'667, 20'833}, {0, 20'000},
                                                             {1, 1}, {16'683, 8'341}};
    for (const auto &[duration, tolerance] : cases) {
        decoder.frameDurationUs = duration;
        EXPECT_EQ(decoder.frameTolerance(), tolerance) << duration;
    }
}

TEST(ClipDecoderRules, ConversionsOfTinyAndOddSizes)
{
    AVFrame *frame = av_frame_alloc();
    frame->format = AV_PIX_FMT_YUV420P;
    frame->width = 16;
    frame->height = 16;
    ASSERT_GE(av_frame_get_buffer(frame, 0), 0);
    for (int p = 0; p < 3; ++p)
        memset(frame->data[p], 128, size_t(frame->linesize[p]) * (p ? 8 : 16));

    ClipDecoder decoder;
    const QImage one = decoder.toImage(frame, 1, 1);
    EXPECT_EQ(one.size(), QSize(1, 1));
    EXPECT_EQ(one.format(), QImage::Format_RGBA8888);
    EXPECT_FALSE(decoder.toNv12Frame(frame, 1, 1).isValid());
    EXPECT_TRUE(decoder.toNv12Frame(frame, 1, 1).data.isEmpty());
    EXPECT_TRUE(decoder.toImage(frame, 0, 5).isNull());
    EXPECT_TRUE(decoder.toImage(nullptr, 8, 8).isNull());

    const Nv12Frame odd = decoder.toNv12Frame(frame, 7, 5);
    EXPECT_EQ(odd.width, 6);
    EXPECT_EQ(odd.height, 4);
    EXPECT_EQ(odd.data.size(), (4 + 2) * 6);
    av_frame_free(&frame);
}

TEST_F(ClipDecoderTest, ExactFramesForwardBackwardInEveryContainer)
{
    struct Case { const char *codec; const char *container; double start; };
    const Case cases[] = {{"h264", "mp4", 0}, {"h264", "mkv", 0}, {"vp9", "webm", 0}, {"mpeg4", "mkv", 0},
                          {"h264", "ts", 10.0}, {"h264", "mov", 0}};
    const int order[] = {0, 1, 2, 3, 50, 49, 10, 99, 5, 75, 76, 77, 30};
    for (const Case &c : cases) {
        SCOPED_TRACE(std::string(c.codec) + "/" + c.container);
        VideoFixture fixture;
        fixture.seconds = 4.0;
        fixture.codec = QString::fromLatin1(c.codec);
        fixture.container = QString::fromLatin1(c.container);
        fixture.startSeconds = c.start;
        const QString path = mediatest::video(fixture);
        ClipDecoder decoder;
        ASSERT_TRUE(decoder.open(path));
        for (int index : order) {
            QImage image;
            ASSERT_TRUE(decoder.decodeVideoWithFallback(index * kFrame25, image, 0, 0)) << index;
            EXPECT_EQ(image.size(), QSize(320, 180));
            EXPECT_EQ(image.format(), QImage::Format_RGBA8888);
            EXPECT_EQ(readFrameCounter(image), index);
            Nv12Frame frame;
            ASSERT_TRUE(decoder.decodeVideoNv12WithFallback(index * kFrame25 + 3'000, frame, 160, 90)) << index;
            EXPECT_EQ(frame.width, 160);
            EXPECT_EQ(frame.height, 90);
            EXPECT_EQ(counterOf(frame), index);
        }
    }
}

// Phone videos are mostly stored landscape with a display matrix that turns them upright. Both
// picture kinds come out as displayed, the same pixels as the ffmpeg command's own turning gives, and
// a size limit applies to the displayed size.
TEST_F(ClipDecoderTest, RotatedVideosComeOutAsDisplayed)
{
    for (const int tag : {90, 180, 270}) {
        SCOPED_TRACE(tag);
        const QString path = mediatest::rotatedVideo(tag);
        QByteArray shownNv12;
        const QImage shown = mediatest::shownFirstFrame(path, tempPath(), &shownNv12);
        const QSize displayed = tag == 180 ? QSize(320, 180) : QSize(180, 320);
        ASSERT_EQ(shown.size(), displayed);

        ClipDecoder decoder;
        ASSERT_TRUE(decoder.open(path));
        QImage image;
        ASSERT_TRUE(decoder.decodeVideoWithFallback(0, image, 0, 0));
        EXPECT_EQ(image.format(), QImage::Format_RGBA8888);
        EXPECT_LT(mediatest::meanDifference(image, shown), 2.0);
        Nv12Frame frame;
        ASSERT_TRUE(decoder.decodeVideoNv12WithFallback(0, frame, 0, 0));
        ASSERT_EQ(QSize(frame.width, frame.height), displayed);
        ASSERT_EQ(frame.data.size(), shownNv12.size());
        double difference = 0;
        for (qsizetype i = 0; i < frame.data.size(); ++i)
            difference += std::abs(int(uchar(frame.data[i])) - int(uchar(shownNv12[i])));
        EXPECT_LT(difference / double(frame.data.size()), 1.0);

        // Limited to 90 × 160: a portrait picture halves, a landscape one fits its width.
        const QSize fitted = ClipDecoder::fitOutputSize(displayed.width(), displayed.height(), 90, 160);
        EXPECT_EQ(decoder.outputSize(90, 160), fitted);
        const QImage smaller = shown.scaled(fitted, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
        ASSERT_TRUE(decoder.decodeVideoWithFallback(0, image, 90, 160));
        EXPECT_LT(mediatest::meanDifference(image, smaller), 12.0);
        ASSERT_TRUE(decoder.decodeVideoNv12WithFallback(0, frame, 90, 160));
        EXPECT_EQ(QSize(frame.width, frame.height), fitted);
        const QImage luma(frame.yPlane(), frame.width, frame.height, frame.width, QImage::Format_Grayscale8);
        const QImage shownLuma(reinterpret_cast<const uchar *>(shownNv12.constData()), displayed.width(),
                               displayed.height(), displayed.width(), QImage::Format_Grayscale8);
        EXPECT_LT(mediatest::meanDifference(luma, shownLuma.scaled(fitted, Qt::IgnoreAspectRatio,
                                                                   Qt::SmoothTransformation)),
                  12.0);
    }
}

// A frame is shown from its time up to the next one's: a time between two frames shows the earlier
// one however near the later one it lies (a frame counts from a millisecond before its time).
TEST_F(ClipDecoderTest, FrameWhoseSpanHoldsTheTimeAndPastTheEnd)
{
    VideoFixture fixture; // 2 s, 50 frames
    const QString path = mediatest::video(fixture);
    ClipDecoder decoder;
    ASSERT_TRUE(decoder.open(path));
    QImage image;
    const std::pair<tovel::TimeUs, int> cases[] = {{10 * kFrame25 + 19'000, 10}, {12 * kFrame25 + 21'000, 12},
                                                   {12 * kFrame25 + 38'000, 12}, {13 * kFrame25 - 500, 13},
                                                   {13 * kFrame25 + 38'000, 13}, {-500'000, 0}};
    for (const auto &[t, index] : cases) {
        ASSERT_TRUE(decoder.decodeVideo(t, image, 0, 0)) << t;
        EXPECT_EQ(readFrameCounter(image), index) << t;
        Nv12Frame frame;
        ASSERT_TRUE(decoder.decodeVideoNv12(t, frame, 0, 0)) << t;
        EXPECT_EQ(counterOf(frame), index) << t;
    }

    // Beyond the end: the last frame, and the position is given up.
    ASSERT_TRUE(decoder.decodeVideo(5'000'000, image, 0, 0));
    EXPECT_EQ(readFrameCounter(image), 49);
    EXPECT_FALSE(decoder.videoPositionValid);
    const int seeks = mediatesthooks::videoSeeks();
    ASSERT_TRUE(decoder.decodeVideo(48 * kFrame25, image, 0, 0));
    EXPECT_EQ(readFrameCounter(image), 48);
    EXPECT_EQ(mediatesthooks::videoSeeks(), seeks + 1);
}

// The frame last decoded is gone from the decoder. Asking for it again where the cache cannot answer
// (the other picture kind, a new output size, or a request between two frames that the earlier one
// won) must still give that frame, not the next one.
TEST_F(ClipDecoderTest, FrameLastDecodedIsNotSkippedWhenAskedAgain)
{
    const QString path = sixSeconds();
    ClipDecoder decoder;
    ASSERT_TRUE(decoder.open(path));
    QImage image;
    Nv12Frame frame;
    ASSERT_TRUE(decoder.decodeVideo(10 * kFrame25, image, 0, 0));
    ASSERT_TRUE(decoder.decodeVideoNv12(10 * kFrame25, frame, 0, 0));
    EXPECT_EQ(counterOf(frame), 10);
    ASSERT_TRUE(decoder.decodeVideo(10 * kFrame25, image, 160, 90));
    EXPECT_EQ(image.size(), QSize(160, 90));
    EXPECT_EQ(readFrameCounter(image), 10);

    ASSERT_TRUE(decoder.decodeVideo(20 * kFrame25 + 35'000, image, 160, 90)); // still frame 20's span
    EXPECT_EQ(readFrameCounter(image), 20);
    ASSERT_TRUE(decoder.decodeVideo(21 * kFrame25, image, 160, 90));
    EXPECT_EQ(readFrameCounter(image), 21);
    ASSERT_TRUE(decoder.decodeVideo(22 * kFrame25, image, 160, 90)); // and on without seeking
    EXPECT_EQ(readFrameCounter(image), 22);
}

// The last frames come out of the decoder only when it is flushed at the end of the file: playing
// through them, as image or NV12, costs no seek per frame.
TEST_F(ClipDecoderTest, LastFramesOfTheFileNeedNoSeekEach)
{
    VideoFixture fixture; // 2 s, 50 frames
    const QString path = mediatest::video(fixture);
    for (const bool nv12 : {false, true}) {
        SCOPED_TRACE(nv12 ? "nv12" : "image");
        mediatesthooks::reset();
        ClipDecoder decoder;
        ASSERT_TRUE(decoder.open(path));
        for (int index = 30; index < 50; ++index) {
            if (nv12) {
                Nv12Frame frame;
                ASSERT_TRUE(decoder.decodeVideoNv12(index * kFrame25, frame, 0, 0));
                EXPECT_EQ(counterOf(frame), index);
            } else {
                QImage image;
                ASSERT_TRUE(decoder.decodeVideo(index * kFrame25, image, 0, 0));
                EXPECT_EQ(readFrameCounter(image), index);
            }
        }
        EXPECT_EQ(mediatesthooks::videoSeeks(), 1);
        QImage image;
        ASSERT_TRUE(decoder.decodeVideo(20 * kFrame25, image, 0, 0)); // earlier again: a seek
        EXPECT_EQ(readFrameCounter(image), 20);
        EXPECT_EQ(mediatesthooks::videoSeeks(), 2);
    }
}

TEST_F(ClipDecoderTest, ContinuesUpToTwoSecondsAheadOtherwiseSeeks)
{
    const QString path = sixSeconds();
    ClipDecoder decoder;
    ASSERT_TRUE(decoder.open(path));
    QImage image;
    ASSERT_TRUE(decoder.decodeVideo(10 * kFrame25, image, 0, 0));
    const int afterFirst = mediatesthooks::videoSeeks();
    EXPECT_EQ(afterFirst, 1);

    // 1.9 s ahead decodes on.
    ASSERT_TRUE(decoder.decodeVideo(10 * kFrame25 + 1'880'000, image, 0, 0));
    EXPECT_EQ(readFrameCounter(image), 57);
    EXPECT_EQ(mediatesthooks::videoSeeks(), afterFirst);
    // 2.1 s ahead seeks.
    ASSERT_TRUE(decoder.decodeVideo(57 * kFrame25 + 2'120'000, image, 0, 0));
    EXPECT_EQ(readFrameCounter(image), 57 + 53);
    EXPECT_EQ(mediatesthooks::videoSeeks(), afterFirst + 1);
    // Before the frame last decoded seeks.
    ASSERT_TRUE(decoder.decodeVideo(109 * kFrame25, image, 0, 0));
    EXPECT_EQ(readFrameCounter(image), 109);
    EXPECT_EQ(mediatesthooks::videoSeeks(), afterFirst + 2);
}

TEST_F(ClipDecoderTest, ImageCacheServesTheFramesSpansAndKeepsSixteen)
{
    const QString path = sixSeconds();
    ClipDecoder decoder;
    ASSERT_TRUE(decoder.open(path));
    QImage image;
    ASSERT_TRUE(decoder.decodeVideo(20 * kFrame25, image, 0, 0));
    const tovel::TimeUs position = decoder.lastDecodedUs;
    ASSERT_TRUE(decoder.decodeVideo(20 * kFrame25 + 38'000, image, 0, 0));
    EXPECT_EQ(readFrameCounter(image), 20);
    EXPECT_EQ(decoder.lastDecodedUs, position); // from the cache, nothing decoded
    ASSERT_TRUE(decoder.decodeVideo(21 * kFrame25, image, 0, 0));
    EXPECT_EQ(readFrameCounter(image), 21);
    EXPECT_EQ(decoder.lastDecodedUs, position + kFrame25); // on to frame 22, which ends 21's span

    for (int i = 30; i < 47; ++i)
        ASSERT_TRUE(decoder.decodeVideo(i * kFrame25, image, 0, 0));
    ASSERT_EQ(decoder.imageCache.size(), 16);
    for (int i = 0; i < 16; ++i)
        EXPECT_EQ(decoder.imageCache[i].ptsUs, (46 - i) * kFrame25);
    // A hit counts as a use: the oldest picture, asked for again, is the last to go.
    ASSERT_TRUE(decoder.decodeVideo(31 * kFrame25, image, 0, 0));
    EXPECT_EQ(readFrameCounter(image), 31);
    EXPECT_EQ(decoder.imageCache.first().ptsUs, 31 * kFrame25);
    ASSERT_TRUE(decoder.decodeVideo(47 * kFrame25, image, 0, 0));
    EXPECT_EQ(decoder.imageCache.last().ptsUs, 33 * kFrame25);

    // A new output size empties both caches.
    Nv12Frame frame;
    ASSERT_TRUE(decoder.decodeVideoNv12(46 * kFrame25, frame, 0, 0));
    EXPECT_EQ(decoder.nv12Cache.size(), 1);
    ASSERT_TRUE(decoder.decodeVideo(47 * kFrame25, image, 160, 90));
    EXPECT_EQ(image.size(), QSize(160, 90));
    EXPECT_EQ(decoder.imageCache.size(), 1);
    EXPECT_TRUE(decoder.nv12Cache.isEmpty());
}

TEST_F(ClipDecoderTest, OddSourceKeepsItsSizeAsImageAndEvenAsNv12)
{
    QString error;
    const QString still = makeImage(1921, 1081, QStringLiteral("png"), &error);
    ASSERT_FALSE(still.isEmpty()) << error.toStdString();
    ClipDecoder decoder;
    ASSERT_TRUE(decoder.open(still));
    QImage image;
    ASSERT_TRUE(decoder.decodeVideo(0, image, 4000, 4000));
    EXPECT_EQ(image.size(), QSize(1921, 1081));
    Nv12Frame frame;
    ASSERT_TRUE(decoder.decodeVideoNv12(0, frame, 4000, 4000));
    EXPECT_EQ(frame.width, 1920);
    EXPECT_EQ(frame.height, 1080);
    EXPECT_EQ(frame.data.size(), 1920 * (1080 + 540));
    EXPECT_EQ(frame.colorRange, Nv12ColorRange::Limited);
}

// The ffmpeg command's first frame of a file as RGBA at width × height, turned as it is displayed,
// converted as the reader converts: bilinear, with the matrix the reader picks.
QImage ffmpegRgba(const QString &path, int width, int height, bool bt709, const QString &folder)
{
    const QString raw = QDir(folder).filePath(QStringLiteral("first-%1x%2.rgba").arg(width).arg(height));
    QString error;
    const QString filter = QStringLiteral("scale=%1:%2:flags=bilinear:in_color_matrix=%3")
                               .arg(width).arg(height).arg(bt709 ? QStringLiteral("bt709") : QStringLiteral("bt601"));
    EXPECT_TRUE(runFfmpeg({QStringLiteral("-i"), path, QStringLiteral("-frames:v"), QStringLiteral("1"),
                           QStringLiteral("-vf"), filter, QStringLiteral("-pix_fmt"), QStringLiteral("rgba"),
                           QStringLiteral("-f"), QStringLiteral("rawvideo"), raw},
                          &error))
        << error.toStdString();
    QFile file(raw);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    const QByteArray bytes = file.readAll();
    if (bytes.size() != qsizetype(width) * height * 4)
        return {};
    return QImage(reinterpret_cast<const uchar *>(bytes.constData()), width, height, width * 4,
                  QImage::Format_RGBA8888)
        .copy();
}

// swscale writes whole blocks of pixels. Pictures whose rows are no whole number of them must still
// be written whole (up to the last column) and nothing past them: every RGBA path, straight, scaled
// down, turned and from a still, at the sizes of phone, camera and web video, equals the ffmpeg
// command's picture. (Under AddressSanitizer a write past the picture fails here at once.)
TEST_F(ClipDecoderTest, RgbaPicturesOfEveryWidthAreWholeAndEqualFfmpegs)
{
    struct Case { int width, height, maxWidth, maxHeight, rotation; bool still; };
    const Case cases[] = {{1080, 720, 0, 0, 0, false},  {854, 480, 0, 0, 0, false},   {642, 360, 0, 0, 0, false},
                          {1366, 768, 0, 0, 0, false},  {1000, 562, 0, 0, 0, false},  {360, 240, 0, 0, 0, false},
                          {1921, 1081, 0, 0, 0, true},  {1920, 1080, 0, 0, 0, false}, {1366, 768, 700, 400, 0, false},
                          {854, 480, 0, 0, 90, false},  {642, 360, 0, 0, 180, false}};
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message() << c.width << "x" << c.height << " in " << c.maxWidth << "x" << c.maxHeight
                                        << " turned " << c.rotation);
        QString path;
        if (c.still) {
            QString error;
            path = makeImage(c.width, c.height, QStringLiteral("png"), &error);
            ASSERT_FALSE(path.isEmpty()) << error.toStdString();
        } else {
            VideoFixture fixture;
            fixture.width = c.width;
            fixture.height = c.height;
            fixture.seconds = 0.2;
            fixture.rotation = c.rotation;
            path = mediatest::video(fixture);
        }
        ClipDecoder decoder;
        ASSERT_TRUE(decoder.open(path));
        QImage image;
        ASSERT_TRUE(decoder.decodeVideo(0, image, c.maxWidth, c.maxHeight));
        const QSize size = decoder.outputSize(c.maxWidth, c.maxHeight);
        ASSERT_EQ(image.size(), size);
        const bool bt709 = !c.still && (c.width >= 1280 || c.height >= 720);
        // The ffmpeg command turns the picture as it is displayed before any filter of its own.
        const QImage shown = ffmpegRgba(path, size.width(), size.height(), bt709, tempPath());
        ASSERT_FALSE(shown.isNull());
        ASSERT_EQ(shown.size(), image.size());
        EXPECT_LT(mediatest::meanDifference(image, shown), 1.5);
        // The last columns, where blocks end short.
        const int edge = 8;
        EXPECT_LT(mediatest::meanDifference(image.copy(image.width() - edge, 0, edge, image.height()),
                                            shown.copy(shown.width() - edge, 0, edge, shown.height())),
                  3.0);
    }
}

// FFmpeg does not read a photo's orientation tag; a reader turns and mirrors the still as the tag
// says, all eight orientations as the image reader the canvas uses shows them (jobs read image clips
// through readers), and the turns as the ffmpeg command shows them.
TEST_F(ClipDecoderTest, StillImagesComeOutAsTheirOrientationTagSays)
{
    // The two decoders' JPEG pictures differ a little in colour: each picture is to be far nearer the
    // one shown than that one mirrored either way.
    const auto nearest = [](const QImage &image, const QImage &shown, double limit) {
        const double here = mediatest::meanDifference(image, shown);
        EXPECT_LT(here, limit);
        EXPECT_LT(here * 2, mediatest::meanDifference(image, shown.mirrored(true, false)));
        EXPECT_LT(here * 2, mediatest::meanDifference(image, shown.mirrored(false, true)));
    };
    for (int orientation = 1; orientation <= 8; ++orientation) {
        SCOPED_TRACE(orientation);
        QString error;
        const QString path = makeOrientedJpeg(64, 32, orientation, &error);
        ASSERT_FALSE(path.isEmpty()) << error.toStdString();
        QImageReader reader(path);
        reader.setAutoTransform(true);
        const QImage shown = reader.read();
        ASSERT_EQ(shown.size(), orientation >= 5 ? QSize(32, 64) : QSize(64, 32));
        if (orientation == 1 || orientation == 3 || orientation == 6 || orientation == 8) {
            SCOPED_TRACE("the ffmpeg command");
            nearest(mediatest::shownFirstFrame(path, tempPath()), shown, 10.0);
        }
        ClipDecoder decoder;
        ASSERT_TRUE(decoder.open(path));
        QImage image;
        ASSERT_TRUE(decoder.decodeVideoWithFallback(0, image, 0, 0));
        ASSERT_EQ(image.size(), shown.size());
        nearest(image, shown, 10.0);
        Nv12Frame frame;
        ASSERT_TRUE(decoder.decodeVideoNv12WithFallback(0, frame, 0, 0));
        ASSERT_EQ(QSize(frame.width, frame.height), shown.size());
        // Its brightness, as a grey picture.
        QImage luma(frame.width, frame.height, QImage::Format_Grayscale8);
        for (int y = 0; y < frame.height; ++y)
            memcpy(luma.scanLine(y), frame.yPlane() + qsizetype(y) * frame.width, size_t(frame.width));
        nearest(luma, shown.convertToFormat(QImage::Format_Grayscale8), 30.0);
    }
}

TEST_F(ClipDecoderTest, FileWithoutVideoAnswersEmpty)
{
    AudioFixture tone;
    tone.seconds = 0.5;
    const QString path = mediatest::audio(tone);
    ClipDecoder decoder;
    ASSERT_TRUE(decoder.open(path));
    QImage image;
    Nv12Frame frame;
    EXPECT_FALSE(decoder.decodeVideoWithFallback(0, image, 0, 0));
    EXPECT_TRUE(image.isNull());
    EXPECT_FALSE(decoder.decodeVideoNv12WithFallback(0, frame, 0, 0));
    EXPECT_FALSE(frame.isValid());
    EXPECT_FALSE(decoder.open(QString()));
    EXPECT_FALSE(decoder.open(tempPath(QStringLiteral("missing.mp4"))));
}

// NV12 frames say which levels and matrix their bytes use: converting them to RGB by what they say
// must give the picture that the RGBA path gives.
TEST_F(ClipDecoderTest, Nv12ColourDetailsMatchTheBytes)
{
    struct Case { const char *range; int width; int height; Nv12ColorRange expectRange; Nv12ColorMatrix expectMatrix; };
    const Case cases[] = {{"tv", 320, 180, Nv12ColorRange::Limited, Nv12ColorMatrix::Bt601},
                          {"pc", 320, 180, Nv12ColorRange::Full, Nv12ColorMatrix::Bt601},
                          {"tv", 1280, 720, Nv12ColorRange::Limited, Nv12ColorMatrix::Bt709}};
    for (const Case &c : cases) {
        SCOPED_TRACE(std::string(c.range) + " " + std::to_string(c.height));
        VideoFixture fixture;
        fixture.seconds = 0.4;
        fixture.colorRange = QString::fromLatin1(c.range);
        fixture.width = c.width;
        fixture.height = c.height;
        const QString path = mediatest::video(fixture);
        ClipDecoder decoder;
        ASSERT_TRUE(decoder.open(path));
        Nv12Frame frame;
        QImage image;
        ASSERT_TRUE(decoder.decodeVideoNv12(0, frame, 0, 0));
        ASSERT_TRUE(decoder.decodeVideo(0, image, 0, 0));
        EXPECT_EQ(frame.colorRange, c.expectRange);
        EXPECT_EQ(frame.colorMatrix, c.expectMatrix);

        const bool full = frame.colorRange == Nv12ColorRange::Full;
        const double kr = frame.colorMatrix == Nv12ColorMatrix::Bt709 ? 0.2126 : 0.299;
        const double kb = frame.colorMatrix == Nv12ColorMatrix::Bt709 ? 0.0722 : 0.114;
        double error = 0;
        int samples = 0;
        for (int y = frame.height / 4; y < frame.height; y += 3) {
            for (int x = 0; x < frame.width; x += 3) {
                const double luma = frame.yPlane()[y * frame.width + x];
                const uchar *uv = frame.uvPlane() + (y / 2) * frame.width + (x & ~1);
                const double yy = full ? luma / 255.0 : (luma - 16) / 219.0;
                const double pb = full ? (uv[0] - 128) / 255.0 : (uv[0] - 128) / 224.0;
                const double pr = full ? (uv[1] - 128) / 255.0 : (uv[1] - 128) / 224.0;
                const double r = yy + 2 * (1 - kr) * pr;
                const double b = yy + 2 * (1 - kb) * pb;
                const double g = (yy - kr * r - kb * b) / (1 - kr - kb);
                const QRgb rgb = image.pixel(x, y);
                error += std::abs(std::clamp(r, 0.0, 1.0) * 255 - qRed(rgb)) +
                         std::abs(std::clamp(g, 0.0, 1.0) * 255 - qGreen(rgb)) +
                         std::abs(std::clamp(b, 0.0, 1.0) * 255 - qBlue(rgb));
                samples += 3;
            }
        }
        EXPECT_LT(error / samples, 4.0); // chroma subsampling alone differs by a little
    }
}

TEST(ClipDecoderCaches, Nv12CapacityFollowsReadAheadAndBudget)
{
    ClipDecoder decoder;
    EXPECT_EQ(decoder.nv12CacheCapacity(), 16);
    decoder.frameDurationUs = 40'000;
    decoder.readAheadUs = 2'000'000;
    EXPECT_EQ(decoder.nv12CacheCapacity(), 66);
    Nv12Frame big;
    big.width = 1920;
    big.height = 1080;
    big.data = QByteArray(3'110'400, 0);
    decoder.nv12Cache.prepend(CachedNv12Frame{0, 40'000, big});
    EXPECT_EQ(decoder.nv12CacheCapacity(), 43);
    Nv12Frame small;
    small.width = 320;
    small.height = 180;
    small.data = QByteArray(86'400, 0);
    decoder.nv12Cache.first().frame = small;
    EXPECT_EQ(decoder.nv12CacheCapacity(), 66);
    decoder.readAheadUs = 3'600'000'000LL;
    EXPECT_EQ(decoder.nv12CacheCapacity(), 316);
    decoder.readAheadUs = 0;
    EXPECT_EQ(decoder.nv12CacheCapacity(), 16);
}

TEST(ClipDecoderCaches, EvictionPrefersFramesBehindTheLastRequest)
{
    ClipDecoder decoder; // no read-ahead: capacity 16
    Nv12Frame frame;
    frame.width = 2;
    frame.height = 2;
    frame.data = QByteArray(6, 0);
    decoder.lastRequestedUs = 10'000'000;
    // 15 frames after 10 s, then 10 s itself and 9.96 s.
    for (int i = 15; i >= 1; --i)
        decoder.rememberNv12(10'000'000 + i * 40'000, 10'000'000 + i * 40'000 + 40'000, frame);
    decoder.rememberNv12(10'000'000, 10'000'000 + 40'000, frame);
    decoder.rememberNv12(9'960'000, 9'960'000 + 40'000, frame);
    ASSERT_EQ(decoder.nv12Cache.size(), 16);
    const auto has = [&](tovel::TimeUs pts) {
        return std::any_of(decoder.nv12Cache.cbegin(), decoder.nv12Cache.cend(),
                           [&](const CachedNv12Frame &e) { return e.ptsUs == pts; });
    };
    EXPECT_FALSE(has(9'960'000)); // behind the request first
    EXPECT_TRUE(has(10'000'000));
    decoder.rememberNv12(11'000'000, 11'000'000 + 40'000, frame);
    EXPECT_TRUE(has(10'000'000)); // the frame at the request stays: it is the one shown
    EXPECT_FALSE(has(11'000'000)); // then the farthest ahead
    decoder.rememberNv12(10'630'000, 10'630'000 + 40'000, frame);
    EXPECT_FALSE(has(10'630'000));
    EXPECT_TRUE(has(10'600'000));
    EXPECT_EQ(decoder.nv12Cache.size(), 16);

    // A request between two frames keeps the frame it is served, though it lies a little behind.
    decoder.lastRequestedUs = 10'003'000;
    decoder.rememberNv12(10'700'000, 10'700'000 + 40'000, frame);
    EXPECT_TRUE(has(10'000'000));
    EXPECT_FALSE(has(10'700'000));

    // Re-remembering moves an entry to the front and keeps its data.
    Nv12Frame other = frame;
    other.data = QByteArray(6, 7);
    decoder.rememberNv12(10'040'000, 10'040'000 + 40'000, other);
    EXPECT_EQ(decoder.nv12Cache.first().ptsUs, 10'040'000);
    EXPECT_EQ(decoder.nv12Cache.first().frame.data, frame.data);
}

TEST_F(ClipDecoderTest, Nv12ReadAheadFillsItsWindowAndStops)
{
    const QString path = sixSeconds();
    ClipDecoder decoder;
    ASSERT_TRUE(decoder.open(path));
    Nv12Frame frame;
    ASSERT_TRUE(decoder.decodeVideoNv12WithFallback(0, frame, 0, 0));
    int steps = 0;
    while (decoder.prefetchNv12(0, 0, 1'000'000) && steps < 100)
        ++steps;
    // The frames less than 1 s past the request (1 to 24) are cached, not one more; the step that
    // caches the last of them says so.
    const auto cached = [&](int index) {
        Nv12Frame f;
        return decoder.findCachedNv12(index * kFrame25, f) && counterOf(f) == index;
    };
    EXPECT_EQ(steps, 23);
    for (int i = 0; i <= 24; ++i)
        EXPECT_TRUE(cached(i)) << i;
    EXPECT_FALSE(cached(25));
    EXPECT_FALSE(decoder.prefetchNv12(0, 0, 1'000'000)); // full window: nothing more to do
    EXPECT_FALSE(cached(25));

    // A request one frame later extends the window by one frame.
    ASSERT_TRUE(decoder.decodeVideoNv12WithFallback(kFrame25, frame, 0, 0));
    EXPECT_EQ(counterOf(frame), 1);
    EXPECT_EQ(decoder.lastRequestedUs, kFrame25);
    decoder.prefetchNv12(0, 0, 1'000'000);
    EXPECT_TRUE(cached(25));
    EXPECT_FALSE(cached(26));
    EXPECT_FALSE(decoder.prefetchNv12(0, 0, 1'000'000));

    // Without read-ahead each step decodes exactly the one next frame.
    ASSERT_TRUE(decoder.decodeVideoNv12WithFallback(60 * kFrame25, frame, 0, 0));
    EXPECT_FALSE(decoder.prefetchNv12(0, 0, 0));
    EXPECT_TRUE(cached(61));
    EXPECT_FALSE(cached(62));
    EXPECT_EQ(decoder.lastRequestedUs, 60 * kFrame25); // read-ahead leaves the request alone
}

// HEVC in MPEG-TS flags only its first packet as a key frame, so a seek lands anywhere: the picture
// after it is the frame asked for as the ffmpeg command decodes it from the start, never the grey of
// a decoder started without its references.
TEST_F(ClipDecoderTest, HevcInMpegTsAfterASeekIsTheFrameAskedFor)
{
    VideoFixture fixture;
    fixture.seconds = 4.0;
    fixture.codec = QStringLiteral("hevc");
    fixture.container = QStringLiteral("ts");
    const QString path = mediatest::video(fixture);
    for (const int index : {62, 30, 87, 13, 75, 50}) {
        SCOPED_TRACE(index);
        const QString png = tempPath(QStringLiteral("frame-%1.png").arg(index));
        QString error;
        ASSERT_TRUE(runFfmpeg({QStringLiteral("-i"), path, QStringLiteral("-vf"),
                               QStringLiteral("select=eq(n\\,%1)").arg(index), QStringLiteral("-frames:v"),
                               QStringLiteral("1"), png},
                              &error))
            << error.toStdString();
        const QImage expected(png);
        ASSERT_FALSE(expected.isNull());
        ASSERT_EQ(readFrameCounter(expected), index);
        ClipDecoder decoder; // each time a fresh one, so that every request seeks
        ASSERT_TRUE(decoder.open(path));
        QImage image;
        ASSERT_TRUE(decoder.decodeVideoWithFallback(index * kFrame25 + 5'000, image, 0, 0));
        EXPECT_EQ(readFrameCounter(image), index);
        EXPECT_LT(mediatest::meanDifference(image, expected), 3.0);
        ClipDecoder nv12Decoder;
        ASSERT_TRUE(nv12Decoder.open(path));
        Nv12Frame frame;
        ASSERT_TRUE(nv12Decoder.decodeVideoNv12WithFallback(index * kFrame25 + 5'000, frame, 0, 0));
        EXPECT_EQ(counterOf(frame), index);
    }
}

// AVI keeps decode times only: with B-frames its I and P frames come out of the decoder without a
// presentation time, and take the decoder's guess. This file has one frame of reordering delay, so
// frame n is presented at n + 1 frame durations; its last frame comes out of the final flush with no
// time at all and follows the one before it.
TEST_F(ClipDecoderTest, AviWithBFramesGivesEveryFrameAtItsTime)
{
    VideoFixture fixture;
    fixture.seconds = 4.0;
    fixture.codec = QStringLiteral("mpeg4");
    fixture.container = QStringLiteral("avi");
    fixture.bFrames = 2;
    const QString path = mediatest::video(fixture);
    ClipDecoder decoder;
    ASSERT_TRUE(decoder.open(path));
    const int order[] = {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 50, 49, 10, 90, 95, 96, 97, 98, 99, 5, 75, 76, 77, 30};
    for (int index : order) {
        QImage image;
        ASSERT_TRUE(decoder.decodeVideoWithFallback((index + 1) * kFrame25, image, 0, 0)) << index;
        EXPECT_EQ(readFrameCounter(image), index);
        Nv12Frame frame;
        ASSERT_TRUE(decoder.decodeVideoNv12WithFallback((index + 1) * kFrame25 + 3'000, frame, 160, 90)) << index;
        EXPECT_EQ(counterOf(frame), index);
    }
}

// A read-ahead window longer than the NV12 cache holds (2 s of 1080p against 43 frames): the frame
// at the request and those read ahead stay cached, so a paused picture is never decoded again and
// the read-ahead stops once its window is full.
TEST_F(ClipDecoderTest, ReadAheadNeverPushesOutThePausedPicture)
{
    VideoFixture fixture;
    fixture.width = 1920;
    fixture.height = 1080;
    fixture.seconds = 2.4;
    const QString path = mediatest::video(fixture);
    ClipDecoder decoder;
    ASSERT_TRUE(decoder.open(path));
    Nv12Frame frame;
    ASSERT_TRUE(decoder.decodeVideoNv12WithFallback(2 * kFrame25, frame, 0, 0));
    EXPECT_EQ(counterOf(frame), 2);
    int steps = 0;
    while (decoder.prefetchNv12(0, 0, 2'000'000) && steps < 200)
        ++steps;
    ASSERT_EQ(decoder.nv12CacheCapacity(), 43);
    EXPECT_LT(steps, 43);
    const int seeks = mediatesthooks::videoSeeks();
    const tovel::TimeUs decoded = decoder.lastDecodedUs;
    for (int again = 0; again < 5; ++again) {
        ASSERT_TRUE(decoder.decodeVideoNv12WithFallback(2 * kFrame25, frame, 0, 0));
        EXPECT_EQ(counterOf(frame), 2);
        EXPECT_FALSE(decoder.prefetchNv12(0, 0, 2'000'000));
    }
    EXPECT_EQ(mediatesthooks::videoSeeks(), seeks);
    EXPECT_EQ(decoder.lastDecodedUs, decoded);
    for (int index = 2; index < 2 + 42; ++index) {
        Nv12Frame cached;
        EXPECT_TRUE(decoder.findCachedNv12(index * kFrame25, cached) && counterOf(cached) == index) << index;
    }
}

// The image read-ahead decodes the one frame after the one asked for: the same picture asked for
// again and again stays cached and nothing more is decoded; playing on, each picture is ready.
TEST_F(ClipDecoderTest, ImageReadAheadStaysOneFrameAhead)
{
    const QString path = sixSeconds();
    ClipDecoder decoder;
    ASSERT_TRUE(decoder.open(path));
    QImage image;
    ASSERT_TRUE(decoder.decodeVideoWithFallback(10 * kFrame25, image, 0, 0));
    for (int again = 0; again < 40; ++again) {
        decoder.prefetchNextImage(0, 0);
        ASSERT_TRUE(decoder.decodeVideoWithFallback(10 * kFrame25, image, 0, 0));
        EXPECT_EQ(readFrameCounter(image), 10);
    }
    EXPECT_EQ(decoder.lastDecodedUs, 12 * kFrame25); // frame 11, and 12 to end its span
    EXPECT_EQ(mediatesthooks::videoSeeks(), 1);

    for (int index = 11; index < 30; ++index) {
        ASSERT_TRUE(decoder.decodeVideoWithFallback(index * kFrame25, image, 0, 0));
        EXPECT_EQ(readFrameCounter(image), index);
        EXPECT_EQ(decoder.lastDecodedUs, (index + 1) * kFrame25); // read ahead already
        decoder.prefetchNextImage(0, 0);
        EXPECT_EQ(decoder.lastDecodedUs, (index + 2) * kFrame25);
    }
    EXPECT_EQ(mediatesthooks::videoSeeks(), 1);
}

// A reader reads the packets of the streams it decodes only: the demuxer drops the others.
TEST_F(ClipDecoderTest, StreamsNotDecodedAreNotRead)
{
    for (const char *container : {"mp4", "ts", "mkv"}) {
        SCOPED_TRACE(container);
        VideoFixture fixture;
        fixture.seconds = 2.0;
        fixture.container = QString::fromLatin1(container);
        fixture.withAudio = true;
        const QString path = mediatest::video(fixture);
        mediatesthooks::reset();
        ClipDecoder video;
        ASSERT_TRUE(video.open(path));
        for (int index : {0, 1, 2, 40, 10}) {
            QImage image;
            ASSERT_TRUE(video.decodeVideoWithFallback(index * kFrame25, image, 0, 0));
            EXPECT_EQ(readFrameCounter(image), index);
        }
        EXPECT_EQ(mediatesthooks::unusedPackets(), 0);

        ClipDecoder audio;
        ASSERT_TRUE(audio.open(path));
        std::vector<float> sound(2 * 48000);
        EXPECT_GT(audio.decodeAudio(0, 48000, 48000, sound.data()), 47000);
        EXPECT_EQ(audio.decodeAudio(1'500'000, 4800, 48000, sound.data()), 4800);
        EXPECT_EQ(mediatesthooks::unusedPackets(), 0);

    }
}

} // namespace
