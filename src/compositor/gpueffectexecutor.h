#pragma once

#include "compositor/fbohandle.h"

#include <QImage>
#include <QList>
#include <QSize>
#include <QString>
#include <QVariantMap>

#include <memory>
#include <vector>

class GlRuntime;
class QOpenGLExtraFunctions;
class QOpenGLShaderProgram;
struct EffectPipeline;

// Runs the shader pipelines of effect and transition packages on the GL thread: intermediate
// buffers, package textures, inputs bound to fixed uniform names, the standard uniforms and the
// package's parameter values. Also offers two image-to-image services for code on other threads:
// effect chains over a picture and the time-echo blend.
class GpuEffectExecutor {
public:
    struct ChainStep {
        // The package's id; its programs are kept under GpuPrograms::effectProgramKey(packageId).
        QString packageId;
        // Shares ownership with the catalogue build it came from, so a catalogue reload on another
        // thread cannot free it under a running chain (for a package from the catalogue:
        // std::shared_ptr<const EffectPipeline>(package, &package->pipeline)). Null or not valid:
        // the step does nothing.
        std::shared_ptr<const EffectPipeline> pipeline;
        // Uniform values: parameter values and face uniforms.
        QVariantMap params;
    };

    static GpuEffectExecutor *instance();

    // GL thread only. inputs are the source pictures (one for an effect, outgoing and incoming for
    // a transition); they are never changed or released. key names the pipeline's programs in the
    // runtime: GpuPrograms::effectProgramKey(id) for an effect, "transition:" and the kind for a
    // transition. The output framebuffer comes from the pool, cleared, as are the intermediate
    // buffers; an empty handle when the pipeline failed, so that the caller keeps its picture.
    static FboHandle runPipeline(GlRuntime *glr, QOpenGLExtraFunctions *f, const QString &key,
                                 const EffectPipeline &pipeline, const std::vector<const FboHandle *> &inputs,
                                 const QVariantMap &params, qint64 timeUs, double progress, QSize size);
    // GL thread only, with the program bound.
    static void setStandardUniforms(QOpenGLShaderProgram *program, const QVariantMap &params, QSize size,
                                    qint64 timeUs, double progress);

    // Any thread but the GL thread. The picture through every step in order, read back once; a
    // step that fails leaves the picture as it was. The input unchanged without a GL runtime.
    QImage applyChain(const QList<ChainStep> &steps, const QImage &image, long long timeUs);
    // Any thread but the GL thread. frames[0] is the newest; older frames fade by decay^i. mode 0
    // normal, 1 add, 2 screen. A null image without frames or without a GL runtime.
    QImage blendTimeEcho(const QList<QImage> &frames, double decay, int mode);

private:
    GpuEffectExecutor() = default;
};
