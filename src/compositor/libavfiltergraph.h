#pragma once

#include <QImage>
#include <QSize>
#include <QString>

struct AVFilterGraph;
struct AVFilterContext;

// One configured FFmpeg filter graph from RGBA pictures of one size to RGBA pictures, between a
// "buffer" source labelled [in] and a "buffersink" labelled [out]. Frames go through it one at a
// time and count up from 0, so filters that look at earlier frames see a continuous stream while
// the graph is kept. Not thread-safe: one user at a time.
class LibavFilterGraph {
public:
    LibavFilterGraph() = default;
    ~LibavFilterGraph();
    LibavFilterGraph(const LibavFilterGraph &) = delete;
    LibavFilterGraph &operator=(const LibavFilterGraph &) = delete;

    // Parses and configures graphText for input pictures of size; false (and nothing kept) when the
    // text does not parse or the graph does not configure.
    bool open(const QString &graphText, QSize size);
    bool isOpen() const { return m_graph != nullptr; }
    const QString &graphText() const { return m_text; }
    QSize inputSize() const { return m_size; }

    // The picture through the graph: the newest frame the sink gives, of the graph's output size;
    // the input when the push fails or no frame comes out; null when a frame without size comes out.
    QImage filter(const QImage &image);

private:
    void close();

    AVFilterGraph *m_graph = nullptr;
    AVFilterContext *m_source = nullptr;
    AVFilterContext *m_sink = nullptr;
    QString m_text;
    QSize m_size;
    long long m_nextPts = 0;
};
