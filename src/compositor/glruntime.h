#pragma once

#include "compositor/fbohandle.h"
#include "compositor/gpuprogramset.h"
#include "compositor/yuvconversion.h"

#include <QByteArray>
#include <QHash>
#include <QImage>
#include <QMultiMap>
#include <QMutex>
#include <QSize>
#include <QString>
#include <QWaitCondition>

#include <array>
#include <functional>
#include <list>
#include <map>
#include <memory>

class QOffscreenSurface;
class QOpenGLContext;
class QOpenGLExtraFunctions;
class QOpenGLFramebufferObject;
class QOpenGLShaderProgram;
class QObject;
class QThread;
struct EffectPipeline;

// The process-wide owner of all OpenGL work: a thread named "TovelGL" with an offscreen OpenGL 3.3
// core context on which every GPU job runs as a blocking call, plus the GPU resources shared by the
// jobs (framebuffer pool, output ring with fences, texture cache, named and mask textures, NV12
// conversion, the copy pass and the compiled programs). Its context shares objects with Qt's global
// share context so that the Qt Quick render thread can draw its output textures.
//
// Process and thread control may be called from any thread except the GL thread. Everything else
// runs on the GL thread inside a job only, so those members need no lock: jobs never overlap.
class GlRuntime {
public:
    static constexpr int maxPooledFbos = 32;
    static constexpr int maxCachedTextures = 48;
    static constexpr int maxMaskTextures = 32;
    static constexpr int outputSlots = 3;

    // The runtime, created on the first call; null once the application object has been destroyed
    // (callers must check).
    static GlRuntime *instance();
    // Stops the runtime and forgets it; registered as a Qt post routine.
    static void postRoutine();

    // Starts the thread and the context on the first call; whether the runtime is available.
    bool ensureStarted();
    // Runs job on the GL thread with the context current and waits for it; false (job not run)
    // when the runtime is unavailable or the context could not be made current.
    bool run(std::function<void()> job);
    // Releases every GL object and stops the thread; later calls do nothing.
    void shutdown();

    // ---- GL thread only, inside a job ----
    QOpenGLExtraFunctions *extraFunctions() const;

    FboHandle acquireFbo(int w, int h);
    void releaseFbo(FboHandle &handle);

    FboHandle &nextOutputFbo(int w, int h);
    void fenceFrame(FboHandle &slot);

    bool copyToFbo(QOpenGLExtraFunctions *f, GLuint texture, FboHandle &target);
    // A new texture owned by the caller.
    GLuint uploadTexture(QOpenGLExtraFunctions *f, const QImage &image, bool mirror);
    // A texture owned by the cache, keyed by the image's cache key; converted to RGBA8888 only on a miss.
    GLuint cachedTexture(QOpenGLExtraFunctions *f, const QImage &image);
    FboHandle imageFbo(QOpenGLExtraFunctions *f, const QImage &image, QSize size);
    FboHandle cachedImageFbo(QOpenGLExtraFunctions *f, const QImage &image, QSize size);
    // The NV12 frame (Y plane, then interleaved UV) converted to RGBA with the frame's own range and
    // matrix (YuvConversion::make(frame.colorRange, frame.colorMatrix)).
    FboHandle nv12ToFbo(QOpenGLExtraFunctions *f, const QByteArray &nv12, int w, int h,
                        const YuvConversion &conversion);
    // The frame's Y (GL_R8) and UV (GL_RG8, half size) planes in two new textures owned by the
    // caller, linear and clamped; false (nothing made) for an odd or empty size or too few bytes.
    bool uploadNv12Planes(QOpenGLExtraFunctions *f, const QByteArray &nv12, int w, int h, GLuint planes[2]);

    QOpenGLShaderProgram *builtinProgram(const QString &name, const char *vertexSource, const char *fragmentSource);
    // The programs of a package pipeline, one per pass, rebuilt when the shader texts change; null
    // when a pass does not compile or link (logged once: later requests with the same texts give
    // null without compiling again).
    GpuProgramSet *passProgram(const QString &key, const EffectPipeline &pipeline);

    // Whether a draw may read the framebuffer texture it renders to, each fragment only its own pixel
    // (texture barriers, core in OpenGL 4.5), after a targetBarrier() that makes earlier draws
    // visible to it; otherwise a blend-mode draw reads a copy of the canvas. Tests turn the direct
    // read off to compare both ways.
    bool canReadTarget() const { return m_textureBarrier != nullptr && m_targetReadsAllowed; }
    void targetBarrier();
    void allowTargetReads(bool allowed) { m_targetReadsAllowed = allowed; }

    // Binds the full-screen quad, draws it as a triangle strip and unbinds it.
    void drawQuad(QOpenGLExtraFunctions *f);
    // The framebuffer's pixels as stored (RGBA, 8 bits per channel, first row on top), labelled
    // RGBA8888; a caller whose framebuffer holds premultiplied colour reinterprets the format.
    QImage readPixels(QOpenGLExtraFunctions *f, const FboHandle &handle);
    // The same into pixels of the framebuffer's size, rows packed; false (nothing read) without one.
    bool readPixels(QOpenGLExtraFunctions *f, const FboHandle &handle, uchar *pixels);

    // Textures made once and kept by name (package texture files by path); 0 records a failure.
    QHash<QString, GLuint> &namedTextures() { return m_namedTextures; }

    // Deletes the pooled framebuffers, the cached textures and the mask textures, which the next
    // draws make again as they need them; the output ring and the named textures stay. After a long
    // run at a size that no later draw asks for (an export of a large canvas), the memory is given
    // back instead of waiting for eviction.
    void dropCaches();

    // Rasterized mask textures by key, bounded to maxMaskTextures, least recently used dropped
    // first. findMaskTexture marks the entry as used; *found tells a recorded 0 from a miss.
    GLuint findMaskTexture(const QString &key, bool *found);
    // Records a texture (which the set then owns; 0 for a mask that rasterized to nothing).
    void storeMaskTexture(QOpenGLExtraFunctions *f, const QString &key, GLuint texture);

    // Inspection, for tests and diagnostics (GL thread).
    int pooledCount() const { return m_pooledCount; }
    int ringIndex() const { return m_ringIndex; }
    int outputSlotOf(const FboHandle &handle) const;
    bool outputSlotHasFence(int slot) const;
    int textureCacheSize() const { return int(m_textureList.size()); }
    bool hasCachedTexture(qint64 cacheKey) const { return m_textureIndex.contains(cacheKey); }
    int maskTextureCount() const { return int(m_maskList.size()); }
    QThread *thread() const;

    GlRuntime(const GlRuntime &) = delete;
    GlRuntime &operator=(const GlRuntime &) = delete;
    ~GlRuntime();

private:
    GlRuntime();

    bool initialize();
    void cleanup();
    // Has the driver let go of the framebuffers its recent batches of work last drew into.
    void cycleDriverBatches(QOpenGLExtraFunctions *f);
    void waitOutputFence(int slot);
    std::unique_ptr<QOpenGLFramebufferObject> newFbo(int w, int h);

    struct CachedTexture {
        qint64 cacheKey = 0;
        GLuint texture = 0;
        int width = 0;
        int height = 0;
    };
    struct MaskTexture {
        QString key;
        GLuint texture = 0;
    };

    std::unique_ptr<QOpenGLContext> m_context;
    std::unique_ptr<QOffscreenSurface> m_surface;
    GLuint m_quadVao = 0;
    GLuint m_quadVbo = 0;
    std::unique_ptr<QOpenGLShaderProgram> m_copyProgram;
    void(QOPENGLF_APIENTRY *m_textureBarrier)() = nullptr;
    bool m_targetReadsAllowed = true;
    std::map<QString, GpuProgramSet> m_programs;
    QHash<QString, GLuint> m_namedTextures;

    QMutex m_mutex;
    QWaitCondition m_runsDone;
    int m_activeRuns = 0;
    bool m_startAttempted = false;
    bool m_available = false;
    std::unique_ptr<QThread> m_thread;
    std::unique_ptr<QObject> m_worker;

    QMultiMap<quint64, QOpenGLFramebufferObject *> m_fboPool;
    int m_pooledCount = 0;
    std::array<FboHandle, outputSlots> m_outputRing;
    std::array<GLsync, outputSlots> m_outputFences{};
    int m_ringIndex = 0;

    std::list<CachedTexture> m_textureList; // most recently used first
    QHash<qint64, std::list<CachedTexture>::iterator> m_textureIndex;

    std::list<MaskTexture> m_maskList; // most recently used first
    QHash<QString, std::list<MaskTexture>::iterator> m_maskIndex;
};
