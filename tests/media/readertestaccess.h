#pragma once

#include "media/clipreaderregistry.h"
#include "media/clipreaderworker.h"

#include <QMutexLocker>
#include <QThread>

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
