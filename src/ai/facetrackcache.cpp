/*
 * Hands out one shared track per path and loads it again only when the file's time or size differs
 * from the stored entry.
 */
#include "ai/facetrackcache.h"

#include <QFileInfo>
#include <QHash>
#include <QMutex>
#include <QMutexLocker>

namespace {

struct CacheState {
    QMutex mutex;
    QHash<QString, FaceTrackCacheEntry> entries;
};

CacheState &state()
{
    static CacheState cache;
    return cache;
}

} // namespace

std::shared_ptr<tovel::FaceTrack> FaceTrackCache::get(const QString &path)
{
    if (path.isEmpty() || !QFileInfo::exists(path))
        return nullptr;
    CacheState &cache = state();
    // Held across the file check and the load, so that concurrent first requests load a path once.
    QMutexLocker lock(&cache.mutex);
    // Taken before the load, so a file rewritten during it with a new time or size mismatches on
    // the next call and is read again.
    const QFileInfo info(path);
    const QDateTime modified = info.lastModified();
    const qint64 size = info.size();
    if (auto it = cache.entries.constFind(path); it != cache.entries.constEnd()) {
        if (it->modified == modified && it->size == size)
            return it->track;
    }
    auto track = std::make_shared<tovel::FaceTrack>();
    if (!tovel::FaceTrack::load(path, track.get(), nullptr))
        track.reset();
    // Replaces an outdated entry; callers still holding the old track keep it alive.
    cache.entries.insert(path, FaceTrackCacheEntry{modified, size, track});
    return track;
}
