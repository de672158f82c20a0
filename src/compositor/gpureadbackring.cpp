#include "compositor/gpureadbackring.h"

#include "compositor/fbohandle.h"
#include "compositor/glruntime.h"
#include "compositor/gpucompositor.h"

#include <QOpenGLExtraFunctions>

#include <algorithm>

namespace {

// Longer than any frame takes to draw: the read-back after it waits for the drawing anyway.
constexpr GLuint64 frameWaitNs = 2000000000; // 2 s
// Pictures kept for reuse: enough for those a consumer queues behind the ring.
constexpr int keptPictures = 12;

} // namespace

GpuReadbackRing::GpuReadbackRing(int depth)
    : m_depth(std::max(1, depth))
    , m_pictures(m_depth + keptPictures)
{
}

GpuReadbackRing::~GpuReadbackRing()
{
    if (m_frames.empty())
        return;
    if (GlRuntime *glr = GlRuntime::instance())
        glr->run([this] { release(); });
}

bool GpuReadbackRing::submit(const GpuScene &scene, QImage *ready)
{
    if (scene.canvasSize.isEmpty())
        return false;
    GlRuntime *glr = GlRuntime::instance();
    if (!glr)
        return false;
    bool started = false;
    glr->run([&] {
        QOpenGLExtraFunctions *f = glr->extraFunctions();
        if (!f)
            return;
        Frame frame;
        frame.target = glr->acquireFbo(scene.canvasSize.width(), scene.canvasSize.height());
        if (!frame.target.isValid()) {
            glr->releaseFbo(frame.target);
            return;
        }
        GpuCompositor::drawScene(glr, scene, frame.target);
        // The flush hands the frame to the driver's threads; it is read back on a later call.
        frame.fence = f->glFenceSync(GL_SYNC_GPU_COMMANDS_COMPLETE, 0);
        f->glFlush();
        m_frames.push_back(std::move(frame));
        started = true;
        if (int(m_frames.size()) > m_depth - 1 && ready)
            *ready = readOldest();
    });
    return started;
}

QImage GpuReadbackRing::takeOldest()
{
    QImage image;
    if (m_frames.empty())
        return image;
    if (GlRuntime *glr = GlRuntime::instance())
        glr->run([&] { image = readOldest(); });
    return image;
}

QImage GpuReadbackRing::readOldest()
{
    if (m_frames.empty())
        return {};
    GlRuntime *glr = GlRuntime::instance();
    QOpenGLExtraFunctions *f = glr->extraFunctions();
    Frame frame = std::move(m_frames.front());
    m_frames.pop_front();
    QImage image;
    if (f) {
        if (frame.fence) {
            f->glClientWaitSync(frame.fence, GL_SYNC_FLUSH_COMMANDS_BIT, frameWaitNs);
            f->glDeleteSync(frame.fence);
        }
        // The framebuffer's rows as they are: the scene is drawn top row first.
        image = m_pictures.take(QSize(frame.target.width, frame.target.height), QImage::Format_RGBA8888_Premultiplied);
        if (!image.isNull() && !glr->readPixels(f, frame.target, image.bits()))
            image = QImage();
    }
    glr->releaseFbo(frame.target);
    return image;
}

void GpuReadbackRing::release()
{
    GlRuntime *glr = GlRuntime::instance();
    QOpenGLExtraFunctions *f = glr->extraFunctions();
    for (Frame &frame : m_frames) {
        if (frame.fence && f)
            f->glDeleteSync(frame.fence);
        glr->releaseFbo(frame.target);
    }
    m_frames.clear();
}
