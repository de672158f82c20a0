/*
 * Builds an FFmpeg filter graph from a text description and pushes pictures through it one by one.
 * open assembles the graph in locals and stores it in the members only once it is configured, so a
 * non-null m_graph means a usable graph of input size m_size. filter copies a picture into a
 * frame, feeds the source and drains the sink; m_nextPts carries the stream position from call to
 * call until close resets it.
 */
#include "compositor/libavfiltergraph.h"

#include "media/avfilterlibrary.h"

extern "C" {
#include <libavutil/frame.h>
}

#include <cstring>

LibavFilterGraph::~LibavFilterGraph()
{
    close();
}

void LibavFilterGraph::close()
{
    // Freeing the graph frees its filter instances; a graph was made by the library, so it is open.
    if (m_graph)
        AvFilterLibrary::get()->avfilter_graph_free(&m_graph);
    m_source = nullptr;
    m_sink = nullptr;
    m_text.clear();
    m_size = QSize();
    m_nextPts = 0;
}

bool LibavFilterGraph::open(const QString &graphText, QSize size)
{
    // Closing first means that a failed open leaves no graph, not the former one.
    close();
    if (graphText.isEmpty() || size.isEmpty())
        return false;
    const AvFilterLibrary *av = AvFilterLibrary::get();
    if (!av)
        return false;
    const AVFilter *buffer = av->avfilter_get_by_name("buffer");
    const AVFilter *bufferSink = av->avfilter_get_by_name("buffersink");
    AVFilterGraph *graph = av->avfilter_graph_alloc();
    if (!buffer || !bufferSink || !graph) {
        // The free function accepts a null graph, so one exit serves all three failures.
        av->avfilter_graph_free(&graph);
        return false;
    }
    // With a time base of 1/30, the timestamps filter counts up are thirtieths of a second:
    // picture 45 is at 1.5 s for filters that depend on time.
    const QByteArray sourceArgs = QStringLiteral("video_size=%1x%2:pix_fmt=rgba:time_base=1/30:pixel_aspect=1/1")
                                      .arg(size.width())
                                      .arg(size.height())
                                      .toLatin1();
    AVFilterContext *source = nullptr;
    AVFilterContext *sink = nullptr;
    if (av->avfilter_graph_create_filter(&source, buffer, "in", sourceArgs.constData(), nullptr, graph) < 0
        || av->avfilter_graph_create_filter(&sink, bufferSink, "out", nullptr, nullptr, graph) < 0) {
        av->avfilter_graph_free(&graph);
        return false;
    }

    // The open ends the description's labels attach to: [in] is the source's output, [out] the
    // sink's input.
    AVFilterInOut *outputs = av->avfilter_inout_alloc();
    AVFilterInOut *inputs = av->avfilter_inout_alloc();
    bool configured = false;
    if (outputs && inputs) {
        // The name must come from FFmpeg's allocator, because avfilter_inout_free frees it along
        // with the entry.
        outputs->name = av_strdup("in");
        outputs->filter_ctx = source;
        outputs->pad_idx = 0;
        outputs->next = nullptr;
        inputs->name = av_strdup("out");
        inputs->filter_ctx = sink;
        inputs->pad_idx = 0;
        inputs->next = nullptr;
        const QByteArray text = graphText.toUtf8();
        // Parsing rewrites both lists to the ends still unconnected, so they are freed below
        // through the same pointers whether it succeeded or not.
        configured = av->avfilter_graph_parse_ptr(graph, text.constData(), &inputs, &outputs, nullptr) >= 0
                     && av->avfilter_graph_config(graph, nullptr) >= 0;
    }
    av->avfilter_inout_free(&inputs);
    av->avfilter_inout_free(&outputs);
    if (!configured) {
        av->avfilter_graph_free(&graph);
        return false;
    }
    m_graph = graph;
    m_source = source;
    m_sink = sink;
    m_text = graphText;
    m_size = size;
    return true;
}

QImage LibavFilterGraph::filter(const QImage &image)
{
    // The source was configured for one size, so a picture of another size passes through
    // unchanged.
    if (!m_graph || image.isNull() || image.size() != m_size)
        return image;
    const AvFilterLibrary *av = AvFilterLibrary::get();
    const QImage rgba = image.convertToFormat(QImage::Format_RGBA8888);
    AVFrame *in = av_frame_alloc();
    AVFrame *out = av_frame_alloc();
    // Starts as the input, which is what the caller gets when an allocation or the push fails, or
    // when the filter is still holding frames back.
    QImage result = image;
    if (in && out) {
        in->format = AV_PIX_FMT_RGBA;
        in->width = rgba.width();
        in->height = rgba.height();
        if (av_frame_get_buffer(in, 32) >= 0) {
            const qsizetype rowBytes = std::min<qsizetype>(rgba.bytesPerLine(), qsizetype(rgba.width()) * 4);
            // Copied row by row because the frame's rows may be padded for alignment: a row of 10
            // pixels has 40 bytes but may occupy 64.
            for (int y = 0; y < rgba.height(); ++y)
                std::memcpy(in->data[0] + qsizetype(y) * in->linesize[0], rgba.constScanLine(y), size_t(rowBytes));
            in->pts = m_nextPts++;
            // KEEP_REF makes the source take a reference of its own, so in still belongs to this
            // function and is freed below.
            if (av->av_buffersrc_add_frame_flags(m_source, in, AV_BUFFERSRC_FLAG_KEEP_REF) >= 0) {
                // A filter that holds frames back may hand out several at once later: keep the newest.
                while (av->av_buffersink_get_frame(m_sink, out) >= 0) {
                    if (out->width >= 1 && out->height >= 1) {
                        QImage picture(out->width, out->height, QImage::Format_RGBA8888);
                        for (int y = 0; y < out->height; ++y)
                            std::memcpy(picture.scanLine(y), out->data[0] + qsizetype(y) * out->linesize[0],
                                        size_t(out->width) * 4);
                        result = picture;
                    } else {
                        result = QImage();
                    }
                    // Drops the sink's data so that out can receive the next frame.
                    av_frame_unref(out);
                }
            }
        }
    }
    av_frame_free(&in);
    av_frame_free(&out);
    return result;
}
