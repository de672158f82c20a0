/*
 * Runs shader effects over pictures with the GL runtime. applyChain turns an image into a
 * framebuffer, sends it through runPipeline step by step, each result becoming the next step's
 * input, and reads the last one back. blendTimeEcho folds a list of frames into one picture with a
 * built-in blend program. runPipeline does the work of one effect: it gets the pass programs,
 * prepares buffers and textures, then draws the passes in order, with setStandardUniforms
 * supplying their values. Framebuffers come from the runtime's pool, so whoever holds a handle has
 * to release it or pass it on. The two image functions wrap their GL work in a job for the
 * runtime, while runPipeline uses the GL functions it is handed directly.
 */
#include "compositor/gpueffectexecutor.h"

#include "compositor/effectpipeline.h"
#include "compositor/glruntime.h"
#include "compositor/gpuprograms.h"
#include "compositor/packageparameter.h"

#include <QColor>
#include <QOpenGLExtraFunctions>
#include <QOpenGLFramebufferObject>
#include <QOpenGLShaderProgram>
#include <QVector2D>
#include <QVector3D>

#include <cmath>
#include <map>

GpuEffectExecutor *GpuEffectExecutor::instance()
{
    static GpuEffectExecutor executor;
    return &executor;
}

namespace {

// Turns a text parameter into the number a shader can compare. Two vocabularies, positions and
// blend modes, share the codes, so "right" and "add" are both 1. Text not listed here gives 0, the
// same as a default choice.
float stringCode(const QString &text)
{
    if (text == QLatin1String("right") || text == QLatin1String("add"))
        return 1.0f;
    if (text == QLatin1String("top") || text == QLatin1String("screen"))
        return 2.0f;
    if (text == QLatin1String("bottom"))
        return 3.0f;
    if (text == QLatin1String("random"))
        return 4.0f;
    return 0.0f;
}

// Counts down so that unit 0 is the active one afterwards; code that binds a texture without
// choosing a unit then works on unit 0. A count of 0 changes nothing.
void unbindUnits(QOpenGLExtraFunctions *f, int count)
{
    for (int u = count - 1; u >= 0; --u) {
        f->glActiveTexture(GLenum(GL_TEXTURE0 + u));
        f->glBindTexture(GL_TEXTURE_2D, 0);
    }
}

// Pooled framebuffers still hold what their last user drew there (an earlier frame, another clip).
void clearToTransparent(QOpenGLExtraFunctions *f, FboHandle &handle)
{
    handle.fbo->bind();
    f->glViewport(0, 0, handle.width, handle.height);
    f->glClearColor(0, 0, 0, 0);
    f->glClear(GL_COLOR_BUFFER_BIT);
    handle.fbo->release();
}

} // namespace

// The program must already be bound, because setUniformValue writes to the current program. The
// u_resolution set here is the size passed in; runPipeline writes it again once it knows the
// pass's first input.
void GpuEffectExecutor::setStandardUniforms(QOpenGLShaderProgram *program, const QVariantMap &params, QSize size,
                                            qint64 timeUs, double progress)
{
    program->setUniformValue("u_currentTexture", 0);
    program->setUniformValue("u_resolution", QVector2D(float(size.width()), float(size.height())));
    const float t = float(timeUs) / 1000000.0f;
    program->setUniformValue("u_time", t);
    // Counts in steps of a thirtieth of a second, whatever the frame rate of the clip: a timeUs of
    // 1500000 gives t = 1.5 and index 45.
    program->setUniformValue("u_frameIndex", int(std::floor(t * 30.0f)));
    program->setUniformValue("u_timeUs", float(timeUs));
    program->setUniformValue("u_progress", float(std::clamp(progress, 0.0, 1.0)));

    // Package parameters reach the shader by their own name. Reserved names are passed over, so a
    // parameter cannot replace a value the executor sets itself.
    for (auto it = params.cbegin(); it != params.cend(); ++it) {
        const QString &name = it.key();
        if (isReservedUniformName(name))
            continue;
        // A negative location means that the linked program has no active uniform of this name,
        // which is normal for a pass that does not use every parameter of its effect.
        const int location = program->uniformLocation(name);
        if (location < 0)
            continue;
        const QVariant &value = it.value();
        // Values go out as floats, booleans as 1 or 0, except a colour, which becomes a vec3
        // without its alpha. The shader's declarations have to match these types.
        if (value.typeId() == QMetaType::Bool) {
            program->setUniformValue(location, value.toBool() ? 1.0f : 0.0f);
        } else if (value.typeId() == QMetaType::QString) {
            const QString text = value.toString();
            if (text.startsWith(QLatin1Char('#'))) {
                const QColor colour(text);
                program->setUniformValue(location, QVector3D(float(colour.redF()), float(colour.greenF()),
                                                             float(colour.blueF())));
            } else if (name == QLatin1String("position") || name == QLatin1String("blendMode")) {
                program->setUniformValue(location, stringCode(text));
            } else {
                // Text that is not a number becomes 0, since toFloat returns 0 when it cannot
                // parse.
                program->setUniformValue(location, text.toFloat());
            }
        } else {
            program->setUniformValue(location, float(value.toDouble()));
        }
    }
}

// Returns a framebuffer of the requested size that the caller must release, or an empty handle on
// failure, which callers can treat as "keep the input". The inputs stay the caller's and are not
// released here.
FboHandle GpuEffectExecutor::runPipeline(GlRuntime *glr, QOpenGLExtraFunctions *f, const QString &key,
                                         const EffectPipeline &pipeline, const std::vector<const FboHandle *> &inputs,
                                         const QVariantMap &params, qint64 timeUs, double progress, QSize size)
{
    if (!glr || !f)
        return {};
    // The count check is what allows the pass loop to index passPrograms by pass number without
    // testing it again.
    GpuProgramSet *programs = glr->passProgram(key, pipeline);
    if (!programs || !programs->ready || programs->passPrograms.size() != size_t(pipeline.passes.size()))
        return {};

    // From here on a failure sets this flag instead of returning, so that the buffers already
    // acquired still reach the release at the end.
    bool failed = false;
    std::map<QString, FboHandle> buffers;
    for (const EffectPipeline::Buffer &buffer : pipeline.buffers) {
        // Rounds to the nearest pixel and keeps at least one: a width of 5 at scale 0.5 gives 3,
        // and a width of 1 at scale 0.25 would round to 0 but becomes 1.
        FboHandle handle = glr->acquireFbo(std::max(1, int(std::lround(size.width() * buffer.scale))),
                                           std::max(1, int(std::lround(size.height() * buffer.scale))));
        if (!handle.isValid()) {
            qWarning("GlRuntime: FBO alloc failed for buffer %s", buffer.id.toLocal8Bit().constData());
            failed = true;
            break;
        }
        // A pass may read a buffer before any pass wrote it: it then reads transparent.
        clearToTransparent(f, handle);
        // The first buffer of an id stays; a duplicate's framebuffer is deleted with its handle.
        buffers.try_emplace(buffer.id, std::move(handle));
    }

    // Maps the pipeline's own texture ids to GL names for this call. The textures themselves are
    // kept by path in the runtime's map and shared between calls, so they are not deleted here.
    QHash<QString, GLuint> textures;
    QHash<QString, GLuint> &named = glr->namedTextures();
    for (const EffectPipeline::Texture &texture : pipeline.textures) {
        auto found = named.constFind(texture.path);
        GLuint id = 0;
        if (found != named.constEnd()) {
            id = found.value();
        } else {
            const QImage image(texture.path);
            if (!image.isNull()) {
                id = glr->uploadTexture(f, image, true);
                f->glBindTexture(GL_TEXTURE_2D, id);
                f->glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_REPEAT);
                f->glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_REPEAT);
                f->glBindTexture(GL_TEXTURE_2D, 0);
            } else {
                qWarning("GlRuntime: failed to load texture '%s'", texture.path.toLocal8Bit().constData());
            }
            // A failed load is stored too, as 0, so the file is not tried and warned about again
            // while the entry exists.
            named.insert(texture.path, id);
        }
        textures.insert(texture.id, id);
    }

    FboHandle output = glr->acquireFbo(size.width(), size.height());
    if (!output.isValid()) {
        qWarning("GlRuntime: canvas FBO alloc failed");
        failed = true;
    } else {
        // A pipeline whose passes all write buffers leaves the canvas transparent.
        clearToTransparent(f, output);
    }

    // An index out of range or a null entry falls back to the first input, so an effect asking for
    // a second source still gets a picture when given one. Without a usable first input the result
    // is 0.
    auto sourceTexture = [&](int index) -> GLuint {
        if (index >= 0 && size_t(index) < inputs.size() && inputs[size_t(index)])
            return inputs[size_t(index)]->texture();
        if (!inputs.empty() && inputs.front())
            return inputs.front()->texture();
        return 0;
    };

    static const QList<EffectPipeline::PassInput> defaultInputs{EffectPipeline::PassInput{}};
    for (qsizetype i = 0; !failed && i < pipeline.passes.size(); ++i) {
        const EffectPipeline::Pass &pass = pipeline.passes[i];
        QOpenGLShaderProgram *program = programs->passPrograms[size_t(i)].get();

        FboHandle *target = &output;
        if (pass.output.target != EffectPipeline::PassOutput::Target::Canvas) {
            auto it = buffers.find(pass.output.bufferId);
            if (it == buffers.end()) {
                failed = true;
                break;
            }
            target = &it->second;
        }
        // The target is cleared and blending is off, so a pass replaces what an earlier pass left
        // in the same target. To build on that result, a pass has to read it as an input from
        // another buffer.
        target->fbo->bind();
        f->glViewport(0, 0, target->width, target->height);
        f->glDisable(GL_BLEND);
        f->glClearColor(0, 0, 0, 0);
        f->glClear(GL_COLOR_BUFFER_BIT);
        program->bind();
        setStandardUniforms(program, params, size, timeUs, progress);

        const QList<EffectPipeline::PassInput> &passInputs = pass.inputs.isEmpty() ? defaultInputs : pass.inputs;
        // Stays at the output size unless unit 0 reads a buffer, so that a shader can step by
        // whole texels of what it samples. With a 1920x1080 output and a first input at scale 0.5,
        // u_resolution is 960x540.
        QSize resolution = size;
        // These hold texture units, not source indices: if a pass lists a buffer first and source
        // 0 second, u_fromTexture is 1. They stay -1, and the uniform is left unset, when the pass
        // does not list that source.
        int fromUnit = -1;
        int toUnit = -1;
        int unit = 0;
        for (; unit < passInputs.size(); ++unit) {
            const EffectPipeline::PassInput &input = passInputs[unit];
            GLuint texture = 0;
            switch (input.kind) {
            case EffectPipeline::PassInput::Kind::SourceTexture:
                texture = sourceTexture(input.sourceIndex);
                if (input.sourceIndex == 0)
                    fromUnit = unit;
                else if (input.sourceIndex == 1)
                    toUnit = unit;
                break;
            case EffectPipeline::PassInput::Kind::Buffer: {
                auto it = buffers.find(input.bufferId);
                if (it == buffers.end()) {
                    // The break below leaves only the switch; the test of the flag after it ends
                    // the input loop.
                    failed = true;
                    break;
                }
                texture = it->second.texture();
                if (unit == 0)
                    resolution = QSize(it->second.width, it->second.height);
                break;
            }
            case EffectPipeline::PassInput::Kind::Texture:
                texture = textures.value(input.textureId, 0);
                break;
            }
            if (failed)
                break;
            f->glActiveTexture(GLenum(GL_TEXTURE0 + unit));
            f->glBindTexture(GL_TEXTURE_2D, texture);
            if (unit == 0)
                program->setUniformValue("u_currentTexture", 0);
            else
                program->setUniformValue(QStringLiteral("u_texture%1").arg(unit).toLatin1().constData(), unit);
        }
        // The unit that failed was not bound, so unit equals the number of bound units and
        // unbindUnits clears exactly those.
        if (failed) {
            unbindUnits(f, unit);
            program->release();
            target->fbo->release();
            break;
        }
        if (fromUnit >= 0)
            program->setUniformValue("u_fromTexture", fromUnit);
        if (toUnit >= 0)
            program->setUniformValue("u_toTexture", toUnit);
        // Must come after setStandardUniforms, which wrote the output size to the same uniform.
        program->setUniformValue("u_resolution", QVector2D(float(resolution.width()), float(resolution.height())));
        glr->drawQuad(f);
        unbindUnits(f, unit);
        program->release();
        target->fbo->release();
    }

    // The passes are drawn, so the intermediate buffers can go back to the pool; only the output
    // outlives the call.
    for (auto &entry : buffers)
        glr->releaseFbo(entry.second);
    if (!failed)
        return output;
    qWarning("GlRuntime: pass failed for %s — passthrough", key.toLocal8Bit().constData());
    glr->releaseFbo(output);
    return {};
}

// Returns the input unchanged when there is nothing to do or the runtime cannot start. The job
// captures locals by reference and fills result, so run has to finish the job before it returns.
QImage GpuEffectExecutor::applyChain(const QList<ChainStep> &steps, const QImage &image, long long timeUs)
{
    QImage result = image;
    GlRuntime *glr = GlRuntime::instance();
    if (image.isNull() || steps.isEmpty() || !glr || !glr->ensureStarted())
        return result;
    glr->run([&] {
        QOpenGLExtraFunctions *f = glr->extraFunctions();
        if (!f)
            return;
        FboHandle current = glr->imageFbo(f, image, image.size());
        if (!current.isValid())
            return;
        for (const ChainStep &step : steps) {
            if (!step.pipeline || !step.pipeline->valid)
                continue;
            // A failed step leaves current as it was, and the next step works on the last good
            // picture. The old framebuffer is released only after the new one is valid, because
            // the passes sample from it.
            FboHandle out = runPipeline(glr, f, GpuPrograms::effectProgramKey(step.packageId), *step.pipeline,
                                        {&current}, step.params, timeUs, 0.0, QSize(current.width, current.height));
            if (out.isValid()) {
                glr->releaseFbo(current);
                current = std::move(out);
            }
        }
        // The framebuffer holds straight colour (the picture was uploaded straight and passes keep
        // it so): read its bytes as they are rather than as premultiplied pixels.
        QImage pixels = glr->readPixels(f, current);
        // Keeps the promise that the result has the input's size, even if the framebuffer was made
        // at another one.
        if (pixels.size() != image.size())
            pixels = pixels.scaled(image.size(), Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
        result = pixels;
        glr->releaseFbo(current);
    });
    return result;
}

QImage GpuEffectExecutor::blendTimeEcho(const QList<QImage> &frames, double decay, int mode)
{
    GlRuntime *glr = GlRuntime::instance();
    if (frames.isEmpty() || !glr || !glr->ensureStarted())
        return {};
    QImage result;
    glr->run([&] {
        QOpenGLExtraFunctions *f = glr->extraFunctions();
        if (!f)
            return;
        QOpenGLShaderProgram *program = glr->builtinProgram(
            GpuPrograms::timeEchoBlendName, GpuPrograms::fullScreenVertex, GpuPrograms::timeEchoBlendFragment);
        if (!program)
            return;
        const double base = std::clamp(decay, 0.0, 1.0);
        FboHandle acc;
        QSize accSize;
        // Runs from the back of the list so that each nearer frame is blended over the ones behind
        // it. The index must be signed for the loop to end below 0.
        for (qsizetype i = frames.size() - 1; i >= 0; --i) {
            const QImage img = frames[i].convertToFormat(QImage::Format_RGBA8888);
            if (img.isNull())
                continue;
            // Uses the position in the list, so a skipped frame does not change the weight of the
            // others.
            const double opacity = i == 0 ? 1.0 : std::pow(base, double(i));
            if (acc.isValid()) {
                // The base frame fixes the size; frames of another size are left out rather than
                // scaled.
                if (img.size() != accSize)
                    continue;
                const GLuint texture = glr->uploadTexture(f, img, false);
                // The blend samples acc, so it needs a second framebuffer to draw into: a texture
                // must not be read while it is being rendered to. The two swap roles after each
                // frame.
                FboHandle blended = glr->acquireFbo(img.width(), img.height());
                if (!blended.isValid()) {
                    f->glDeleteTextures(1, &texture);
                    glr->releaseFbo(acc);
                    return;
                }
                blended.fbo->bind();
                f->glViewport(0, 0, blended.width, blended.height);
                f->glDisable(GL_BLEND);
                f->glClearColor(0, 0, 0, 0);
                f->glClear(GL_COLOR_BUFFER_BIT);
                program->bind();
                program->setUniformValue("u_currentTexture", 0);
                program->setUniformValue("u_texture1", 1);
                program->setUniformValue("opacity", float(opacity));
                program->setUniformValue("blendMode", float(mode));
                f->glActiveTexture(GL_TEXTURE0);
                f->glBindTexture(GL_TEXTURE_2D, texture);
                f->glActiveTexture(GL_TEXTURE1);
                f->glBindTexture(GL_TEXTURE_2D, acc.texture());
                glr->drawQuad(f);
                unbindUnits(f, 2);
                program->release();
                blended.fbo->release();
                // This upload belongs to one iteration and is not in the runtime's texture map, so
                // it is deleted here, once the draw that samples it has been issued.
                f->glDeleteTextures(1, &texture);
                glr->releaseFbo(acc);
                acc = std::move(blended);
            } else {
                // The oldest usable frame is the base at full strength.
                acc = glr->imageFbo(f, img, img.size());
                accSize = img.size();
                if (!acc.isValid())
                    return;
            }
        }
        // Not valid when every frame was null; result then stays null.
        if (acc.isValid()) {
            result = glr->readPixels(f, acc);
            glr->releaseFbo(acc);
        }
    });
    return result;
}
