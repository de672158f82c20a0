// libavfilter is opened on first use, not at start-up, and what it gives works as linked.
#include "media/avfilterlibrary.h"

#include <gtest/gtest.h>

#include <QFile>

#include <algorithm>

extern "C" {
#include <libavutil/frame.h>
#include <libavutil/mem.h>
}

namespace {

// Searches the process's memory map, which Linux lists as text with the path of each loaded
// library. If the map can't be read the answer is false, which the check after loading would then
// report.
bool libavfilterMapped()
{
    QFile maps(QStringLiteral("/proc/self/maps"));
    return maps.open(QIODevice::ReadOnly) && maps.readAll().contains("libavfilter.so");
}

} // namespace

// Each test runs in a process of its own: nothing before this one opened the library.
TEST(AvFilterLibrary, OpensOnFirstUseAndFiltersAFrame)
{
    // This has to come before the first get(), which loads the library for the rest of the
    // process.
    EXPECT_FALSE(libavfilterMapped()) << "libavfilter is mapped before any filter graph was made";
    QString error;
    const AvFilterLibrary *av = AvFilterLibrary::get(&error);
    ASSERT_NE(av, nullptr) << error.toStdString();
    EXPECT_TRUE(libavfilterMapped());
    EXPECT_EQ(AvFilterLibrary::get(), av);

    // A frame through buffer -> negate -> buffersink comes out with its colours negated, its alpha kept.
    AVFilterGraph *graph = av->avfilter_graph_alloc();
    ASSERT_NE(graph, nullptr);
    AVFilterContext *source = nullptr;
    AVFilterContext *sink = nullptr;
    // The source's size and pixel format must match the frame sent below.
    ASSERT_GE(av->avfilter_graph_create_filter(&source, av->avfilter_get_by_name("buffer"), "in",
                                               "video_size=2x1:pix_fmt=rgba:time_base=1/30:pixel_aspect=1/1", nullptr,
                                               graph),
              0);
    ASSERT_GE(av->avfilter_graph_create_filter(&sink, av->avfilter_get_by_name("buffersink"), "out", nullptr, nullptr,
                                               graph),
              0);
    AVFilterInOut *outputs = av->avfilter_inout_alloc();
    AVFilterInOut *inputs = av->avfilter_inout_alloc();
    // The names are seen from the parsed filter text: the source's open output feeds its "in", and
    // its "out" feeds the sink. They are copied with av_strdup because freeing the lists frees the
    // names too.
    outputs->name = av_strdup("in");
    outputs->filter_ctx = source;
    inputs->name = av_strdup("out");
    inputs->filter_ctx = sink;
    const bool configured = av->avfilter_graph_parse_ptr(graph, "negate", &inputs, &outputs, nullptr) >= 0
                            && av->avfilter_graph_config(graph, nullptr) >= 0;
    // Parsing may change both lists, so what remains is freed here, before the assertion can leave
    // the test.
    av->avfilter_inout_free(&inputs);
    av->avfilter_inout_free(&outputs);
    ASSERT_TRUE(configured);

    AVFrame *in = av_frame_alloc();
    AVFrame *out = av_frame_alloc();
    in->format = AV_PIX_FMT_RGBA;
    in->width = 2;
    in->height = 1;
    // The format and size must be set first, as the buffer's layout is computed from them.
    ASSERT_GE(av_frame_get_buffer(in, 0), 0);
    const uint8_t pixels[8] = {0, 10, 200, 255, 255, 128, 1, 90};
    // One row of 2 * 4 bytes needs no regard for line padding.
    std::copy(pixels, pixels + 8, in->data[0]);
    in->pts = 0;
    // The flag leaves the test its own reference to the frame, which it frees at the end.
    ASSERT_GE(av->av_buffersrc_add_frame_flags(source, in, AV_BUFFERSRC_FLAG_KEEP_REF), 0);
    ASSERT_GE(av->av_buffersink_get_frame(sink, out), 0);
    ASSERT_EQ(out->format, AV_PIX_FMT_RGBA);
    ASSERT_EQ(out->width, 2);
    ASSERT_EQ(out->height, 1);
    // For example, 10 becomes 245 and 200 becomes 55, while the second pixel's alpha of 90, at
    // byte 7, stays.
    for (int i = 0; i < 8; ++i)
        EXPECT_EQ(out->data[0][i], i % 4 == 3 ? pixels[i] : 255 - pixels[i]) << "byte " << i;
    av_frame_free(&in);
    av_frame_free(&out);
    // This also frees the source and sink, which belong to the graph, and clears the pointer.
    av->avfilter_graph_free(&graph);
    EXPECT_EQ(graph, nullptr);
}
