#pragma once

#include "compositor/gpuscene.h"
#include "media/nv12frame.h"

#include <QByteArray>
#include <QSize>
#include <QtGui/qopengl.h>

#include <array>

class QOpenGLExtraFunctions;

// Draws scenes and converts them on the GL thread into 8-bit 4:2:0 YUV in limited range with the
// given matrix (each chroma sample the mean of its 2 x 2 pixels), read back at 1.5 bytes a pixel.
// The read-back goes through a pair of pixel buffer objects: a frame's read is started when it is
// submitted and collected on the next call, so that it overlaps the drawing of the next frame.
// Planes come back as one block: the Y plane (height rows of width bytes), then U and V (height / 2
// rows of width / 2 bytes each). Any thread but the GL thread; one caller at a time.
class GpuYuvReadback {
public:
    GpuYuvReadback(QSize size, Nv12ColorMatrix matrix);
    ~GpuYuvReadback();
    GpuYuvReadback(const GpuYuvReadback &) = delete;
    GpuYuvReadback &operator=(const GpuYuvReadback &) = delete;

    // Whether pictures of this size can be converted: four luma and four chroma samples are packed
    // into each pixel of the read-back, so the width must be a multiple of 8 and the height even.
    static bool supports(QSize size);
    // Whether converting here spares work: true on a hardware GPU, false when the GL driver is a
    // software rasterizer, whose conversion pass costs the GL thread more CPU time than the read-back
    // of the RGBA picture and a conversion on another thread. Asked once; false without a runtime.
    static bool runsOnHardware();

    // Draws the scene (of the reader's size), converts it and starts its read-back; *previous gets
    // the planes of the frame submitted before, or stays empty when none was pending. False (nothing
    // started, the pending frame kept) for a scene of another size, without a GL runtime or when no
    // framebuffer could be made.
    bool submit(const GpuScene &scene, QByteArray *previous);
    // The planes of the frame submitted last, empty when none is pending.
    QByteArray finish();

private:
    // GL thread: the pending read of buffer slot copied out into planes, and the slot freed.
    void collect(int slot, QByteArray *planes);
    void ensureSamplers(QOpenGLExtraFunctions *f);
    void release();

    QSize m_size;
    Nv12ColorMatrix m_matrix;
    GLuint m_nearest = 0; // sampler objects of the conversion
    GLuint m_linear = 0;
    std::array<GLuint, 2> m_buffers{};
    std::array<bool, 2> m_pending{};
    int m_next = 0;
};
