/*
 * Owns one OpenGL context on a thread of its own and lets other threads hand it work. The first
 * run() starts that thread and prepares the context, the shared quad and the copy program; a job
 * then executes there with the context current while its caller waits. The framebuffer, texture
 * and program helpers are meant for use inside such a job: they change the caches without a lock,
 * relying on that single thread. m_mutex covers start-up, availability and the count of running
 * jobs. Shutdown refuses new jobs, waits for the counted ones, then frees the GL objects while the
 * context is current.
 */
#include "compositor/glruntime.h"

#include "compositor/effectpipeline.h"
#include "compositor/gldrivermemoryscope.h"
#include "compositor/gpuprograms.h"

#include <QCoreApplication>
#include <QGuiApplication>
#include <QMetaObject>
#include <QOffscreenSurface>
#include <QOpenGLContext>
#include <QOpenGLExtraFunctions>
#include <QOpenGLFramebufferObject>
#include <QOpenGLShaderProgram>
#include <QSurfaceFormat>
#include <QThread>

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <mutex>
#include <vector>

namespace {

// Used up by the first instance() call, so the runtime is not created a second time after the post
// routine has withdrawn it.
std::once_flag g_createOnce;
std::atomic<GlRuntime *> g_instance{nullptr};

// The runtime object itself stays allocated until the process exits, even after the post routine
// has stopped it: a thread-pool job that fetched the pointer just before shut-down then finds an
// unavailable runtime instead of freed memory.
std::unique_ptr<GlRuntime> &runtimeStorage()
{
    static std::unique_ptr<GlRuntime> storage;
    return storage;
}

// Packs a size into one pool key, width in the high half and height in the low half: 2 x 3 gives 2
// * 4294967296 + 3 = 8589934595, while 3 x 2 gives a different key. Going through quint32 first
// keeps a negative height from spilling sign bits into the width half.
quint64 sizeKey(int w, int h)
{
    return (quint64(quint32(w)) << 32) | quint64(quint32(h));
}

// Acts on the texture bound to GL_TEXTURE_2D, so bind first. GL's default minifying filter expects
// mipmaps; these textures have a single level and would be incomplete, and sample as black,
// without the change to GL_LINEAR.
void setLinearClamp(QOpenGLExtraFunctions *f)
{
    f->glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    f->glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    f->glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    f->glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
}

// Runs fn on the worker's thread and waits for its result. The hand-over uses a standard mutex and
// condition variable rather than a blocking queued connection, so that the ordering between the
// caller and the GL thread is visible to thread checkers as well.
bool callOn(QObject *worker, const std::function<bool()> &fn)
{
    // The queued call needs this thread's event loop, which could not turn while the thread sat
    // waiting below: a job that calls run() again would hang for ever.
    if (QThread::currentThread() == worker->thread()) {
        qWarning("GlRuntime: a GL job must not wait on the GL thread itself");
        return false;
    }
    struct Call {
        std::mutex mutex;
        std::condition_variable done;
        bool finished = false;
        bool result = false;
    };
    // Shared between both sides because the caller may wake and return while the worker is still
    // leaving notify_all or unlocking; a Call on the caller's stack could be gone by then. fn, in
    // contrast, can be captured by reference, since it has finished before the flag is set.
    auto call = std::make_shared<Call>();
    QMetaObject::invokeMethod(
        worker,
        [call, &fn] {
            // Runs outside the lock; the mutex covers the hand-over of the result, not the work.
            const bool result = fn();
            std::lock_guard<std::mutex> lock(call->mutex);
            call->result = result;
            call->finished = true;
            call->done.notify_all();
        },
        Qt::QueuedConnection);
    std::unique_lock<std::mutex> lock(call->mutex);
    // The flag handles both a spurious wake-up and a worker that finished before the wait began.
    // There is no time limit, so the worker's event loop must keep running until the call is
    // served; run() and shutdown() see to that with m_activeRuns.
    call->done.wait(lock, [&] { return call->finished; });
    return call->result;
}

constexpr GLuint64 outputReuseWaitNs = 100000000; // 100 ms
constexpr GLuint64 frameDoneWaitNs = 16000000;    // 16 ms

} // namespace

// Creates the object on first use but starts no thread; that is left to ensureStarted(). Returns
// null once the post routine has run, so callers must check the pointer.
GlRuntime *GlRuntime::instance()
{
    std::call_once(g_createOnce, [] {
        runtimeStorage().reset(new GlRuntime);
        g_instance.store(runtimeStorage().get(), std::memory_order_release);
        // Qt calls post routines while the application object is being destroyed, which is early
        // enough to stop the thread in an orderly way.
        qAddPostRoutine(&GlRuntime::postRoutine);
    });
    return g_instance.load(std::memory_order_acquire);
}

void GlRuntime::postRoutine()
{
    // The exchange withdraws the pointer before the shutdown begins, so later instance() calls get
    // null, and a second pass through here would find nothing to stop.
    GlRuntime *runtime = g_instance.exchange(nullptr, std::memory_order_acq_rel);
    if (runtime)
        runtime->shutdown();
}

GlRuntime::GlRuntime() = default;

// After a normal shutdown m_thread is already null and the resets below have little left to free.
// The branch deals with a thread that is still running.
GlRuntime::~GlRuntime()
{
    if (m_thread && m_thread->isRunning()) {
        // Never shut down (the application object outlived the process's static objects): the GL
        // objects belong to a context that cannot be made current here, so they are left to the
        // operating system rather than deleted without a context.
        (void)m_thread.release();
        (void)m_worker.release();
        (void)m_context.release();
        (void)m_surface.release();
        (void)m_copyProgram.release();
        for (auto &slot : m_outputRing)
            (void)slot.fbo.release();
        for (auto &entry : m_programs)
            for (auto &program : entry.second.passPrograms)
                (void)program.release();
        return;
    }
    m_programs.clear();
    m_copyProgram.reset();
    m_surface.reset();
    m_context.reset();
}

QThread *GlRuntime::thread() const
{
    return m_thread.get();
}

// Makes a single attempt for the life of the object and remembers the outcome. The mutex is held
// through the whole start, so callers arriving meanwhile block and then see the final answer;
// initialize() must therefore not take m_mutex.
bool GlRuntime::ensureStarted()
{
    QMutexLocker lock(&m_mutex);
    if (m_startAttempted)
        return m_available;
    // Set before the checks, so a failure is final: a first call made before the QGuiApplication
    // exists leaves the runtime unavailable from then on.
    m_startAttempted = true;
    // An offscreen surface needs the GUI application; a core application is not enough.
    if (!qobject_cast<QGuiApplication *>(QCoreApplication::instance())) {
        qWarning("GlRuntime: no QCoreApplication; OpenGL unavailable");
        return false;
    }

    m_thread = std::make_unique<QThread>();
    m_thread->setObjectName(QStringLiteral("TovelGL"));
    m_thread->start(QThread::InheritPriority);
    m_worker = std::make_unique<QObject>();
    // Gives the worker the new thread's affinity, which is what makes the queued calls in callOn()
    // execute there.
    m_worker->moveToThread(m_thread.get());

    if (callOn(m_worker.get(), [this] { return initialize(); })) {
        m_available = true;
        return true;
    }
    // The thread has to finish before the worker goes: a QObject may be deleted from another
    // thread only when its own thread no longer delivers events to it.
    m_thread->quit();
    m_thread->wait();
    m_worker.reset();
    m_thread.reset();
    return false;
}

// Blocks until the job has run on the GL thread. True means that the job was executed, not that
// its GL work succeeded; a job reports its own result through what it captures. Jobs from several
// threads go through the one event loop one after another. A job must not call run() itself.
bool GlRuntime::run(std::function<void()> job)
{
    if (!ensureStarted())
        return false;
    {
        // Checked under the mutex, and counted, so that shutdown never stops the thread while a
        // call is on its way to it.
        QMutexLocker lock(&m_mutex);
        // Asked again because shutdown() may have come in between ensureStarted() releasing the
        // mutex and this lock.
        if (!m_available)
            return false;
        ++m_activeRuns;
    }
    // Capturing job by reference is fine here because callOn() does not return before the lambda
    // has ended.
    const bool ok = callOn(m_worker.get(), [this, &job] {
        if (!m_context->makeCurrent(m_surface.get())) {
            qWarning("GlRuntime: makeCurrent failed");
            return false;
        }
        job();
        m_context->doneCurrent();
        return true;
    });
    QMutexLocker lock(&m_mutex);
    // Reached on failure too, so the count always balances; shutdown() waits for it to drop to
    // zero.
    if (--m_activeRuns == 0)
        m_runsDone.wakeAll();
    return ok;
}

// Does nothing if the start failed or never happened, or on a second call, as m_available is then
// false.
void GlRuntime::shutdown()
{
    QMutexLocker lock(&m_mutex);
    if (!m_available || !m_worker)
        return;
    // Cleared before the wait, so that no new run can be counted and the number can only fall.
    // QWaitCondition releases the mutex while waiting, which lets finishing runs take it to count
    // down.
    m_available = false;
    while (m_activeRuns > 0)
        m_runsDone.wait(&m_mutex);
    lock.unlock();

    callOn(m_worker.get(), [this] {
        cleanup();
        // The context is destroyed on its own thread: its context group is then deleted later on
        // that thread, which happens as the thread finishes, instead of never.
        m_context.reset();
        return true;
    });
    m_thread->quit();
    // Once the thread has ended, the worker and the thread object can be deleted from here.
    m_thread->wait();
    m_worker.reset();
    m_thread.reset();
    m_context.reset();
    m_surface.reset();
}

// Runs on the GL thread through callOn(), with ensureStarted() holding m_mutex. On success the
// context is left not current, since run() makes it current for each job.
bool GlRuntime::initialize()
{
    QSurfaceFormat format;
    format.setVersion(3, 3);
    format.setProfile(QSurfaceFormat::CoreProfile);
    // Drawing goes to framebuffer objects made without depth or stencil attachments, so the
    // surface needs neither.
    format.setDepthBufferSize(0);
    format.setStencilBufferSize(0);

    m_surface = std::make_unique<QOffscreenSurface>();
    m_surface->setFormat(format);
    m_surface->create();
    if (!m_surface->isValid()) {
        qWarning("GlRuntime: failed to create offscreen surface");
        m_surface.reset();
        return false;
    }

    m_context = std::make_unique<QOpenGLContext>();
    m_context->setFormat(format);
    // Sharing has to be set before create(). It lets contexts of the same share group use the
    // textures made here, such as the output pictures.
    if (QOpenGLContext *share = QOpenGLContext::globalShareContext())
        m_context->setShareContext(share);
    if (!m_context->create()) {
        qWarning("GlRuntime: failed to create OpenGL context");
        m_context.reset();
        m_surface.reset();
        return false;
    }
    if (!m_context->makeCurrent(m_surface.get())) {
        qWarning("GlRuntime: makeCurrent failed on the GL thread");
        m_context.reset();
        m_surface.reset();
        return false;
    }
    QOpenGLExtraFunctions *f = m_context->extraFunctions();
    if (!f) {
        qWarning("GlRuntime: OpenGL extra functions unavailable");
        m_context->doneCurrent();
        return false;
    }

    // Four corners in triangle-strip order (bottom left, bottom right, top left, top right), each
    // as x, y, u, v. Position -1 .. 1 maps to texture 0 .. 1, so v = 0 lies at the bottom and
    // nothing is flipped.
    static const float quad[16] = {-1.f, -1.f, 0.f, 0.f, 1.f, -1.f, 1.f, 0.f,
                                   -1.f, 1.f,  0.f, 1.f, 1.f, 1.f,  1.f, 1.f};
    f->glGenVertexArrays(1, &m_quadVao);
    f->glBindVertexArray(m_quadVao);
    f->glGenBuffers(1, &m_quadVbo);
    f->glBindBuffer(GL_ARRAY_BUFFER, m_quadVbo);
    f->glBufferData(GL_ARRAY_BUFFER, sizeof(quad), quad, GL_STATIC_DRAW);
    f->glEnableVertexAttribArray(0);
    // A corner takes 4 floats = 16 bytes, the stride: attribute 0 reads x, y at byte 0 and
    // attribute 1 reads u, v at byte 8. Vertex shaders used with drawQuad() must keep to these two
    // locations.
    f->glVertexAttribPointer(0, 2, GL_FLOAT, GL_FALSE, 16, nullptr);
    f->glEnableVertexAttribArray(1);
    f->glVertexAttribPointer(1, 2, GL_FLOAT, GL_FALSE, 16, reinterpret_cast<const void *>(8));
    f->glBindVertexArray(0);
    f->glBindBuffer(GL_ARRAY_BUFFER, 0);

    auto copy = std::make_unique<QOpenGLShaderProgram>();
    if (!copy->addShaderFromSourceCode(QOpenGLShader::Vertex, GpuPrograms::fullScreenVertex)
        || !copy->addShaderFromSourceCode(QOpenGLShader::Fragment, GpuPrograms::copyFragment)
        || !copy->link()) {
        qWarning("GlRuntime: copy shader failed: %s", copy->log().toLocal8Bit().constData());
        copy.reset();
        m_context->doneCurrent();
        return false;
    }
    // Stored only after a successful link, so copyToFbo() can take a non-null pointer as a usable
    // program.
    m_copyProgram = std::move(copy);

    // The barrier is optional. It belongs to core OpenGL from 4.5 and to two extensions before
    // that, the NV one under its own function name; with none of them the pointer stays null and
    // targetBarrier() does nothing.
    const char *barrierName = nullptr;
    if (m_context->format().version() >= qMakePair(4, 5) || m_context->hasExtension("GL_ARB_texture_barrier"))
        barrierName = "glTextureBarrier";
    else if (m_context->hasExtension("GL_NV_texture_barrier"))
        barrierName = "glTextureBarrierNV";
    if (barrierName)
        m_textureBarrier = reinterpret_cast<void(QOPENGLF_APIENTRY *)()>(m_context->getProcAddress(barrierName));
    m_context->doneCurrent();
    return true;
}

// Frees the GL objects on the GL thread while the context is current. The framebuffer and program
// wrappers are emptied here as well, because their destructors need the context, which shutdown()
// destroys right after.
void GlRuntime::cleanup()
{
    if (!m_context || !m_context->makeCurrent(m_surface.get()))
        return;
    QOpenGLExtraFunctions *f = m_context->extraFunctions();
    if (f) {
        for (GLsync &fence : m_outputFences) {
            if (fence)
                f->glDeleteSync(fence);
            fence = nullptr;
        }
        for (const CachedTexture &entry : m_textureList)
            f->glDeleteTextures(1, &entry.texture);
    }
    m_textureList.clear();
    m_textureIndex.clear();
    for (FboHandle &slot : m_outputRing)
        slot.reset();
    qDeleteAll(m_fboPool);
    m_fboPool.clear();
    m_pooledCount = 0;
    m_programs.clear();
    m_copyProgram.reset();
    m_textureBarrier = nullptr;
    if (f) {
        // A name of 0 stands for no texture and is passed over, here and in the mask list.
        for (GLuint texture : std::as_const(m_namedTextures))
            if (texture)
                f->glDeleteTextures(1, &texture);
        m_namedTextures.clear();
        for (const MaskTexture &entry : m_maskList)
            if (entry.texture)
                f->glDeleteTextures(1, &entry.texture);
        m_maskList.clear();
        m_maskIndex.clear();
        if (m_quadVbo)
            f->glDeleteBuffers(1, &m_quadVbo);
        if (m_quadVao)
            f->glDeleteVertexArrays(1, &m_quadVao);
        m_quadVbo = 0;
        m_quadVao = 0;
    }
    m_context->doneCurrent();
}

QOpenGLExtraFunctions *GlRuntime::extraFunctions() const
{
    return m_context ? m_context->extraFunctions() : nullptr;
}

// Makes a framebuffer with a colour texture and no depth or stencil, outside the pool. It may come
// back invalid, so callers check before drawing. Leaves no texture bound on the active unit.
std::unique_ptr<QOpenGLFramebufferObject> GlRuntime::newFbo(int w, int h)
{
    auto fbo = std::make_unique<QOpenGLFramebufferObject>(w, h, QOpenGLFramebufferObject::NoAttachment,
                                                          GL_TEXTURE_2D);
    // Pictures in framebuffers are drawn scaled onto the canvas and sampled by effect passes at
    // other sizes: filter them linearly.
    if (QOpenGLExtraFunctions *f = extraFunctions(); f && fbo->texture()) {
        f->glBindTexture(GL_TEXTURE_2D, fbo->texture());
        setLinearClamp(f);
        f->glBindTexture(GL_TEXTURE_2D, 0);
    }
    return fbo;
}

// Takes a framebuffer of exactly this size from the pool or makes one. Sizes below 1 become 1, so
// read the size from the handle rather than from the request. A pooled framebuffer still holds its
// last picture: clear it or cover it completely.
FboHandle GlRuntime::acquireFbo(int w, int h)
{
    const int W = std::max(1, w);
    const int H = std::max(1, h);
    auto it = m_fboPool.find(sizeKey(W, H));
    if (it != m_fboPool.end()) {
        // Ownership moves from the pool's raw pointer to the handle; the entry must go at once, or
        // the framebuffer would be handed out twice.
        std::unique_ptr<QOpenGLFramebufferObject> fbo(it.value());
        m_fboPool.erase(it);
        --m_pooledCount;
        return FboHandle(std::move(fbo), W, H);
    }
    return FboHandle(newFbo(W, H), W, H);
}

// Gives the framebuffer back to the pool and leaves the handle empty. When the framebuffer is
// invalid or the pool is full, the handle keeps it, and it is freed with the handle; that too has
// to happen with the context current.
void GlRuntime::releaseFbo(FboHandle &handle)
{
    if (!handle.fbo)
        return;
    if (!handle.fbo->isValid() || m_pooledCount >= maxPooledFbos)
        return;
    m_fboPool.insert(sizeKey(handle.width, handle.height), handle.fbo.release());
    ++m_pooledCount;
    handle.width = 0;
    handle.height = 0;
}

// Waits for the GPU to finish the frame last drawn into this slot, for at most 100 ms, then drops
// the fence whatever the outcome. Without a fence it returns at once.
void GlRuntime::waitOutputFence(int slot)
{
    GLsync &fence = m_outputFences[size_t(slot)];
    if (!fence)
        return;
    if (QOpenGLExtraFunctions *f = extraFunctions()) {
        // The flush bit sends the fence itself to the GPU; an unflushed fence might not signal
        // within the wait.
        f->glClientWaitSync(fence, GL_SYNC_FLUSH_COMMANDS_BIT, outputReuseWaitNs);
        f->glDeleteSync(fence);
    }
    fence = nullptr;
}

// Hands out the ring's framebuffers in turn, so a picture stays untouched until outputSlots - 1
// further calls have been made and the next one reuses its slot. With 3 slots, for example, the
// order would be 0, 1, 2, 0. The slot stays owned by the ring: keep the reference, do not move the
// handle out.
FboHandle &GlRuntime::nextOutputFbo(int w, int h)
{
    const int slot = m_ringIndex;
    m_ringIndex = (m_ringIndex + 1) % outputSlots;
    waitOutputFence(slot);
    const int W = std::max(1, w);
    const int H = std::max(1, h);
    FboHandle &handle = m_outputRing[size_t(slot)];
    if (handle.isValid() && handle.width == W && handle.height == H)
        return handle;
    // A new size replaces the framebuffer and its texture, so a texture id kept from an earlier
    // frame in this slot is no longer valid.
    handle = FboHandle(newFbo(W, H), W, H);
    return handle;
}

// Compares addresses, not contents: a copy or a moved handle is not recognised and gives -1.
int GlRuntime::outputSlotOf(const FboHandle &handle) const
{
    for (int i = 0; i < outputSlots; ++i)
        if (&m_outputRing[size_t(i)] == &handle)
            return i;
    return -1;
}

// Tells whether a fence is stored for the slot; it does not ask whether the GPU has reached it.
bool GlRuntime::outputSlotHasFence(int slot) const
{
    return slot >= 0 && slot < outputSlots && m_outputFences[size_t(slot)] != nullptr;
}

// Call after the last drawing into a handle from nextOutputFbo(); other handles are ignored. It
// marks the end of the frame and waits up to 16 ms for it. A slower frame keeps its fence, and
// waitOutputFence() takes up the wait when the slot's turn comes again.
void GlRuntime::fenceFrame(FboHandle &slot)
{
    QOpenGLExtraFunctions *f = extraFunctions();
    const int index = outputSlotOf(slot);
    if (!m_context || !f || !slot.isValid() || index < 0)
        return;
    // Removes a fence left by an earlier call for the same slot, which the assignment below would
    // otherwise leak.
    waitOutputFence(index);
    f->glFlush();
    GLsync fence = f->glFenceSync(GL_SYNC_GPU_COMMANDS_COMPLETE, 0);
    m_outputFences[size_t(index)] = fence;
    if (fence)
        f->glClientWaitSync(fence, GL_SYNC_FLUSH_COMMANDS_BIT, frameDoneWaitNs);
}

// Makes what has been drawn into a texture visible to later reads of it while it is still the
// render target, where the driver offers this.
void GlRuntime::targetBarrier()
{
    if (m_textureBarrier)
        m_textureBarrier();
}

void GlRuntime::drawQuad(QOpenGLExtraFunctions *f)
{
    // A core profile draws nothing without a bound vertex array. Program, target and viewport are
    // the caller's to set.
    f->glBindVertexArray(m_quadVao);
    f->glDrawArrays(GL_TRIANGLE_STRIP, 0, 4);
    f->glBindVertexArray(0);
}

// Replaces the whole target with the texture, stretched to the target's size. Afterwards blending
// is off, unit 0 is active and the target is no longer bound, so a caller in the middle of drawing
// must set its own state again.
bool GlRuntime::copyToFbo(QOpenGLExtraFunctions *f, GLuint texture, FboHandle &target)
{
    if (!f || !m_copyProgram || !target.isValid())
        return false;
    target.fbo->bind();
    f->glViewport(0, 0, target.width, target.height);
    f->glDisable(GL_BLEND);
    f->glClearColor(0, 0, 0, 0);
    f->glClear(GL_COLOR_BUFFER_BIT);
    m_copyProgram->bind();
    m_copyProgram->setUniformValue("u_currentTexture", 0);
    f->glActiveTexture(GL_TEXTURE0);
    f->glBindTexture(GL_TEXTURE_2D, texture);
    drawQuad(f);
    f->glBindTexture(GL_TEXTURE_2D, 0);
    m_copyProgram->release();
    target.fbo->release();
    return true;
}

// Returns a new texture that the caller must delete, or 0 on failure. With mirror the rows are
// turned upside down first.
GLuint GlRuntime::uploadTexture(QOpenGLExtraFunctions *f, const QImage &image, bool mirror)
{
    if (!f)
        return 0;
    QImage rgba = image.convertToFormat(QImage::Format_RGBA8888);
    if (mirror)
        rgba = rgba.mirrored(false, true);
    GLuint texture = 0;
    f->glGenTextures(1, &texture);
    if (!texture)
        return 0;
    f->glBindTexture(GL_TEXTURE_2D, texture);
    setLinearClamp(f);
    f->glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    {
        const GlDriverMemoryScope driverCopy;
        f->glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, rgba.width(), rgba.height(), 0, GL_RGBA, GL_UNSIGNED_BYTE,
                        rgba.isNull() ? nullptr : rgba.constBits());
    }
    f->glBindTexture(GL_TEXTURE_2D, 0);
    return texture;
}

// Frees the cached pictures, masks and pooled framebuffers but keeps the programs, named textures
// and output ring. Call it inside a job, and do not use texture ids from cachedTexture() or
// findMaskTexture() afterwards.
void GlRuntime::dropCaches()
{
    QOpenGLExtraFunctions *f = extraFunctions();
    if (f) {
        for (const CachedTexture &entry : m_textureList)
            f->glDeleteTextures(1, &entry.texture);
        for (const MaskTexture &entry : m_maskList)
            if (entry.texture)
                f->glDeleteTextures(1, &entry.texture);
    }
    m_textureList.clear();
    m_textureIndex.clear();
    m_maskList.clear();
    m_maskIndex.clear();
    qDeleteAll(m_fboPool);
    m_fboPool.clear();
    m_pooledCount = 0;
    if (f)
        cycleDriverBatches(f);
}

void GlRuntime::cycleDriverBatches(QOpenGLExtraFunctions *f)
{
    // The software rasterizer keeps the framebuffer of each of its last batches of work until it
    // takes that batch up again, and it takes up the first one that is done. After frames drawn
    // several at a time, the later batches would hold their framebuffers (deleted by us, a whole
    // picture each) for as long as drawing goes one frame at a time. A batch that takes a while,
    // then small ones sent behind it while it is drawn, take them all up; a few rounds make sure.
    constexpr int rounds = 3;
    // Each round thus flushes 8 batches: one of 1024 x 1024, then seven of 16 x 16. The targets
    // come from newFbo() rather than the pool, so they vanish with the round.
    constexpr int batchesBehind = 7;
    constexpr int slowSide = 1024;
    for (int round = 0; round < rounds; ++round) {
        std::vector<std::unique_ptr<QOpenGLFramebufferObject>> targets;
        for (int i = 0; i <= batchesBehind; ++i) {
            const int side = i == 0 ? slowSide : 16;
            targets.push_back(newFbo(side, side));
            if (!targets.back()->isValid())
                break;
            targets.back()->bind();
            f->glViewport(0, 0, side, side);
            f->glClearColor(0, 0, 0, 0);
            f->glClear(GL_COLOR_BUFFER_BIT);
            targets.back()->release();
            f->glFlush();
        }
        // Waits until the round is drawn while its targets still exist; they are deleted when the
        // vector goes out of scope just after.
        f->glFinish();
    }
}

// The cache owns the texture: do not delete it, and do not keep the id, since a later call may
// evict it.
GLuint GlRuntime::cachedTexture(QOpenGLExtraFunctions *f, const QImage &image)
{
    if (image.isNull() || !f)
        return 0;
    // Keyed by the caller's picture: a converted copy is a new image with a new key every time.
    const qint64 key = image.cacheKey();
    if (auto it = m_textureIndex.find(key); it != m_textureIndex.end()) {
        // Moves the entry to the front, so the back is the least recently used. Splicing leaves
        // list iterators valid, so the index needs no update.
        m_textureList.splice(m_textureList.begin(), m_textureList, it.value());
        return it.value()->texture;
    }
    const GLuint texture = uploadTexture(f, image, false);
    if (!texture)
        return 0;
    // Makes room before inserting. The index entry is removed while oldest still refers to a live
    // element; pop_back() ends that reference.
    while (int(m_textureList.size()) >= maxCachedTextures) {
        const CachedTexture &oldest = m_textureList.back();
        f->glDeleteTextures(1, &oldest.texture);
        m_textureIndex.remove(oldest.cacheKey);
        m_textureList.pop_back();
    }
    m_textureList.push_front({key, texture, image.width(), image.height()});
    m_textureIndex.insert(key, m_textureList.begin());
    return texture;
}

// Puts an image into a framebuffer the caller may draw over. The size counts for a null image
// alone: 640 x 360 gives a transparent picture of that size, an empty or invalid size gives 1 x 1.
// Returns an empty handle on failure.
FboHandle GlRuntime::imageFbo(QOpenGLExtraFunctions *f, const QImage &image, QSize size)
{
    QImage rgba;
    if (image.isNull()) {
        rgba = QImage(size.isValid() && !size.isEmpty() ? size : QSize(1, 1), QImage::Format_RGBA8888);
        rgba.fill(Qt::transparent);
    } else {
        rgba = image.convertToFormat(QImage::Format_RGBA8888);
    }
    FboHandle handle = acquireFbo(rgba.width(), rgba.height());
    if (handle.isValid()) {
        const GLuint texture = uploadTexture(f, rgba, false);
        const bool copied = texture && copyToFbo(f, texture, handle);
        if (texture)
            f->glDeleteTextures(1, &texture);
        if (copied)
            return handle;
    }
    releaseFbo(handle);
    return {};
}

// Like imageFbo(), but keeps the uploaded texture for the next call with the same image. The
// framebuffer is still a separate copy, so effects drawn into it do not alter the cached picture.
FboHandle GlRuntime::cachedImageFbo(QOpenGLExtraFunctions *f, const QImage &image, QSize size)
{
    if (image.isNull())
        return imageFbo(f, image, size);
    FboHandle handle = acquireFbo(image.width(), image.height());
    if (handle.isValid()) {
        const GLuint texture = cachedTexture(f, image);
        if (texture && copyToFbo(f, texture, handle))
            return handle;
    }
    releaseFbo(handle);
    return {};
}

// Converts a video frame to RGB in one draw, taking the colour matrix from conversion. Returns an
// empty handle if the program, the upload or the framebuffer fails; the plane textures are deleted
// on the way out.
FboHandle GlRuntime::nv12ToFbo(QOpenGLExtraFunctions *f, const QByteArray &nv12, int w, int h,
                               const YuvConversion &conversion)
{
    QOpenGLShaderProgram *program =
        builtinProgram(GpuPrograms::nv12Name, GpuPrograms::fullScreenVertex, GpuPrograms::nv12Fragment);
    GLuint planes[2] = {0, 0};
    if (!program || !uploadNv12Planes(f, nv12, w, h, planes))
        return {};
    FboHandle handle = acquireFbo(w, h);
    if (!handle.isValid()) {
        f->glDeleteTextures(2, planes);
        return {};
    }

    handle.fbo->bind();
    f->glViewport(0, 0, w, h);
    f->glDisable(GL_BLEND);
    f->glClearColor(0, 0, 0, 0);
    f->glClear(GL_COLOR_BUFFER_BIT);
    program->bind();
    program->setUniformValue("u_y", 0);
    program->setUniformValue("u_uv", 1);
    program->setUniformValue("u_yuvOffset", conversion.offset);
    program->setUniformValue("u_yuvScale", conversion.scale);
    program->setUniformValue("u_yuvToRgb", conversion.toRgb);
    f->glActiveTexture(GL_TEXTURE0);
    f->glBindTexture(GL_TEXTURE_2D, planes[0]);
    f->glActiveTexture(GL_TEXTURE1);
    f->glBindTexture(GL_TEXTURE_2D, planes[1]);
    drawQuad(f);
    f->glBindTexture(GL_TEXTURE_2D, 0);
    // Unit 0 is made active again because other helpers bind textures without choosing a unit.
    f->glActiveTexture(GL_TEXTURE0);
    f->glBindTexture(GL_TEXTURE_2D, 0);
    program->release();
    handle.fbo->release();

    f->glDeleteTextures(2, planes);
    return handle;
}

// Fills planes with two textures the caller must delete. On false nothing has been created. Sizes
// must be even, as one chroma pair covers 2 x 2 pixels.
bool GlRuntime::uploadNv12Planes(QOpenGLExtraFunctions *f, const QByteArray &nv12, int w, int h, GLuint planes[2])
{
    if (!f || w < 1 || h < 1 || (w % 2) != 0 || (h % 2) != 0)
        return false;
    // Rows must be packed without padding. A 4 x 2 frame needs 8 bytes of luma and 4 of chroma, 12
    // in all, and its chroma begins at byte 8 as a 2 x 1 texture of byte pairs. The 64-bit sums
    // keep large sizes from overflowing.
    if (qint64(nv12.size()) < qint64(w) * h + qint64(w) * (h / 2))
        return false;
    f->glGenTextures(2, planes);
    const auto *bytes = reinterpret_cast<const uchar *>(nv12.constData());
    // Rows may have a length that is no multiple of 4, such as 6 bytes; GL's default alignment of
    // 4 would step 8 bytes per row and skew the picture.
    f->glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    f->glBindTexture(GL_TEXTURE_2D, planes[0]);
    setLinearClamp(f);
    {
        const GlDriverMemoryScope driverCopy;
        f->glTexImage2D(GL_TEXTURE_2D, 0, GL_R8, w, h, 0, GL_RED, GL_UNSIGNED_BYTE, bytes);
    }
    f->glBindTexture(GL_TEXTURE_2D, planes[1]);
    setLinearClamp(f);
    {
        const GlDriverMemoryScope driverCopy;
        f->glTexImage2D(GL_TEXTURE_2D, 0, GL_RG8, w / 2, h / 2, 0, GL_RG, GL_UNSIGNED_BYTE, bytes + qint64(w) * h);
    }
    f->glBindTexture(GL_TEXTURE_2D, 0);
    return true;
}

QImage GlRuntime::readPixels(QOpenGLExtraFunctions *f, const FboHandle &handle)
{
    if (!f || !handle.isValid())
        return {};
    QImage image(handle.width, handle.height, QImage::Format_RGBA8888);
    if (image.isNull() || !readPixels(f, handle, image.bits()))
        return {};
    return image;
}

// The buffer must hold width * height * 4 bytes. Rows arrive from framebuffer y = 0 upwards,
// without a flip. The call waits until the drawing into the framebuffer is done.
bool GlRuntime::readPixels(QOpenGLExtraFunctions *f, const FboHandle &handle, uchar *pixels)
{
    if (!f || !handle.isValid() || !pixels)
        return false;
    handle.fbo->bind();
    f->glPixelStorei(GL_PACK_ALIGNMENT, 1);
    {
        const GlDriverMemoryScope driverCopy;
        f->glReadPixels(0, 0, handle.width, handle.height, GL_RGBA, GL_UNSIGNED_BYTE, pixels);
    }
    handle.fbo->release();
    return true;
}

// Compiles on first use and finds by name afterwards; different sources under a known name are not
// noticed. A failure is not remembered, so the next call tries again. The cache owns the program.
QOpenGLShaderProgram *GlRuntime::builtinProgram(const QString &name, const char *vertexSource,
                                                const char *fragmentSource)
{
    auto it = m_programs.find(name);
    if (it != m_programs.end() && it->second.ready && !it->second.passPrograms.empty())
        return it->second.passPrograms.front().get();
    GpuProgramSet &set = m_programs[name];
    set = GpuProgramSet{name, QByteArray(), {}, false};

    auto program = std::make_unique<QOpenGLShaderProgram>();
    if (!program->addShaderFromSourceCode(QOpenGLShader::Vertex, vertexSource)
        || !program->addShaderFromSourceCode(QOpenGLShader::Fragment, fragmentSource) || !program->link()) {
        qWarning("GlRuntime: builtin program '%s' failed: %s", name.toLocal8Bit().constData(),
                 program->log().toLocal8Bit().constData());
        m_programs.erase(name);
        return nullptr;
    }
    set.passPrograms.push_back(std::move(program));
    set.ready = true;
    return set.passPrograms.front().get();
}

// Returns one program per pass, in the order of pipeline.passes, or null if one of them fails. A
// changed signature rebuilds the set and deletes the old programs, so do not keep pointers to
// them. Keys share the map with the built-in names and must differ from them.
GpuProgramSet *GlRuntime::passProgram(const QString &key, const EffectPipeline &pipeline)
{
    const QByteArray signature =
        pipeline.sourceSignature.isEmpty() ? effectPipelineSignature(pipeline) : pipeline.sourceSignature;

    auto it = m_programs.find(key);
    if (it != m_programs.end() && it->second.name == key && it->second.signature == signature)
        return it->second.ready ? &it->second : nullptr; // sources that failed stay failed until they change
    GpuProgramSet &set = m_programs[key];
    set = GpuProgramSet{key, signature, {}, false};

    const QByteArray keyText = key.toLocal8Bit();
    for (const EffectPipeline::Pass &pass : pipeline.passes) {
        auto program = std::make_unique<QOpenGLShaderProgram>();
        bool ok = program->addShaderFromSourceCode(QOpenGLShader::Vertex, GpuPrograms::fullScreenVertex);
        if (!ok) {
            qWarning("GlRuntime: vertex shader compile failed for %s: %s", keyText.constData(),
                     program->log().toLocal8Bit().constData());
        } else if (!(ok = program->addShaderFromSourceCode(QOpenGLShader::Fragment, pass.fragmentSource))) {
            qWarning("GlRuntime: fragment compile failed for %s pass %d (%s): %s", keyText.constData(),
                     pass.passIndex, pass.fragmentShader.toLocal8Bit().constData(),
                     program->log().toLocal8Bit().constData());
        } else if (!(ok = program->link())) {
            qWarning("GlRuntime: link failed for %s pass %d: %s", keyText.constData(), pass.passIndex,
                     program->log().toLocal8Bit().constData());
        }
        if (!ok) {
            // Kept, not ready, under the signature: the same texts are not compiled (and logged) again.
            set.passPrograms.clear();
            return nullptr;
        }
        set.passPrograms.push_back(std::move(program));
    }
    set.ready = true;
    return &set;
}

// Since 0 can itself be a stored value, found is what tells a remembered empty mask from a missing
// one. A hit also counts as a use and delays eviction.
GLuint GlRuntime::findMaskTexture(const QString &key, bool *found)
{
    auto it = m_maskIndex.find(key);
    if (it == m_maskIndex.end()) {
        if (found)
            *found = false;
        return 0;
    }
    m_maskList.splice(m_maskList.begin(), m_maskList, it.value());
    if (found)
        *found = true;
    return it.value()->texture;
}

// Takes ownership of the texture: it is deleted when replaced, evicted or cleared.
void GlRuntime::storeMaskTexture(QOpenGLExtraFunctions *f, const QString &key, GLuint texture)
{
    if (auto it = m_maskIndex.find(key); it != m_maskIndex.end()) {
        // Storing the same texture again must not delete it, hence the comparison.
        if (it.value()->texture && it.value()->texture != texture && f)
            f->glDeleteTextures(1, &it.value()->texture);
        it.value()->texture = texture;
        m_maskList.splice(m_maskList.begin(), m_maskList, it.value());
        return;
    }
    while (int(m_maskList.size()) >= maxMaskTextures) {
        const MaskTexture &oldest = m_maskList.back();
        if (oldest.texture && f)
            f->glDeleteTextures(1, &oldest.texture);
        m_maskIndex.remove(oldest.key);
        m_maskList.pop_back();
    }
    m_maskList.push_front({key, texture});
    m_maskIndex.insert(key, m_maskList.begin());
}
