/*
 * Routes a decode request to a worker thread chosen by file path and kind of media, and waits
 * there for the answer. A call holds the mutex just long enough for readerFor to find or create
 * the reader, then invokes a ClipReaderWorker slot by name. Blocking queued calls bring results
 * back, while plain queued ones post opening, prefetching and reopening. A worker takes its queue
 * in order, so the place of a post decides what later requests see. Worker pointers are used after
 * unlocking, which relies on no method here removing a reader before the destructor runs.
 */
#include "media/clipreaderregistry.h"

#include "media/clipreaderworker.h"
#include "media/mediatesthooks.h"

#include <QMetaObject>
#include <QMutexLocker>
#include <QThread>

#include <algorithm>

#if defined(__SANITIZE_THREAD__)
#include <sanitizer/tsan_interface.h>
#endif

// Queued calls copy their arguments by meta type, so both types are registered before the first
// caller gets the registry. The statics are initialised once, even when several threads arrive
// together.
ClipReaderRegistry &ClipReaderRegistry::instance()
{
    static ClipReaderRegistry registry;
    static const bool registered = [] {
        tovel::registerTimeUsMetaType();
        qRegisterMetaType<Nv12Frame>("Nv12Frame");
        return true;
    }();
    Q_UNUSED(registered);
    return registry;
}

ClipReaderRegistry::~ClipReaderRegistry()
{
    // The readers are taken out under the mutex and closed after it: closing waits for each reader
    // thread, and a caller on another thread must not wait for all of them to get its empty answer.
    ReaderMap video;
    ReaderMap audio;
    {
        // Setting the flag and emptying the maps under one lock leaves no gap in which readerFor
        // could start a reader that nobody closes.
        QMutexLocker lock(&mutex);
        shuttingDown = true;
        video.swap(videoReaders);
        audio.swap(audioReaders);
    }
    for (ReaderMap *map : {&video, &audio}) {
        for (auto &entry : *map) {
            entry.second->close();
            delete entry.second;
        }
    }
}

// The order matters: closePath runs on the reader thread behind what is already queued, quit ends
// the event loop, and wait joins the thread. After that no slot can be running, so the worker can
// be deleted from here. The cleared thread pointer makes a second call do nothing.
void ClipReaderRegistry::ClipReader::close()
{
    if (!thread)
        return;
    QMetaObject::invokeMethod(worker, "closePath", Qt::BlockingQueuedConnection);
    thread->quit();
    thread->wait();
    delete worker;
    worker = nullptr;
    delete thread;
    thread = nullptr;
}

// Finds or creates the reader for a path. Keys are compared as plain strings, so "a.mp4" and
// "./a.mp4" get separate readers. A file that fails to open keeps its entry.
ClipReaderWorker *ClipReaderRegistry::readerFor(ReaderMap &map, const QString &path)
{
    if (shuttingDown)
        return nullptr;
    const auto found = map.find(path);
    if (found != map.end())
        return found->second->worker;
    auto *reader = new ClipReader;
    reader->thread = new QThread;
    reader->worker = new ClipReaderWorker;
    reader->worker->moveToThread(reader->thread);
    reader->thread->start(QThread::InheritPriority);
    // Posted while the caller still holds the mutex and before the worker is handed out, so
    // opening comes ahead of any decode request in the queue.
    QMetaObject::invokeMethod(reader->worker, "openPath", Qt::QueuedConnection, Q_ARG(QString, path));
    map.emplace(path, reader);
    return reader->worker;
}

QImage ClipReaderRegistry::decodeVideo(const QString &path, tovel::TimeUs sourceUs, int maxWidth, int maxHeight)
{
    if (path.isEmpty())
        return {};
    ClipReaderWorker *worker = nullptr;
    {
        QMutexLocker lock(&mutex);
        worker = readerFor(videoReaders, path);
    }
    if (!worker)
        return {};
    QImage image;
    QMetaObject::invokeMethod(worker, "decodeVideo", Qt::BlockingQueuedConnection, Q_RETURN_ARG(QImage, image),
                              Q_ARG(tovel::TimeUs, sourceUs), Q_ARG(int, maxWidth), Q_ARG(int, maxHeight));
    // Posted after the answer is back, so the reader works on the next picture while the caller
    // uses this one.
    QMetaObject::invokeMethod(worker, "prefetchNextVideo", Qt::QueuedConnection, Q_ARG(int, maxWidth),
                              Q_ARG(int, maxHeight));
    return image;
}

Nv12Frame ClipReaderRegistry::decodeVideoNv12(const QString &path, tovel::TimeUs sourceUs, int maxWidth,
                                              int maxHeight)
{
    if (path.isEmpty())
        return {};
    ClipReaderWorker *worker = nullptr;
    {
        QMutexLocker lock(&mutex);
        worker = readerFor(videoReaders, path);
    }
    if (!worker)
        return {};
    Nv12Frame frame;
    QMetaObject::invokeMethod(worker, "decodeVideoNv12", Qt::BlockingQueuedConnection,
                              Q_RETURN_ARG(Nv12Frame, frame), Q_ARG(tovel::TimeUs, sourceUs), Q_ARG(int, maxWidth),
                              Q_ARG(int, maxHeight));
    // The read-ahead value travels with the post: a prefetch that is already waiting keeps the
    // value it was given.
    queueNv12Prefetch(worker, maxWidth, maxHeight, readAheadUs.load());
    return frame;
}

void ClipReaderRegistry::queueNv12Prefetch(ClipReaderWorker *worker, int maxWidth, int maxHeight,
                                           tovel::TimeUs readAhead)
{
    // Keeps at most one prefetch waiting per worker. If three decodes finish before the waiting
    // one starts, the second and third find 1 here and post nothing.
    if (!worker->nv12PrefetchQueued.testAndSetOrdered(0, 1))
        return; // one is already waiting
#ifdef TOVEL_MEDIA_TEST_HOOKS
    mediatesthooks::countNv12PrefetchPosted();
#endif
    QMetaObject::invokeMethod(worker, "prefetchNextVideoNv12", Qt::QueuedConnection, Q_ARG(int, maxWidth),
                              Q_ARG(int, maxHeight), Q_ARG(tovel::TimeUs, readAhead));
}

int ClipReaderRegistry::decodeAudio(const QString &path, tovel::TimeUs sourceStartUs, int sampleCount,
                                    int outputSampleRate, float *interleavedStereoOut)
{
    if (path.isEmpty() || !interleavedStereoOut || sampleCount < 1)
        return 0;
    ClipReaderWorker *worker = nullptr;
    {
        QMutexLocker lock(&mutex);
        worker = readerFor(audioReaders, path);
    }
    if (!worker)
        return 0;
    int written = 0;
#if defined(__SANITIZE_THREAD__)
    // The buffer goes to the reader's thread and back through Qt (see ClipReaderWorker::decodeAudio).
    __tsan_release(interleavedStereoOut);
#endif
    const bool called = QMetaObject::invokeMethod(worker, "decodeAudio", Qt::BlockingQueuedConnection,
                                                  Q_RETURN_ARG(int, written), Q_ARG(tovel::TimeUs, sourceStartUs),
                                                  Q_ARG(int, sampleCount), Q_ARG(int, outputSampleRate),
                                                  Q_ARG(float *, interleavedStereoOut));
#if defined(__SANITIZE_THREAD__)
    __tsan_acquire(interleavedStereoOut);
#endif
    // The slot did not run, so the buffer holds no samples from it.
    if (!called)
        return 0;
    // Holds the count within the caller's buffer: with a sampleCount of 1024, -1 becomes 0 and
    // 2000 becomes 1024. The check for sampleCount < 1 above keeps the bounds in order.
    return std::clamp(written, 0, sampleCount);
}

void ClipReaderRegistry::ensureReaders(const QSet<QString> &videoPaths, const QSet<QString> &audioPaths)
{
    // One lock covers both loops, which is short because readerFor posts the opening and does not
    // wait for it.
    QMutexLocker lock(&mutex);
    for (const QString &path : videoPaths)
        readerFor(videoReaders, path);
    for (const QString &path : audioPaths)
        readerFor(audioReaders, path);
}

void ClipReaderRegistry::setReadAheadUs(tovel::TimeUs value)
{
    readAheadUs.store(std::max<tovel::TimeUs>(0, value));
}

void ClipReaderRegistry::prefetchVideoNv12(const QList<VideoFrameRequest> &requests)
{
    for (const VideoFrameRequest &request : requests) {
        if (request.path.isEmpty())
            continue;
        ClipReaderWorker *worker = nullptr;
        {
            QMutexLocker lock(&mutex);
            worker = readerFor(videoReaders, request.path);
        }
        // Null means shutdown, so the remaining requests would get nothing either.
        if (!worker)
            return;
        // No return argument is passed, so the frame is dropped here. Requests for one path run in
        // list order.
        QMetaObject::invokeMethod(worker, "decodeVideoNv12", Qt::QueuedConnection,
                                  Q_ARG(tovel::TimeUs, request.sourceUs), Q_ARG(int, request.maxWidth),
                                  Q_ARG(int, request.maxHeight));
    }
}

void ClipReaderRegistry::reopenChangedFiles()
{
    QMutexLocker lock(&mutex);
    if (shuttingDown)
        return;
    for (ReaderMap *map : {&videoReaders, &audioReaders}) {
        for (const auto &entry : *map)
            QMetaObject::invokeMethod(entry.second->worker, "reopenIfChanged", Qt::QueuedConnection);
    }
}

void ClipReaderRegistry::releaseVideoDecoders()
{
    // Holds a snapshot of the workers; a reader created after the lock is dropped is not asked.
    QList<ClipReaderWorker *> workers;
    {
        QMutexLocker lock(&mutex);
        if (shuttingDown)
            return;
        for (const auto &entry : videoReaders)
            workers.append(entry.second->worker);
    }
    // Without the lock: each call waits for what the reader has queued before it.
    for (ClipReaderWorker *worker : workers)
        QMetaObject::invokeMethod(worker, "releaseVideoDecoder", Qt::BlockingQueuedConnection);
}
