/*
 * Turns a scene into limited-range 4:2:0 planes in two passes on the GL thread: the scene is drawn
 * into one framebuffer, then a packing shader draws that picture into a second one, a quarter as
 * wide and half as tall again. submit starts reading the second into one of two pixel buffers,
 * flips m_next and collects the other buffer, so planes come out one call late; finish fetches the
 * last ones. m_next is the slot written next, 1 - m_next the one written last. GL objects are made
 * on first use and deleted by release.
 */
#include "compositor/gpuyuvreadback.h"

#include "compositor/glruntime.h"
#include "compositor/gpucompositor.h"
#include "compositor/gpuprograms.h"

#include <QOpenGLExtraFunctions>
#include <QOpenGLFramebufferObject>
#include <QOpenGLShaderProgram>
#include <QVector3D>
#include <QVector4D>

#include <cstring>

namespace {

const char *const programName = "yuv420Pack";

// One output pixel holds four consecutive samples of a plane, drawn in three regions of the
// read-back: rows 0 .. h - 1 the luma rows, rows h .. h + h / 2 - 1 the chroma rows with U in the left
// half and V in the right. Rows are drawn as stored (the first picture row first), so the read-back
// is the planes as they are. v_texCoord spans the region, so the k-th sample of an output pixel lies
// u_offsets[k] to the side of it: luma samples read pixel centres (nearest), chroma samples the
// corner of their 2 x 2 pixels (linear, which is their mean).
const char *const packFragment = R"(#version 330 core
in vec2 v_texCoord;
out vec4 fragColor;
uniform sampler2D u_source;
uniform vec4 u_offsets;
uniform vec3 u_coefficients;
uniform float u_offset;
float sampleAt(float dx) { return dot(texture(u_source, vec2(v_texCoord.x + dx, v_texCoord.y)).rgb, u_coefficients); }
void main()
{
    fragColor = vec4(sampleAt(u_offsets.x), sampleAt(u_offsets.y), sampleAt(u_offsets.z), sampleAt(u_offsets.w))
        + vec4(u_offset);
}
)";

// Weights whose dot product with an RGB colour gives a sample before u_offset is added.
struct Coefficients {
    QVector3D luma, cb, cr;
};

// Full-range RGB to limited-range YUV, as byte values over 255: Y = 16 + 219 Y', Cb and Cr
// 128 + 224 times the scaled colour differences.
Coefficients coefficientsFor(Nv12ColorMatrix matrix)
{
    // These weights serve any matrix other than the two tested below. kr, kg and kb sum to 1, so
    // white gives 219 + 16 = 235 as its luma byte.
    float kr = 0.2126f, kb = 0.0722f;
    if (matrix == Nv12ColorMatrix::Bt601)
        kr = 0.299f, kb = 0.114f;
    else if (matrix == Nv12ColorMatrix::Bt2020)
        kr = 0.2627f, kb = 0.0593f;
    const float kg = 1.0f - kr - kb;
    const float y = 219.0f / 255.0f;
    const float c = 224.0f / 255.0f;
    // The largest blue difference is 1 - kb, which this scale brings to c / 2: 112 steps above
    // 128, so chroma peaks at 240. The chroma weights sum to 0, which puts greys on 128.
    const float cbScale = c / (2.0f * (1.0f - kb));
    const float crScale = c / (2.0f * (1.0f - kr));
    return {QVector3D(kr, kg, kb) * y, QVector3D(-kr, -kg, 1.0f - kb) * cbScale,
            QVector3D(1.0f - kr, -kg, -kb) * crScale};
}

// One full plane and two quarter planes. The width is widened first so that the product is not
// computed in int. 1920 x 1080 gives 3110400 bytes, the same as the 480 x 1620 pixels of 4 bytes
// that submit reads back.
qsizetype planeBytes(QSize size)
{
    return qsizetype(size.width()) * size.height() * 3 / 2;
}

} // namespace

GpuYuvReadback::GpuYuvReadback(QSize size, Nv12ColorMatrix matrix)
    : m_size(size)
    , m_matrix(matrix)
{
}

GpuYuvReadback::~GpuYuvReadback()
{
    // The buffers and samplers belong to the GL context, so they are deleted on its thread while
    // this object still exists.
    if (GlRuntime *glr = GlRuntime::instance())
        glr->run([this] { release(); });
}

bool GpuYuvReadback::supports(QSize size)
{
    // A chroma row of width / 2 samples fills width / 8 output pixels, which has to be a whole
    // number: 1920 gives 240, while 1366 would give 170.75 and is refused.
    return size.width() >= 8 && size.height() >= 2 && size.width() % 8 == 0 && size.height() % 2 == 0;
}

bool GpuYuvReadback::runsOnHardware()
{
    // The first call settles the answer for the whole process, including a false because the
    // runtime did not start at that moment.
    static const bool hardware = [] {
        GlRuntime *glr = GlRuntime::instance();
        QByteArray renderer;
        if (!glr || !glr->ensureStarted() || !glr->run([&] {
                if (QOpenGLExtraFunctions *f = glr->extraFunctions())
                    renderer = QByteArray(reinterpret_cast<const char *>(f->glGetString(GL_RENDERER))).toLower();
            }))
            return false;
        for (const char *software : {"llvmpipe", "softpipe", "swrast", "swr", "software"})
            if (renderer.contains(software))
                return false;
        // A null renderer string leaves the array empty, and an unknown renderer counts as
        // software.
        return !renderer.isEmpty();
    }();
    return hardware;
}

bool GpuYuvReadback::submit(const GpuScene &scene, QByteArray *previous)
{
    // Checked before any state changes, so a refused scene leaves the pending frame for a later
    // call.
    if (!supports(m_size) || scene.canvasSize != m_size)
        return false;
    GlRuntime *glr = GlRuntime::instance();
    if (!glr)
        return false;
    bool started = false;
    glr->run([&] {
        QOpenGLExtraFunctions *f = glr->extraFunctions();
        QOpenGLShaderProgram *program =
            f ? glr->builtinProgram(QString::fromLatin1(programName), GpuPrograms::fullScreenVertex, packFragment)
              : nullptr;
        if (!program)
            return;
        const int w = m_size.width();
        const int h = m_size.height();
        FboHandle picture = glr->acquireFbo(w, h);
        FboHandle packed = glr->acquireFbo(w / 4, h + h / 2);
        // m_next and m_pending change only inside this branch, so without both framebuffers the
        // frame submitted before can still be collected.
        if (picture.isValid() && packed.isValid()) {
            GpuCompositor::drawScene(glr, scene, picture);

            const Coefficients k = coefficientsFor(m_matrix);
            ensureSamplers(f);
            packed.fbo->bind();
            // The alpha channel carries every fourth sample here, so blending would corrupt the
            // planes.
            f->glDisable(GL_BLEND);
            program->bind();
            program->setUniformValue("u_source", 0);
            f->glActiveTexture(GL_TEXTURE0);
            f->glBindTexture(GL_TEXTURE_2D, picture.texture());
            const float px = 1.0f / float(w);
            struct Region {
                int x, y, width, height;
                GLuint sampler;
                QVector4D offsets;
                QVector3D coefficients;
                float offset;
            };
            // An output pixel's centre lies in the middle of the four source pixels it covers.
            // Output pixel 0 is centred at x = 2, so the offsets reach 0.5, 1.5, 2.5 and 3.5, the
            // centres of source pixels 0 to 3.
            const QVector4D lumaOffsets(-1.5f * px, -0.5f * px, 0.5f * px, 1.5f * px);
            // A chroma output pixel covers eight source pixels. Pixel 0 is centred at x = 4 and
            // samples x = 1, 3, 5 and 7, the borders between pixel pairs; its row centre falls
            // between two source rows as well, so linear filtering weighs four pixels equally.
            const QVector4D chromaOffsets(-3.0f * px, -1.0f * px, 1.0f * px, 3.0f * px);
            const Region regions[] = {
                {0, 0, w / 4, h, m_nearest, lumaOffsets, k.luma, 16.0f / 255.0f},
                {0, h, w / 8, h / 2, m_linear, chromaOffsets, k.cb, 128.0f / 255.0f},
                {w / 8, h, w / 8, h / 2, m_linear, chromaOffsets, k.cr, 128.0f / 255.0f},
            };
            // Each viewport maps the whole picture onto its region. The three regions cover the
            // framebuffer completely, so it needs no clear.
            for (const Region &r : regions) {
                f->glViewport(r.x, r.y, r.width, r.height);
                f->glBindSampler(0, r.sampler);
                program->setUniformValue("u_offsets", r.offsets);
                program->setUniformValue("u_coefficients", r.coefficients);
                program->setUniformValue("u_offset", r.offset);
                glr->drawQuad(f);
            }
            // A bound sampler object overrides the texture's own filtering, so it must not stay on
            // unit 0 for later draws.
            f->glBindSampler(0, 0);
            f->glBindTexture(GL_TEXTURE_2D, 0);
            program->release();

            GLuint &buffer = m_buffers[size_t(m_next)];
            // The buffer is allocated once and reused, since m_size does not change after
            // construction.
            if (!buffer) {
                f->glGenBuffers(1, &buffer);
                f->glBindBuffer(GL_PIXEL_PACK_BUFFER, buffer);
                f->glBufferData(GL_PIXEL_PACK_BUFFER, planeBytes(m_size), nullptr, GL_STREAM_READ);
            } else {
                f->glBindBuffer(GL_PIXEL_PACK_BUFFER, buffer);
            }
            f->glPixelStorei(GL_PACK_ALIGNMENT, 1);
            // With a pack buffer bound, the null pointer is offset 0 in that buffer and the call
            // need not wait for the pixels. It reads the framebuffer still bound, so packed is
            // released only afterwards.
            f->glReadPixels(0, 0, packed.width, packed.height, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
            f->glBindBuffer(GL_PIXEL_PACK_BUFFER, 0);
            packed.fbo->release();
            m_pending[size_t(m_next)] = true;
            started = true;

            // The other slot holds the previous frame and is the next to be overwritten, so it is
            // collected now, after this frame's read has been started.
            const int other = 1 - m_next;
            m_next = other;
            if (previous)
                collect(other, previous);
        }
        glr->releaseFbo(packed);
        glr->releaseFbo(picture);
    });
    return started;
}

QByteArray GpuYuvReadback::finish()
{
    QByteArray planes;
    GlRuntime *glr = GlRuntime::instance();
    // submit has already flipped m_next, so the last frame lies in the other slot. m_next stays as
    // it is, and the next submit finds nothing pending.
    if (glr)
        glr->run([&] { collect(1 - m_next, &planes); });
    return planes;
}

void GpuYuvReadback::collect(int slot, QByteArray *planes)
{
    if (!m_pending[size_t(slot)])
        return;
    // The slot is given up before mapping: if the mapping fails, the frame is dropped and planes
    // keeps what the caller passed in.
    m_pending[size_t(slot)] = false;
    QOpenGLExtraFunctions *f = GlRuntime::instance()->extraFunctions();
    if (!f)
        return;
    const int w = m_size.width();
    const int h = m_size.height();
    const qsizetype bytes = planeBytes(m_size);
    f->glBindBuffer(GL_PIXEL_PACK_BUFFER, m_buffers[size_t(slot)]);
    // Mapping waits until the GL has finished writing this buffer; this is where the delayed
    // read-back is paid for.
    const auto *mapped =
        static_cast<const uchar *>(f->glMapBufferRange(GL_PIXEL_PACK_BUFFER, 0, bytes, GL_MAP_READ_BIT));
    if (mapped) {
        planes->resize(bytes);
        auto *out = reinterpret_cast<uchar *>(planes->data());
        const qsizetype luma = qsizetype(w) * h;
        std::memcpy(out, mapped, size_t(luma));
        // Each read-back chroma row holds a U row, then a V row.
        uchar *u = out + luma;
        uchar *v = u + luma / 4;
        // Splits the side-by-side halves into separate planes. For 16 x 4, 64 luma bytes are
        // followed by two rows of 8 U and 8 V bytes, which become 16 U bytes at 64 and 16 V bytes
        // at 80.
        for (int row = 0; row < h / 2; ++row) {
            const uchar *source = mapped + luma + qsizetype(row) * w;
            std::memcpy(u + qsizetype(row) * (w / 2), source, size_t(w / 2));
            std::memcpy(v + qsizetype(row) * (w / 2), source + w / 2, size_t(w / 2));
        }
        f->glUnmapBuffer(GL_PIXEL_PACK_BUFFER);
    }
    f->glBindBuffer(GL_PIXEL_PACK_BUFFER, 0);
}

void GpuYuvReadback::ensureSamplers(QOpenGLExtraFunctions *f)
{
    // Both samplers are made together, so m_nearest stands for the pair.
    if (m_nearest)
        return;
    f->glGenSamplers(1, &m_nearest);
    f->glGenSamplers(1, &m_linear);
    for (GLuint sampler : {m_nearest, m_linear}) {
        const GLint filter = sampler == m_nearest ? GL_NEAREST : GL_LINEAR;
        f->glSamplerParameteri(sampler, GL_TEXTURE_MIN_FILTER, filter);
        f->glSamplerParameteri(sampler, GL_TEXTURE_MAG_FILTER, filter);
        f->glSamplerParameteri(sampler, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
        f->glSamplerParameteri(sampler, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    }
}

void GpuYuvReadback::release()
{
    QOpenGLExtraFunctions *f = GlRuntime::instance()->extraFunctions();
    if (f && m_nearest) {
        f->glDeleteSamplers(1, &m_nearest);
        f->glDeleteSamplers(1, &m_linear);
    }
    // Names are zeroed even when nothing could be deleted, so that a later use would create new
    // objects.
    m_nearest = m_linear = 0;
    for (GLuint &buffer : m_buffers) {
        if (buffer && f)
            f->glDeleteBuffers(1, &buffer);
        buffer = 0;
    }
    m_pending = {};
}
