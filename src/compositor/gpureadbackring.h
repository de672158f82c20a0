#pragma once

#include "compositor/fbohandle.h"
#include "compositor/gpuscene.h"
#include "compositor/imagebufferpool.h"

#include <QImage>

#include <deque>

// Draws scenes one after another and reads each back a few frames later, so that the GL driver
// draws a frame while the caller builds the next scene and the frames before it are read back.
// Each frame is drawn into a framebuffer of its own, held until its picture is read back, so the
// pictures are exactly those of GpuCompositor::renderPremultiplied, in the order submitted.
// Any thread but the GL thread; one caller at a time.
class GpuReadbackRing {
public:
    // depth: the frames that may be in flight at once (at least 1; 1 reads each frame at once).
    explicit GpuReadbackRing(int depth);
    ~GpuReadbackRing();
    GpuReadbackRing(const GpuReadbackRing &) = delete;
    GpuReadbackRing &operator=(const GpuReadbackRing &) = delete;

    // Starts drawing the scene; once depth frames are in flight, the oldest one's picture
    // (premultiplied RGBA8888, as drawn) goes to *ready, which otherwise is left null. False
    // (nothing started, the frames in flight kept) for an empty canvas, without a GL runtime or
    // when no framebuffer could be made.
    bool submit(const GpuScene &scene, QImage *ready);
    // The oldest frame in flight read back; null when none is.
    QImage takeOldest();
    int inFlight() const { return int(m_frames.size()); }

private:
    struct Frame {
        FboHandle target;
        GLsync fence = nullptr;
    };
    // GL thread: waits for the oldest frame, reads it back and gives its framebuffer back.
    QImage readOldest();
    void release();

    int m_depth;
    std::deque<Frame> m_frames;
    // The pictures' memory, reused once their holders let them go.
    ImageBufferPool m_pictures;
};
