#pragma once

#include <QtGui/qopengl.h>

#include <memory>

class QOpenGLFramebufferObject;

// A move-only owner of one framebuffer of the GL runtime. Destroying a handle that still holds a
// framebuffer deletes it (on the GL thread, with the context current); GlRuntime::releaseFbo gives
// it back to the pool and empties the handle instead.
struct FboHandle {
    std::unique_ptr<QOpenGLFramebufferObject> fbo;
    int width = 0;
    int height = 0;

    FboHandle();
    FboHandle(std::unique_ptr<QOpenGLFramebufferObject> framebuffer, int w, int h);
    FboHandle(FboHandle &&other) noexcept;
    FboHandle &operator=(FboHandle &&other) noexcept;
    FboHandle(const FboHandle &) = delete;
    FboHandle &operator=(const FboHandle &) = delete;
    ~FboHandle();

    // Holds a framebuffer that is complete.
    bool isValid() const;
    // The colour texture, or 0.
    GLuint texture() const;
    // Deletes the framebuffer it holds, if any.
    void reset();
};
