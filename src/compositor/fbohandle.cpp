/*
 * Moves, queries and empties the owner of one framebuffer, keeping the recorded size at 0 by 0
 * once the framebuffer has been moved out or reset.
 */
#include "compositor/fbohandle.h"

#include <QOpenGLFramebufferObject>

FboHandle::FboHandle() = default;

FboHandle::FboHandle(std::unique_ptr<QOpenGLFramebufferObject> framebuffer, int w, int h)
    : fbo(std::move(framebuffer)), width(w), height(h)
{
}

FboHandle::FboHandle(FboHandle &&other) noexcept
    : fbo(std::move(other.fbo)), width(other.width), height(other.height)
{
    // Moving the pointer empties it, but plain integers keep their value, so they are cleared by
    // hand.
    other.width = 0;
    other.height = 0;
}

FboHandle &FboHandle::operator=(FboHandle &&other) noexcept
{
    if (this != &other) {
        fbo = std::move(other.fbo);
        width = other.width;
        height = other.height;
        other.width = 0;
        other.height = 0;
    }
    return *this;
}

// Defined here because the header only forward-declares the framebuffer class, and unique_ptr
// needs the complete type to delete it.
FboHandle::~FboHandle() = default;

bool FboHandle::isValid() const
{
    return fbo && fbo->isValid();
}

GLuint FboHandle::texture() const
{
    return fbo ? fbo->texture() : 0;
}

void FboHandle::reset()
{
    fbo.reset();
    width = 0;
    height = 0;
}
