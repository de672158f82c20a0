/*
 * Remembers, per file and way of reading, what went wrong when it was tried, so an unchanged file
 * is tried once and then answered from memory. mediaReadProblem compares the file's current
 * version with the stored one and calls readProblem on a mismatch. The store is shared by all
 * threads under its mutex.
 */
#include "media/mediareadcheck.h"

#include "media/mediafileversion.h"
#include "media/mediaprobe.h"
#include "media/stillimagereader.h"

#include <QHash>
#include <QMutex>
#include <QMutexLocker>

namespace {

struct Answer {
    MediaFileVersion version;
    QString problem;
};

struct Answers {
    // More files than this at an insertion and the answers start again empty.
    static constexpr int maxEntries = 4096;
    QMutex mutex;
    QHash<QString, Answer> byKey;
};

Answers &answers()
{
    static Answers store;
    return store;
}

QString keyOf(const QString &path, MediaReading reading)
{
    // The prefix keeps two answers for one path apart, since a file may be readable one way and
    // not the other.
    return (reading == MediaReading::Picture ? QStringLiteral("p:") : QStringLiteral("s:")) + path;
}

QString readProblem(const QString &path, MediaReading reading)
{
    if (reading == MediaReading::Picture)
        return stillImageReadProblem(path);
    const MediaProbeResult probe = probeMedia(path);
    if (probe.ok)
        return {};
    return probe.error.isEmpty() ? QStringLiteral("its container cannot be opened") : probe.error;
}

} // namespace

QString mediaReadProblem(const QString &path, MediaReading reading)
{
    // Taken before the file is read: if it changes meanwhile, the answer is filed under the old
    // version and the next call reads again.
    const MediaFileVersion version = MediaFileVersion::of(path);
    if (!version.exists)
        return {};
    const QString key = keyOf(path, reading);
    Answers &store = answers();
    {
        const QMutexLocker lock(&store.mutex);
        const auto found = store.byKey.constFind(key);
        if (found != store.byKey.constEnd() && found->version == version)
            return found->problem;
    }
    // Read without the lock: two threads asking at once both read the file.
    const QString problem = readProblem(path, reading);
    const QMutexLocker lock(&store.mutex);
    if (store.byKey.size() > Answers::maxEntries)
        store.byKey.clear();
    store.byKey.insert(key, {version, problem});
    return problem;
}
