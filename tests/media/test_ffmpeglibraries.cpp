// FFmpeg's libraries are opened on the first call of one of their functions, not at start-up, and
// the functions work as linked ones do.
#include "media/ffmpeglibraries.h"

#include <gtest/gtest.h>

#include <QFile>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavutil/error.h>
#include <libavutil/frame.h>
#include <libavutil/mathematics.h>
#include <libavutil/pixdesc.h>
}

#include <cstring>

namespace {

bool mapped(const char *library)
{
    QFile maps(QStringLiteral("/proc/self/maps"));
    return maps.open(QIODevice::ReadOnly) && maps.readAll().contains(library);
}

} // namespace

// Each test runs in a process of its own: nothing before this one called FFmpeg.
TEST(FfmpegLibraries, OpenOnTheFirstCallAndForwardEachKindOfFunction)
{
    for (const char *library : {"libavutil.so", "libavcodec.so", "libavformat.so", "libswscale.so", "libswresample.so"})
        EXPECT_FALSE(mapped(library)) << library << " is mapped before any FFmpeg function was called";

    // Arguments passed by value as structures, a 64-bit result.
    EXPECT_EQ(av_rescale_q(3, AVRational{1, 2}, AVRational{1, 10}), 15);
    for (const char *library : {"libavutil.so", "libavcodec.so", "libavformat.so", "libswscale.so", "libswresample.so"})
        EXPECT_TRUE(mapped(library)) << library;
    QString error;
    EXPECT_TRUE(FfmpegLibraries::open(&error)) << error.toStdString();
    EXPECT_TRUE(error.isEmpty());

    // A pointer to the library's own data, an enumeration, and its value for "none".
    const AVCodec *decoder = avcodec_find_decoder(AV_CODEC_ID_PCM_S16LE);
    ASSERT_NE(decoder, nullptr);
    EXPECT_STREQ(decoder->name, "pcm_s16le");
    EXPECT_EQ(av_get_pix_fmt("yuv420p"), AV_PIX_FMT_YUV420P);
    EXPECT_EQ(av_get_pix_fmt("no such format"), AV_PIX_FMT_NONE);
    const AVPixFmtDescriptor *descriptor = av_pix_fmt_desc_get(AV_PIX_FMT_RGBA);
    ASSERT_NE(descriptor, nullptr);
    EXPECT_EQ(descriptor->nb_components, 4);

    // Out-parameters and a void function through a pointer to pointer.
    char message[AV_ERROR_MAX_STRING_SIZE] = {};
    EXPECT_EQ(av_strerror(AVERROR(EINVAL), message, sizeof message), 0);
    EXPECT_STREQ(message, "Invalid argument");
    AVFrame *frame = av_frame_alloc();
    ASSERT_NE(frame, nullptr);
    frame->format = AV_PIX_FMT_RGBA;
    frame->width = 4;
    frame->height = 2;
    ASSERT_GE(av_frame_get_buffer(frame, 0), 0);
    EXPECT_NE(frame->data[0], nullptr);
    av_frame_free(&frame);
    EXPECT_EQ(frame, nullptr);
}
