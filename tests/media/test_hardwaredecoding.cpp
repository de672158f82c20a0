#include "media/clipdecoder.h"
#include "media/mediatesthooks.h"
#include "mediatestutil.h"

#include <gtest/gtest.h>

extern "C" {
#include <libavcodec/avcodec.h>
}

using namespace tovel::test;

namespace {

constexpr tovel::TimeUs kFrame25 = 40'000;

// Each test starts without either variable and with the hooks at rest.
class HardwareDecodingTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        qunsetenv("TOVEL_NO_VAAPI");
        qunsetenv("TOVEL_FORCE_VAAPI");
        mediatesthooks::reset();
    }
    void TearDown() override { SetUp(); }

    static QString clip(const char *codec = "h264")
    {
        VideoFixture fixture;
        fixture.seconds = 2.0;
        fixture.codec = QString::fromLatin1(codec);
        fixture.container = QString::fromLatin1(std::string(codec) == "prores" ? "mov" : "mp4");
        return mediatest::video(fixture);
    }
};

TEST(HardwareDecodingRule, SizeAndBitRateDecideWhetherToTry)
{
    struct Case { qint64 pixels; qint64 bitRate; int num; int den; bool tried; };
    const Case cases[] = {
        {1920 * 1080, 6'000'000, 30, 1, false},   // 200 kbit per frame
        {1920 * 1080, 8'000'000, 30, 1, true},    // 266.7 kbit per frame
        {1920 * 1080, 7'500'000, 30, 1, true},    // exactly 250
        {3840 * 2160, 1'000, 30, 1, true},        // big frames at any rate
        {3840 * 2160 - 1, 1'000, 30, 1, false},
        {1920 * 1080, 0, 30, 1, true},            // bit rate unknown
        {1920 * 1080, 6'000'000, 0, 1, true},     // frame rate unknown
        {1920 * 1080, 6'000'000, 30, 0, true},
        {320 * 240, 200'000, 30000, 1001, false},
    };
    for (const Case &c : cases)
        EXPECT_EQ(ClipDecoder::hardwareWorthTrying(c.pixels, c.bitRate, c.num, c.den), c.tried)
            << c.pixels << " px, " << c.bitRate << " bit/s, " << c.num << "/" << c.den;
}

TEST(HardwareDecodingRule, FormatCallbackPrefersTheConfiguredSurface)
{
    AVCodecContext *context = avcodec_alloc_context3(nullptr);
    ASSERT_NE(context, nullptr);
    int wanted = AV_PIX_FMT_VAAPI;
    context->opaque = &wanted;
    const AVPixelFormat withVaapi[] = {AV_PIX_FMT_VDPAU, AV_PIX_FMT_VAAPI, AV_PIX_FMT_YUV420P, AV_PIX_FMT_NONE};
    const AVPixelFormat softwareOnly[] = {AV_PIX_FMT_CUDA, AV_PIX_FMT_YUV420P10LE, AV_PIX_FMT_YUV420P, AV_PIX_FMT_NONE};
    const AVPixelFormat hardwareOnly[] = {AV_PIX_FMT_CUDA, AV_PIX_FMT_VDPAU, AV_PIX_FMT_NONE};
    const AVPixelFormat empty[] = {AV_PIX_FMT_NONE};
    EXPECT_EQ(ClipDecoder::selectHardwareFormat(context, withVaapi), AV_PIX_FMT_VAAPI);
    EXPECT_EQ(ClipDecoder::selectHardwareFormat(context, softwareOnly), AV_PIX_FMT_YUV420P10LE);
    EXPECT_EQ(ClipDecoder::selectHardwareFormat(context, hardwareOnly), AV_PIX_FMT_CUDA);
    EXPECT_EQ(ClipDecoder::selectHardwareFormat(context, empty), AV_PIX_FMT_NONE);
    context->opaque = nullptr; // nothing wanted: the first software format
    EXPECT_EQ(ClipDecoder::selectHardwareFormat(context, withVaapi), AV_PIX_FMT_YUV420P);
    EXPECT_EQ(ClipDecoder::selectHardwareFormat(nullptr, withVaapi), AV_PIX_FMT_YUV420P);
    avcodec_free_context(&context);
}

TEST_F(HardwareDecodingTest, EnvironmentAndRuleDecideWhetherADeviceIsTried)
{
    const QString path = clip(); // 320 × 180 at a low bit rate
    struct Case { const char *variable; int attempts; };
    const Case cases[] = {{nullptr, 0}, {"TOVEL_NO_VAAPI", 0}, {"TOVEL_FORCE_VAAPI", 1}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.variable ? c.variable : "neither");
        SetUp();
        if (c.variable)
            qputenv(c.variable, "0"); // only whether it is set counts
        ClipDecoder decoder;
        ASSERT_TRUE(decoder.open(path));
        QImage image;
        ASSERT_TRUE(decoder.decodeVideoWithFallback(5 * kFrame25, image, 0, 0));
        EXPECT_EQ(readFrameCounter(image), 5);
        EXPECT_FALSE(decoder.hardware);
        EXPECT_TRUE(decoder.hardwareRuledOut); // here device creation fails: no VA-API device
        EXPECT_EQ(mediatesthooks::hardwareDeviceAttempts(), c.attempts);
        // Ruled out for this file: a new decoder is opened without trying again.
        decoder.releaseVideoDecoder();
        ASSERT_TRUE(decoder.decodeVideoWithFallback(6 * kFrame25, image, 0, 0));
        EXPECT_EQ(mediatesthooks::hardwareDeviceAttempts(), c.attempts);
        // Closing the file forgets it.
        decoder.close();
        ASSERT_TRUE(decoder.open(path));
        EXPECT_FALSE(decoder.hardwareRuledOut);
    }
}

TEST_F(HardwareDecodingTest, CodecWithoutVaapiConfigurationIsRetriedCheaply)
{
    qputenv("TOVEL_FORCE_VAAPI", "1");
    ClipDecoder decoder;
    ASSERT_TRUE(decoder.open(clip("prores")));
    QImage image;
    ASSERT_TRUE(decoder.decodeVideoWithFallback(3 * kFrame25, image, 0, 0));
    EXPECT_EQ(readFrameCounter(image), 3);
    EXPECT_FALSE(decoder.hardware);
    EXPECT_FALSE(decoder.hardwareRuledOut); // tried again whenever a decoder is needed
    EXPECT_EQ(decoder.hwPixelFormat, -1);
    EXPECT_EQ(mediatesthooks::hardwareDeviceAttempts(), 0);
}

// A hardware decoder that fails mid-stream: the request still returns its frame (decoded in
// software), the caches are emptied and the file never uses hardware again.
TEST_F(HardwareDecodingTest, FailureFallsBackToSoftwareOnce)
{
    qputenv("TOVEL_FORCE_VAAPI", "1");
    mediatesthooks::setStandInHardwareDecoder(true);
    for (const bool nv12 : {false, true}) {
        SCOPED_TRACE(nv12 ? "nv12" : "image");
        mediatesthooks::reset();
        mediatesthooks::setStandInHardwareDecoder(true);
        mediatesthooks::setHardwareFailureAfterFrames(6);
        ClipDecoder decoder;
        ASSERT_TRUE(decoder.open(clip()));
        for (int index = 0; index < 12; ++index) {
            SCOPED_TRACE(index);
            if (nv12) {
                Nv12Frame frame;
                ASSERT_TRUE(decoder.decodeVideoNv12WithFallback(index * kFrame25, frame, 0, 0));
                EXPECT_EQ(mediatest::counterOf(frame), index);
            } else {
                QImage image;
                ASSERT_TRUE(decoder.decodeVideoWithFallback(index * kFrame25, image, 0, 0));
                EXPECT_EQ(readFrameCounter(image), index);
            }
            // Each request also decodes the frame after its own, which ends its span: the seventh
            // frame decoded is the one after frame 5.
            const bool failedYet = index >= 5;
            EXPECT_EQ(decoder.hardware, !failedYet);
            EXPECT_EQ(decoder.hardwareRuledOut, failedYet);
            if (index == 5) { // the retried frame is all the caches hold
                EXPECT_EQ(nv12 ? decoder.nv12Cache.size() : decoder.imageCache.size(), 1);
            }
        }
        EXPECT_EQ(mediatesthooks::hardwareDeviceAttempts(), 1);
        EXPECT_EQ(mediatesthooks::videoSeeks(), 2); // the first request and the retry
    }
}

} // namespace
