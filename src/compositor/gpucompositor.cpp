#include "compositor/gpucompositor.h"

#include "ai/faceuniforms.h"
#include "compositor/clipmaskraster.h"
#include "compositor/effectcatalog.h"
#include "compositor/glruntime.h"
#include "compositor/gpueffectexecutor.h"
#include "compositor/gpuprograms.h"
#include "model/project.h"

#include <QMatrix4x4>
#include <QOpenGLExtraFunctions>
#include <QOpenGLFramebufferObject>
#include <QOpenGLShaderProgram>

#include <QTransform>

#include <algorithm>
#include <cmath>

namespace GpuCompositor {
namespace {

QString number(double value)
{
    return QString::number(value, 'g', QLocale::FloatingPointShortest);
}

// Quad corners (-1 .. 1) to normalized device coordinates: flips, half-size scale, clockwise
// rotation on the picture (y down), move to the rectangle's centre, canvas pixels to -1 .. 1 with
// canvas y = 0 at -1 so that the top row lands in the framebuffer's first row.
QMatrix4x4 modelMatrix(const GpuLayer &layer, QSize canvasSize)
{
    QMatrix4x4 m;
    m.translate(-1.0f, -1.0f);
    m.scale(2.0f / float(canvasSize.width()), 2.0f / float(canvasSize.height()));
    const QPointF centre = layer.rect.center();
    m.translate(float(centre.x()), float(centre.y()));
    m.rotate(float(layer.rotation), 0.0f, 0.0f, 1.0f);
    m.scale(float(layer.rect.width() / 2.0) * (layer.flipH ? -1.0f : 1.0f),
            float(layer.rect.height() / 2.0) * (layer.flipV ? -1.0f : 1.0f));
    return m;
}

GpuLayer fullCanvasLayer(QSize canvasSize, double opacity)
{
    GpuLayer layer;
    layer.visible = true;
    layer.rect = QRectF(0, 0, canvasSize.width(), canvasSize.height());
    layer.opacity = opacity;
    return layer;
}

void clearToTransparent(QOpenGLExtraFunctions *f, FboHandle &fbo)
{
    fbo.fbo->bind();
    f->glViewport(0, 0, fbo.width, fbo.height);
    f->glDisable(GL_BLEND);
    f->glClearColor(0.0f, 0.0f, 0.0f, 0.0f);
    f->glClear(GL_COLOR_BUFFER_BIT);
    fbo.fbo->release();
}

void unbindUnits(QOpenGLExtraFunctions *f, int count)
{
    for (int unit = count - 1; unit >= 0; --unit) {
        f->glActiveTexture(GLenum(GL_TEXTURE0 + unit));
        f->glBindTexture(GL_TEXTURE_2D, 0);
    }
}

QOpenGLShaderProgram *premultipliedLayerProgram(GlRuntime *glr)
{
    return glr->builtinProgram(GpuPrograms::layerPremultipliedName, GpuPrograms::layerVertex,
                               GpuPrograms::layerPremultipliedFragment);
}

// The mask a layer is drawn through, for a picture of the given size: its matte frame or its
// rasterized shape (which already holds the inversion); texture 0 for none.
struct LayerMask {
    GLuint texture = 0;
    float invert = 0.0f;
    FboHandle matte; // holds the matte frame's texture until the drawing is done
};

LayerMask layerMask(GlRuntime *glr, QOpenGLExtraFunctions *f, const GpuLayer &layer, QSize pictureSize)
{
    LayerMask mask;
    if (layer.maskImage.isNull()) {
        mask.texture = maskTexture(glr, f, layer.mask, pictureSize);
    } else {
        mask.matte = glr->cachedImageFbo(f, layer.maskImage, layer.maskImage.size());
        mask.texture = mask.matte.isValid() ? mask.matte.texture() : 0;
        mask.invert = layer.mask.invert ? 1.0f : 0.0f;
    }
    return mask;
}

// A video frame without effects goes from its planes straight onto the canvas, and a still picture
// without effects from the texture cache: a picture of its own first would cost a whole pass more
// per frame.
bool drawsFromPlanes(const GpuLayer &layer)
{
    return layer.visible && !layer.nv12.isEmpty() && layer.nv12Size.width() > 0 && layer.nv12Size.height() > 0
        && layer.effects.isEmpty();
}

bool drawsFromCache(const GpuLayer &layer)
{
    const bool hasPlanes = !layer.nv12.isEmpty() && layer.nv12Size.width() > 0 && layer.nv12Size.height() > 0;
    return layer.visible && !hasPlanes && !layer.image.isNull() && layer.effects.isEmpty();
}

bool fixedFunctionBlend(int blendMode)
{
    return blendMode == 0 || blendMode == 4;
}

// Binds the canvas as it is before a blend-mode draw to texture unit 2, where the blend programs
// read it: the target itself where a draw may read the pixels it writes (no copy), else a copy
// taken now and held in *copy until the draw is done.
bool bindCanvasForBlend(GlRuntime *glr, QOpenGLExtraFunctions *f, FboHandle &target, FboHandle *copy)
{
    GLuint canvas = 0;
    if (glr->canReadTarget()) {
        glr->targetBarrier();
        canvas = target.texture();
    } else {
        *copy = glr->acquireFbo(target.width, target.height);
        if (!copy->isValid() || !glr->copyToFbo(f, target.texture(), *copy))
            return false;
        canvas = copy->texture();
    }
    f->glActiveTexture(GL_TEXTURE2);
    f->glBindTexture(GL_TEXTURE_2D, canvas);
    return true;
}

void setBlendModeUniforms(QOpenGLShaderProgram *program, int blendMode, QSize canvasSize)
{
    program->setUniformValue("u_blendMode", blendMode >= 1 && blendMode <= 6 ? blendMode : 0);
    program->setUniformValue("u_canvasSize", QVector2D(float(canvasSize.width()), float(canvasSize.height())));
    program->setUniformValue("u_dst", 2);
}

// Whether the layer's frame lands on the target unscaled and unturned, on whole pixels.
bool pixelForPixel(const GpuLayer &layer, const FboHandle &target, QSize canvasSize)
{
    const QRectF &r = layer.rect;
    const auto whole = [](double v) { return std::abs(v - std::round(v)) < 1e-6; };
    const double turn = std::fmod(layer.rotation, 360.0);
    return turn == 0.0 && whole(r.x()) && whole(r.y()) && r.width() == layer.nv12Size.width() &&
           r.height() == layer.nv12Size.height() && QSize(target.width, target.height) == canvasSize;
}

void drawLayerPlanes(GlRuntime *glr, QOpenGLExtraFunctions *f, FboHandle &target, const GpuLayer &layer,
                     int blendMode, QSize canvasSize)
{
    if (layer.rect.width() < 0.5 || layer.rect.height() < 0.5 || !(layer.opacity > 0.0))
        return;
    const bool fixedBlend = fixedFunctionBlend(blendMode);
    LayerMask mask = layerMask(glr, f, layer, layer.nv12Size);
    // A video frame is opaque: drawn normally at full opacity without a mask it covers what lies
    // beneath, so it is written as it is, without blending and without the opacity and mask steps.
    const bool covers = blendMode == 0 && layer.opacity >= 1.0 && mask.texture == 0;
    QOpenGLShaderProgram *program =
        covers ? glr->builtinProgram(GpuPrograms::layerNv12OpaqueName, GpuPrograms::layerVertex,
                                     GpuPrograms::nv12Fragment)
        : fixedBlend ? glr->builtinProgram(GpuPrograms::layerNv12Name, GpuPrograms::layerVertex,
                                           GpuPrograms::layerNv12Fragment)
                     : glr->builtinProgram(GpuPrograms::layerBlendNv12Name, GpuPrograms::layerVertex,
                                           GpuPrograms::layerBlendNv12Fragment);
    GLuint planes[2] = {0, 0};
    if (!program || !glr->uploadNv12Planes(f, layer.nv12, layer.nv12Size.width(), layer.nv12Size.height(), planes)) {
        glr->releaseFbo(mask.matte);
        return;
    }
    const YuvConversion conversion = YuvConversion::make(layer.nv12Range, layer.nv12Matrix);
    // The blend-mode program reads the canvas from unit 2, so its mask sits on unit 3.
    const int maskUnit = fixedBlend ? 2 : 3;
    FboHandle copy;
    if (fixedBlend || bindCanvasForBlend(glr, f, target, &copy)) {
        target.fbo->bind();
        f->glViewport(0, 0, target.width, target.height);
        if (fixedBlend && !covers) {
            f->glEnable(GL_BLEND);
            f->glBlendFunc(GL_ONE, blendMode == 4 ? GL_ONE : GL_ONE_MINUS_SRC_ALPHA);
        } else {
            f->glDisable(GL_BLEND);
        }
        program->bind();
        program->setUniformValue("u_model", modelMatrix(layer, canvasSize));
        if (!covers) {
            program->setUniformValue("u_opacity", float(layer.opacity));
            program->setUniformValue("u_hasMask", mask.texture != 0 ? 1.0f : 0.0f);
            program->setUniformValue("u_maskInvert", mask.invert);
            program->setUniformValue("u_mask", maskUnit);
        }
        program->setUniformValue("u_yuvOffset", conversion.offset);
        program->setUniformValue("u_yuvScale", conversion.scale);
        program->setUniformValue("u_yuvToRgb", conversion.toRgb);
        program->setUniformValue("u_y", 0);
        program->setUniformValue("u_uv", 1);
        if (!fixedBlend)
            setBlendModeUniforms(program, blendMode, canvasSize);
        f->glActiveTexture(GL_TEXTURE0);
        f->glBindTexture(GL_TEXTURE_2D, planes[0]);
        if (pixelForPixel(layer, target, canvasSize)) {
            // Every pixel's centre falls on a luma sample's: filtering would only weigh it with 0.
            f->glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
            f->glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
        }
        f->glActiveTexture(GL_TEXTURE1);
        f->glBindTexture(GL_TEXTURE_2D, planes[1]);
        f->glActiveTexture(GLenum(GL_TEXTURE0 + maskUnit));
        f->glBindTexture(GL_TEXTURE_2D, mask.texture);
        drawQuad(glr, f);
        unbindUnits(f, maskUnit + 1);
        program->release();
        f->glDisable(GL_BLEND);
        target.fbo->release();
    }
    glr->releaseFbo(copy);

    f->glDeleteTextures(2, planes);
    glr->releaseFbo(mask.matte);
}

// What every program drawing a layer picture reads: its placement, opacity and mask, the picture on
// texture unit 0 and the mask (0 for none) on unit 1.
void setLayerInputs(QOpenGLShaderProgram *program, QOpenGLExtraFunctions *f, const QMatrix4x4 &model,
                    float opacity, GLuint source, GLuint mask, float maskInvert)
{
    program->setUniformValue("u_model", model);
    program->setUniformValue("u_opacity", opacity);
    program->setUniformValue("u_hasMask", mask != 0 ? 1.0f : 0.0f);
    program->setUniformValue("u_maskInvert", maskInvert);
    program->setUniformValue("u_layer", 0);
    program->setUniformValue("u_mask", 1);
    f->glActiveTexture(GL_TEXTURE0);
    f->glBindTexture(GL_TEXTURE_2D, source);
    f->glActiveTexture(GL_TEXTURE1);
    f->glBindTexture(GL_TEXTURE_2D, mask);
}

// Draws a prepared picture with fixed-function blending, colour and alpha alike: source factor one
// (the program applies the opacity and the mask), the destination factor given; a constant factor
// takes constantAlpha.
void blendQuad(GlRuntime *glr, QOpenGLExtraFunctions *f, FboHandle &target, GLuint source,
               QOpenGLShaderProgram *program, const QMatrix4x4 &model, float opacity, GLuint mask, float maskInvert,
               GLenum destinationFactor, float constantAlpha = 0.0f)
{
    target.fbo->bind();
    f->glViewport(0, 0, target.width, target.height);
    f->glEnable(GL_BLEND);
    f->glBlendColor(0.0f, 0.0f, 0.0f, constantAlpha);
    f->glBlendFunc(GL_ONE, destinationFactor);
    program->bind();
    setLayerInputs(program, f, model, opacity, source, mask, maskInvert);
    drawQuad(glr, f);
    unbindUnits(f, 2);
    program->release();
    f->glDisable(GL_BLEND);
    target.fbo->release();
}

} // namespace

QRect layerBounds(const GpuLayer &layer, QSize canvasSize)
{
    if (!layer.visible || (layer.nv12.isEmpty() && layer.image.isNull()))
        return {};
    QTransform turn;
    const QPointF centre = layer.rect.center();
    turn.translate(centre.x(), centre.y());
    turn.rotate(layer.rotation);
    turn.translate(-centre.x(), -centre.y());
    const QRectF turned = turn.mapRect(layer.rect);
    const QRect outer(QPoint(int(std::floor(turned.left())) - 1, int(std::floor(turned.top())) - 1),
                      QPoint(int(std::ceil(turned.right())) + 1, int(std::ceil(turned.bottom())) + 1));
    return outer.intersected(QRect(QPoint(0, 0), canvasSize));
}

namespace {

// Confines clears and draws on canvas-sized framebuffers to box (canvas pixels, whose rows are the
// framebuffer's rows), for as long as it lives.
class ScissorBox {
public:
    ScissorBox(QOpenGLExtraFunctions *f, const QRect &box) : m_f(f)
    {
        m_f->glEnable(GL_SCISSOR_TEST);
        m_f->glScissor(box.x(), box.y(), box.width(), box.height());
    }
    ~ScissorBox() { m_f->glDisable(GL_SCISSOR_TEST); }
    ScissorBox(const ScissorBox &) = delete;
    ScissorBox &operator=(const ScissorBox &) = delete;

private:
    QOpenGLExtraFunctions *m_f;
};

// A side on a transparent canvas-sized framebuffer cleared only within box: what lies outside is
// left as the pool gave it, for callers that read nothing there.
FboHandle renderTransitionSideWithin(GlRuntime *glr, QOpenGLExtraFunctions *f, const GpuLayer &side,
                                     QSize canvasSize, const QRect &box)
{
    FboHandle canvas = glr->acquireFbo(canvasSize.width(), canvasSize.height());
    if (!canvas.isValid()) {
        glr->releaseFbo(canvas);
        return {};
    }
    {
        ScissorBox scissor(f, box);
        clearToTransparent(f, canvas);
    }
    drawLayerItem(glr, f, canvas, side, 0, canvasSize);
    return canvas;
}

void drawTransition(GlRuntime *glr, QOpenGLExtraFunctions *f, FboHandle &target, const GpuScene::Item &item,
                    QSize canvasSize)
{
    // The crossfade changes only the pixels that either side covers; a package pipeline may read
    // its sides anywhere, so they are cleared whole for it.
    const bool package = item.pipeline && item.pipeline->valid;
    const QRect sides = layerBounds(item.from, canvasSize) | layerBounds(item.to, canvasSize);
    const QRect box = package ? QRect(QPoint(0, 0), canvasSize) : sides;
    if (!package && box.isEmpty())
        return;
    FboHandle from = renderTransitionSideWithin(glr, f, item.from, canvasSize, box);
    FboHandle to = renderTransitionSideWithin(glr, f, item.to, canvasSize, box);
    if (!from.isValid() || !to.isValid()) {
        glr->releaseFbo(from);
        glr->releaseFbo(to);
        return;
    }
    if (item.pipeline && item.pipeline->valid) {
        FboHandle mixed = GpuEffectExecutor::runPipeline(glr, f, item.transitionId, *item.pipeline, {&from, &to},
                                                         item.params, item.timeUs, item.progress, canvasSize);
        if (mixed.isValid()) {
            drawLayer(glr, f, target, mixed, fullCanvasLayer(canvasSize, 1.0), 0, canvasSize,
                      SourceAlpha::Premultiplied);
            glr->releaseFbo(mixed);
            glr->releaseFbo(from);
            glr->releaseFbo(to);
            return;
        }
    }
    // Crossfade: the two premultiplied sides mixed linearly, from × (1 - p) + to × p in colour and
    // alpha alike (in one pass into the outgoing side's picture), and the mix drawn over what lies
    // beneath. Two opaque sides stay opaque at every progress, so the background never shows between
    // them; where the incoming side is transparent (a title, letterboxing, a mask) the outgoing one
    // fades out smoothly instead of vanishing at the end.
    const double p = std::clamp(item.progress, 0.0, 1.0);
    if (QOpenGLShaderProgram *program = premultipliedLayerProgram(glr)) {
        ScissorBox scissor(f, sides);
        blendQuad(glr, f, from, to.texture(), program, modelMatrix(fullCanvasLayer(canvasSize, 1.0), canvasSize),
                  float(p), 0, 0.0f, GL_ONE_MINUS_CONSTANT_ALPHA, float(p));
        drawLayer(glr, f, target, from, fullCanvasLayer(canvasSize, 1.0), 0, canvasSize, SourceAlpha::Premultiplied);
    }
    glr->releaseFbo(from);
    glr->releaseFbo(to);
}

} // namespace

bool isAvailable()
{
    GlRuntime *glr = GlRuntime::instance();
    return glr && glr->ensureStarted();
}

QImage render(const GpuScene &scene)
{
    return renderPremultiplied(scene).convertToFormat(QImage::Format_RGBA8888);
}

QImage renderPremultiplied(const GpuScene &scene)
{
    if (scene.canvasSize.isEmpty())
        return {};
    GlRuntime *glr = GlRuntime::instance();
    if (!glr)
        return {};
    QImage result;
    glr->run([&] {
        FboHandle target = glr->acquireFbo(scene.canvasSize.width(), scene.canvasSize.height());
        if (target.isValid()) {
            drawScene(glr, scene, target);
            // The framebuffer's rows as they are: the scene is drawn top row first.
            result = glr->readPixels(glr->extraFunctions(), target);
            result.reinterpretAsFormat(QImage::Format_RGBA8888_Premultiplied);
        }
        glr->releaseFbo(target);
    });
    return result;
}

GpuFrameTexture renderToTexture(const GpuScene &scene)
{
    GpuFrameTexture result;
    if (scene.canvasSize.isEmpty())
        return result;
    GlRuntime *glr = GlRuntime::instance();
    if (!glr)
        return result;
    glr->run([&] {
        FboHandle &slot = glr->nextOutputFbo(scene.canvasSize.width(), scene.canvasSize.height());
        if (!slot.isValid())
            return;
        drawScene(glr, scene, slot);
        glr->fenceFrame(slot);
        result.textureId = slot.texture();
        result.size = QSize(slot.width, slot.height);
    });
    return result;
}

void drawQuad(GlRuntime *glr, QOpenGLExtraFunctions *f)
{
    glr->drawQuad(f);
}

void drawScene(GlRuntime *glr, const GpuScene &scene, FboHandle &target)
{
    QOpenGLExtraFunctions *f = glr->extraFunctions();
    if (!f)
        return;
    drawBackground(glr, f, target, scene);
    const QSize canvasSize = scene.canvasSize;
    for (const GpuScene::Item &item : scene.items) {
        if (item.kind == 0) {
            drawLayerItem(glr, f, target, item.layer, item.blendMode, canvasSize);
        } else {
            drawTransition(glr, f, target, item, canvasSize);
        }
    }
}

void drawBackground(GlRuntime *glr, QOpenGLExtraFunctions *f, FboHandle &target, const GpuScene &scene)
{
    const QColor colour = scene.background.isValid() ? scene.background : QColor(Qt::black);
    target.fbo->bind();
    f->glViewport(0, 0, target.width, target.height);
    f->glDisable(GL_BLEND);
    f->glClearColor(float(colour.redF()), float(colour.greenF()), float(colour.blueF()), 1.0f);
    f->glClear(GL_COLOR_BUFFER_BIT);
    target.fbo->release();

    if (scene.backgroundKind == 0 || scene.backgroundImage.isNull())
        return;
    const int W = scene.canvasSize.width();
    const int H = scene.canvasSize.height();
    const double iw = scene.backgroundImage.width();
    const double ih = scene.backgroundImage.height();
    const double s = std::max(H / ih, W / iw);
    GpuLayer cover = fullCanvasLayer(scene.canvasSize, 1.0);
    cover.rect = QRectF((W - iw * s) / 2.0, (H - ih * s) / 2.0, iw * s, ih * s);

    FboHandle a = glr->acquireFbo(W, H);
    if (!a.isValid()) {
        glr->releaseFbo(a);
        return;
    }
    a.fbo->bind();
    f->glViewport(0, 0, W, H);
    f->glClearColor(0.0f, 0.0f, 0.0f, 1.0f);
    f->glClear(GL_COLOR_BUFFER_BIT);
    a.fbo->release();

    FboHandle source = glr->cachedImageFbo(f, scene.backgroundImage, scene.backgroundImage.size());
    if (!source.isValid()) {
        glr->releaseFbo(source);
        glr->releaseFbo(a);
        return;
    }
    drawLayer(glr, f, a, source, cover, 0, scene.canvasSize);
    glr->releaseFbo(source);

    QOpenGLShaderProgram *blur = glr->builtinProgram(GpuPrograms::backgroundBlurName, GpuPrograms::fullScreenVertex,
                                                     GpuPrograms::backgroundBlurFragment);
    if (!blur) {
        glr->releaseFbo(a);
        return;
    }
    const float radius = float(std::clamp(scene.blurStrength, 1.0, 64.0));
    FboHandle b = glr->acquireFbo(W, H);
    if (b.isValid()) {
        blurPass(glr, f, blur, a, b, QVector2D(1.0f, 0.0f), radius);
        blurPass(glr, f, blur, b, a, QVector2D(0.0f, 1.0f), radius);
        glr->copyToFbo(f, a.texture(), target);
    }
    glr->releaseFbo(b);
    glr->releaseFbo(a);
}

void blurPass(GlRuntime *glr, QOpenGLExtraFunctions *f, QOpenGLShaderProgram *program, const FboHandle &source,
              FboHandle &destination, QVector2D direction, float radius)
{
    destination.fbo->bind();
    f->glViewport(0, 0, destination.width, destination.height);
    f->glDisable(GL_BLEND);
    program->bind();
    program->setUniformValue("u_currentTexture", 0);
    program->setUniformValue("u_radius", radius);
    program->setUniformValue("u_texel", QVector2D(direction.x() / float(destination.width),
                                                  direction.y() / float(destination.height)));
    f->glActiveTexture(GL_TEXTURE0);
    f->glBindTexture(GL_TEXTURE_2D, source.texture());
    drawQuad(glr, f);
    f->glBindTexture(GL_TEXTURE_2D, 0);
    program->release();
    destination.fbo->release();
}

FboHandle prepareLayer(GlRuntime *glr, QOpenGLExtraFunctions *f, const GpuLayer &layer)
{
    if (!layer.visible || (layer.nv12.isEmpty() && layer.image.isNull()))
        return {};
    FboHandle current;
    if (!layer.nv12.isEmpty() && layer.nv12Size.width() > 0 && layer.nv12Size.height() > 0)
        current = glr->nv12ToFbo(f, layer.nv12, layer.nv12Size.width(), layer.nv12Size.height(),
                                 YuvConversion::make(layer.nv12Range, layer.nv12Matrix));
    else
        current = glr->cachedImageFbo(f, layer.image, layer.image.size());
    if (!current.isValid()) {
        glr->releaseFbo(current);
        return {};
    }

    for (const tovel::EffectInstance &effect : layer.effects) {
        if (effect.catalogId.isEmpty())
            continue;
        // Held for the whole run, so that a catalogue reload on another thread cannot free it.
        const std::shared_ptr<const EffectPackage> package = EffectCatalog::find(effect.catalogId);
        if (!package || !package->gpu || !package->pipeline.valid || package->id == QLatin1String("time_echo"))
            continue;
        QVariantMap params = EffectCatalog::parameterValues(effect, *package);
        if (package->requiresFace)
            applyFaceUniforms(params, layer.faces);
        FboHandle result = GpuEffectExecutor::runPipeline(glr, f, GpuPrograms::effectProgramKey(package->id),
                                                          package->pipeline, {&current}, params, layer.timeUs, 0.0,
                                                          QSize(current.width, current.height));
        if (result.isValid()) {
            glr->releaseFbo(current);
            current = std::move(result);
        }
    }
    return current;
}

void drawLayer(GlRuntime *glr, QOpenGLExtraFunctions *f, FboHandle &target, const FboHandle &source,
               const GpuLayer &layer, int blendMode, QSize canvasSize, SourceAlpha alpha)
{
    if (source.isValid())
        drawLayerTexture(glr, f, target, source.texture(), QSize(source.width, source.height), layer, blendMode,
                         canvasSize, alpha);
}

void drawLayerTexture(GlRuntime *glr, QOpenGLExtraFunctions *f, FboHandle &target, GLuint source,
                      QSize sourceSize, const GpuLayer &layer, int blendMode, QSize canvasSize, SourceAlpha alpha)
{
    if (!source || layer.rect.width() < 0.5 || layer.rect.height() < 0.5 || !(layer.opacity > 0.0))
        return;

    LayerMask masking = layerMask(glr, f, layer, sourceSize);
    const GLuint mask = masking.texture;
    const float maskInvert = masking.invert;
    const QMatrix4x4 model = modelMatrix(layer, canvasSize);

    if (fixedFunctionBlend(blendMode)) {
        QOpenGLShaderProgram *program =
            alpha == SourceAlpha::Premultiplied
                ? premultipliedLayerProgram(glr)
                : glr->builtinProgram(GpuPrograms::layerName, GpuPrograms::layerVertex, GpuPrograms::layerFragment);
        if (program)
            blendQuad(glr, f, target, source, program, model, float(layer.opacity), mask, maskInvert,
                      blendMode == 4 ? GL_ONE : GL_ONE_MINUS_SRC_ALPHA);
    } else if (QOpenGLShaderProgram *program = glr->builtinProgram(
                   GpuPrograms::layerBlendName, GpuPrograms::layerVertex, GpuPrograms::layerBlendFragment)) {
        FboHandle copy;
        if (bindCanvasForBlend(glr, f, target, &copy)) {
            target.fbo->bind();
            f->glViewport(0, 0, target.width, target.height);
            f->glDisable(GL_BLEND);
            program->bind();
            setLayerInputs(program, f, model, float(layer.opacity), source, mask, maskInvert);
            setBlendModeUniforms(program, blendMode, canvasSize);
            drawQuad(glr, f);
            unbindUnits(f, 3);
            program->release();
            target.fbo->release();
        }
        glr->releaseFbo(copy);
    }
    glr->releaseFbo(masking.matte);
}

void drawLayerItem(GlRuntime *glr, QOpenGLExtraFunctions *f, FboHandle &target, const GpuLayer &layer,
                   int blendMode, QSize canvasSize)
{
    if (drawsFromPlanes(layer)) {
        drawLayerPlanes(glr, f, target, layer, blendMode, canvasSize);
        return;
    }
    if (drawsFromCache(layer)) {
        drawLayerTexture(glr, f, target, glr->cachedTexture(f, layer.image), layer.image.size(), layer, blendMode,
                         canvasSize);
        return;
    }
    FboHandle source = prepareLayer(glr, f, layer);
    if (source.isValid())
        drawLayer(glr, f, target, source, layer, blendMode, canvasSize);
    glr->releaseFbo(source);
}

FboHandle renderTransitionSide(GlRuntime *glr, QOpenGLExtraFunctions *f, const GpuLayer &side, QSize canvasSize)
{
    return renderTransitionSideWithin(glr, f, side, canvasSize, QRect(QPoint(0, 0), canvasSize));
}

QString maskKey(const tovel::ClipMask &mask, QSize size)
{
    QString points;
    for (const QPointF &p : mask.points) {
        if (!points.isEmpty())
            points += QLatin1Char(';');
        points += number(p.x()) + QLatin1Char(',') + number(p.y());
    }
    return QStringLiteral("__mask__:%1:%2:%3:%4:%5:%6:%7:%8:%9:%10:%11")
        .arg(int(mask.shape))
        .arg(number(mask.x), number(mask.y), number(mask.w), number(mask.h), number(mask.rotation),
             number(mask.feather))
        .arg(mask.invert ? 1 : 0)
        .arg(points)
        .arg(size.width())
        .arg(size.height());
}

GLuint maskTexture(GlRuntime *glr, QOpenGLExtraFunctions *f, const tovel::ClipMask &mask, QSize size)
{
    if (mask.shape == tovel::MaskShape::None)
        return 0;
    const QString key = maskKey(mask, size);
    bool found = false;
    const GLuint known = glr->findMaskTexture(key, &found);
    if (found)
        return known;
    const QImage raster = rasterizeMask(mask, size.width(), size.height());
    if (raster.isNull()) {
        glr->storeMaskTexture(f, key, 0);
        return 0;
    }
    const GLuint texture = glr->uploadTexture(f, raster.convertToFormat(QImage::Format_RGBA8888), false);
    // Kept in a bounded set (least recently used dropped first), so that a mask edited over many
    // frames does not keep one texture per edit.
    glr->storeMaskTexture(f, key, texture);
    return texture;
}

} // namespace GpuCompositor
