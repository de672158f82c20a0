/*
 * Answers tile lookups from a hash, then from disk, and turns misses into a queue worked off one
 * background batch at a time. A miss schedules dispatch, which hands a batch to the thread pool;
 * the result returns through onTilesRendered, which updates the hashes, emits tileReady and
 * schedules the next batch. Other pool jobs remove the tiles of changed sources and purge tile
 * files against a byte budget. The pool jobs touch no member but post their results to the GUI
 * thread, so the hashes and flags need no lock.
 */
#include "media/filmstriptilecache.h"

#include "media/thumbnailcache.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QStringList>
#include <QMetaObject>
#include <QPointer>
#include <QThreadPool>
#include <QTimer>

namespace {

constexpr int kMaxPending = 256;
constexpr int kBatchSize = 24;
constexpr int kFailuresBeforeGivingUp = 3;
constexpr int kTilesBetweenPurges = 512;
constexpr qint64 kPurgeBudgetBytes = 134'217'728; // 128 MiB

} // namespace

FilmstripTileCache::FilmstripTileCache(QObject *parent)
    : QObject(parent)
{
}

QString FilmstripTileCache::tileKey(const QString &sourcePath, int level, qint64 index)
{
    // The source comes first and ends in a separator, so that forgetChangedSources can find a
    // source's keys by prefix: "/a/b.mp4|" matches "/a/b.mp4|2|17" but not "/a/b.mp42|2|17".
    return sourcePath + QLatin1Char('|') + QString::number(level) + QLatin1Char('|') + QString::number(index);
}

QString FilmstripTileCache::tilePath(const QString &sourcePath, int level, qint64 index)
{
    if (sourcePath.isEmpty() || failedSources.contains(sourcePath) || refreshing.contains(sourcePath))
        return {};
    // Noted before a tile is looked up or rendered, so that a change of the file from here on
    // shows up in forgetChangedSources.
    if (!sourceVersions.contains(sourcePath))
        sourceVersions.insert(sourcePath, MediaFileVersion::of(sourcePath));
    const QString key = tileKey(sourcePath, level, index);
    const auto known = tiles.constFind(key);
    if (known != tiles.constEnd())
        return known.value();
    // Repaints ask for the same tile again and again; a key already queued or being rendered must
    // not be queued twice.
    if (inFlightKeys.contains(key) || failedTiles.contains(key))
        return {};
    const QString file = filmstripTilePath(sourcePath, level, index);
    if (QFileInfo::exists(file)) {
        tiles.insert(key, file);
        return file;
    }
    inFlightKeys.insert(key);
    pending.append(FilmstripTileRequest{sourcePath, level, index});
    // The oldest request gives way, and its key must leave inFlightKeys with it: otherwise
    // tilePath would take the tile for one on its way and never queue it again.
    while (pending.size() > kMaxPending) {
        const FilmstripTileRequest oldest = pending.takeFirst();
        inFlightKeys.remove(tileKey(oldest.sourcePath, oldest.level, oldest.index));
    }
    scheduleDispatch();
    return {};
}

void FilmstripTileCache::forgetChangedSources()
{
    const QStringList changed = takeChangedFiles(sourceVersions);
    for (const QString &source : std::as_const(changed)) {
        const QString prefix = source + QLatin1Char('|');
        const auto ofSource = [&](const QString &key) { return key.startsWith(prefix); };
        tiles.removeIf([&](const QHash<QString, QString>::iterator &it) { return ofSource(it.key()); });
        failedTiles.removeIf([&](const QString &key) { return ofSource(key); });
        // Keys of a batch already being rendered are not in pending, so they stay in flight until
        // onTilesRendered takes them out.
        pending.removeIf([&](const FilmstripTileRequest &r) {
            if (r.sourcePath != source)
                return false;
            inFlightKeys.remove(tileKey(r.sourcePath, r.level, r.index));
            return true;
        });
        failedSources.remove(source);
        failureCounts.remove(source);
        // From here until the removal is announced, tilePath returns nothing for this source, so
        // no file about to be deleted is handed out or put back into the hash.
        refreshing.insert(source);
        QPointer<FilmstripTileCache> self(this);
        QThreadPool::globalInstance()->start([self, source] {
            removeFilmstripTiles(source);
            if (QCoreApplication *app = QCoreApplication::instance()) {
                QMetaObject::invokeMethod(
                    app,
                    [self, source] {
                        if (!self)
                            return;
                        self->refreshing.remove(source);
                        emit self->tileReady(source);
                    },
                    Qt::QueuedConnection);
            }
        });
    }
}

void FilmstripTileCache::scheduleDispatch()
{
    // While a batch runs nothing is scheduled, as onTilesRendered calls this again at its end. The
    // zero timer runs dispatch from the event loop, so the requests of one repaint are gathered
    // before a batch is picked.
    if (busy || dispatchScheduled || pending.isEmpty())
        return;
    dispatchScheduled = true;
    QTimer::singleShot(0, this, &FilmstripTileCache::dispatch);
}

void FilmstripTileCache::dispatch()
{
    dispatchScheduled = false;
    if (busy || pending.isEmpty())
        return;
    const QString path = pending.last().sourcePath;
    const int level = pending.last().level;
    QList<qint64> indices;
    // Walks from the newest request to the oldest, so removing entry i leaves the entries still to
    // be visited in place. The last request always matches itself, so the batch holds at least one
    // index.
    for (qsizetype i = pending.size() - 1; i >= 0 && indices.size() < kBatchSize; --i) {
        if (pending[i].sourcePath == path && pending[i].level == level) {
            indices.append(pending[i].index);
            pending.removeAt(i);
        }
    }
    busy = true;
    QPointer<FilmstripTileCache> self(this);
    QThreadPool::globalInstance()->start([self, path, level, indices] {
        const QList<qint64> rendered = renderFilmstripTiles(path, level, indices);
        // The cache may be destroyed on the GUI thread at any time: the pointer is looked at there
        // only, in a call queued to the application object, and a cache gone by then gets no call.
        if (QCoreApplication *app = QCoreApplication::instance()) {
            QMetaObject::invokeMethod(
                app,
                [self, path, level, rendered, indices] {
                    if (self)
                        self->onTilesRendered(path, level, rendered, indices);
                },
                Qt::QueuedConnection);
        }
    });
}

void FilmstripTileCache::onTilesRendered(const QString &sourcePath, int level, const QList<qint64> &rendered,
                                         const QList<qint64> &requested)
{
    // Cleared before any scheduleDispatch below, which would otherwise return at once and leave
    // the queue standing.
    busy = false;
    for (qint64 index : requested)
        inFlightKeys.remove(tileKey(sourcePath, level, index));
    if (refreshing.contains(sourcePath)) {
        // Made from the file as it was, or about to be removed: asked for again once announced.
        scheduleDispatch();
        return;
    }
    for (qint64 index : rendered)
        tiles.insert(tileKey(sourcePath, level, index), filmstripTilePath(sourcePath, level, index));
    // A tile that could not be made is not asked for again (and its file not opened again on every
    // repaint) until the next purge.
    for (qint64 index : requested) {
        if (!rendered.contains(index))
            failedTiles.insert(tileKey(sourcePath, level, index));
    }
    if (rendered.isEmpty()) {
        // Counts batches without a single tile; one rendered tile resets the count. Three empty
        // batches in a row take it to 3, and tilePath then refuses the source until its file
        // changes.
        if (++failureCounts[sourcePath] >= kFailuresBeforeGivingUp)
            failedSources.insert(sourcePath);
    } else {
        failureCounts.remove(sourcePath);
        emit tileReady(sourcePath);
    }
    tilesSincePurge += int(rendered.size());
    // With 500 tiles counted, a batch of 24 makes 524, which starts a purge and sets the count
    // back to 0.
    if (tilesSincePurge >= kTilesBetweenPurges) {
        tilesSincePurge = 0;
        QPointer<FilmstripTileCache> self(this);
        QThreadPool::globalInstance()->start([self] {
            purgeFilmstripTiles(kPurgeBudgetBytes);
            if (QCoreApplication *app = QCoreApplication::instance()) {
                QMetaObject::invokeMethod(
                    app,
                    [self] {
                        if (self) {
                            // The purge may have deleted files the hash still points to, so later
                            // lookups check the disk again. Failed tiles get another try, but
                            // sources given up stay so.
                            self->tiles.clear();
                            self->failedTiles.clear();
                        }
                    },
                    Qt::QueuedConnection);
            }
        });
    }
    scheduleDispatch();
}
