#pragma once

#include "media/clipreaderregistry.h"
#include "media/clipreaderworker.h"

#include <QMutexLocker>
#include <QThread>

#include <new>

// What the tests look at inside the registry and its workers (a friend of both).
class ClipReaderTestAccess {
    template <typename F>
    static auto locked(F f)
    {
        ClipReaderRegistry &registry = ClipReaderRegistry::instance();
        QMutexLocker lock(&registry.mutex);
        return f(registry);
    }

public:
    static int videoReaderCount() { return int(locked([](ClipReaderRegistry &r) { return r.videoReaders.size(); })); }
    static int audioReaderCount() { return int(locked([](ClipReaderRegistry &r) { return r.audioReaders.size(); })); }

    static ClipReaderWorker *videoWorker(const QString &path) { return worker(true, path); }
    static ClipReaderWorker *audioWorker(const QString &path) { return worker(false, path); }
    static QThread *thread(ClipReaderWorker *worker) { return worker ? worker->thread() : nullptr; }

    // A registry of its own, apart from the process-wide one, in storage that outlives it: a caller
    // still inside it when it is destroyed touches no freed memory. One at a time.
    static ClipReaderRegistry *makeRegistry()
    {
        alignas(ClipReaderRegistry) static unsigned char storage[sizeof(ClipReaderRegistry)];
        return new (storage) ClipReaderRegistry;
    }
    static void destroy(ClipReaderRegistry *registry) { registry->~ClipReaderRegistry(); }
    static ClipReaderWorker *videoWorker(ClipReaderRegistry &registry, const QString &path)
    {
        QMutexLocker lock(&registry.mutex);
        const auto found = registry.videoReaders.find(path);
        return found == registry.videoReaders.end() ? nullptr : found->second->worker;
    }
    static int readerCount(ClipReaderRegistry &registry)
    {
        QMutexLocker lock(&registry.mutex);
        return int(registry.videoReaders.size() + registry.audioReaders.size());
    }
    // Whether the registry holds no reader, or its mutex is held (as by a closing destructor).
    static bool emptyOrLocked(ClipReaderRegistry &registry)
    {
        if (!registry.mutex.tryLock())
            return true;
        const bool empty = registry.videoReaders.empty() && registry.audioReaders.empty();
        registry.mutex.unlock();
        return empty;
    }
    // Holds the worker's mutex, as a long decode does, until the returned unlock is called.
    static QMutex &workerMutex(ClipReaderWorker *worker) { return worker->mutex; }

    static tovel::TimeUs readAheadUs() { return ClipReaderRegistry::instance().readAheadUs.load(); }
    static int prefetchFlag(ClipReaderWorker *worker) { return worker->nv12PrefetchQueued.loadAcquire(); }

    // Runs f(decoder) under the worker's mutex, from the calling thread.
    template <typename F>
    static auto withDecoder(ClipReaderWorker *worker, F f)
    {
        QMutexLocker lock(&worker->mutex);
        return f(worker->decoder);
    }

private:
    static ClipReaderWorker *worker(bool video, const QString &path)
    {
        return locked([&](ClipReaderRegistry &r) -> ClipReaderWorker * {
            auto &map = video ? r.videoReaders : r.audioReaders;
            const auto found = map.find(path);
            return found == map.end() ? nullptr : found->second->worker;
        });
    }
};
