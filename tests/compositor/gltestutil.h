#pragma once

#include "compositor/glruntime.h"

#include <gtest/gtest.h>

#include <QColor>
#include <QImage>
#include <QOpenGLExtraFunctions>
#include <QOpenGLFramebufferObject>
#include <QOpenGLShaderProgram>

#include <algorithm>
#include <array>
#include <cmath>
#include <functional>
#include <vector>

namespace gltest {

// Runs body on the GL thread; fails the test when the runtime cannot run it.
inline void onGl(const std::function<void(GlRuntime *, QOpenGLExtraFunctions *)> &body)
{
    GlRuntime *rt = GlRuntime::instance();
    ASSERT_NE(rt, nullptr);
    ASSERT_TRUE(rt->ensureStarted()) << "OpenGL is needed (run under Xvfb)";
    bool ran = false;
    ASSERT_TRUE(rt->run([&] {
        ran = true;
        body(rt, rt->extraFunctions());
    }));
    ASSERT_TRUE(ran);
}

// A picture from a table of RGBA values in 0 .. 1, row by row.
inline QImage imageFromTable(int w, int h, const std::vector<std::array<double, 4>> &pixels)
{
    QImage image(w, h, QImage::Format_RGBA8888);
    for (int y = 0; y < h; ++y) {
        uchar *row = image.scanLine(y);
        for (int x = 0; x < w; ++x) {
            const auto &p = pixels[size_t(y * w + x)];
            for (int c = 0; c < 4; ++c)
                row[x * 4 + c] = uchar(std::lround(std::clamp(p[size_t(c)], 0.0, 1.0) * 255.0));
        }
    }
    return image;
}

// A channel of an RGBA8888 picture in 0 .. 1.
inline double channel(const QImage &image, int x, int y, int c)
{
    return image.constScanLine(y)[x * 4 + c] / 255.0;
}

// The 8-bit value a table entry becomes once uploaded, in 0 .. 1.
inline double quantized(double v)
{
    return std::lround(std::clamp(v, 0.0, 1.0) * 255.0) / 255.0;
}

// Draws program over a fresh w x h framebuffer with blending off, textures bound to units 0, 1, ...
// in order, and returns the pixels as stored.
inline QImage drawProgram(GlRuntime *rt, QOpenGLExtraFunctions *f, QOpenGLShaderProgram *program, QSize size,
                          const std::vector<GLuint> &textures,
                          const std::function<void(QOpenGLShaderProgram *)> &uniforms)
{
    FboHandle target = rt->acquireFbo(size.width(), size.height());
    if (!target.isValid() || !program)
        return {};
    target.fbo->bind();
    f->glViewport(0, 0, size.width(), size.height());
    f->glDisable(GL_BLEND);
    f->glClearColor(0, 0, 0, 0);
    f->glClear(GL_COLOR_BUFFER_BIT);
    program->bind();
    uniforms(program);
    for (size_t i = 0; i < textures.size(); ++i) {
        f->glActiveTexture(GLenum(GL_TEXTURE0 + i));
        f->glBindTexture(GL_TEXTURE_2D, textures[i]);
    }
    rt->drawQuad(f);
    for (size_t i = 0; i < textures.size(); ++i) {
        f->glActiveTexture(GLenum(GL_TEXTURE0 + i));
        f->glBindTexture(GL_TEXTURE_2D, 0);
    }
    f->glActiveTexture(GL_TEXTURE0);
    program->release();
    target.fbo->release();
    QImage pixels = rt->readPixels(f, target);
    rt->releaseFbo(target);
    return pixels;
}

} // namespace gltest
