#include "media/filmstriptilecache.h"
#include "media/thumbnailcache.h"
#include "mediatestutil.h"

#include "support/eventwait.h"
#include "support/tempdirtest.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QSignalSpy>
#include <QThread>
#include <QThreadPool>

#include <functional>

using namespace tovel::test;

class FilmstripTileCacheTestAccess {
public:
    explicit FilmstripTileCacheTestAccess(FilmstripTileCache &cache) : c(cache) {}
    QList<qint64> pendingIndices() const
    {
        QList<qint64> indices;
        for (const FilmstripTileRequest &r : c.pending)
            indices.append(r.index);
        return indices;
    }
    QList<int> pendingLevels() const
    {
        QList<int> levels;
        for (const FilmstripTileRequest &r : c.pending)
            levels.append(r.level);
        return levels;
    }
    int known() const { return int(c.tiles.size()); }
    bool busy() const { return c.busy; }
    bool idle() const { return !c.busy && !c.dispatchScheduled && c.pending.isEmpty(); }
    bool givenUp(const QString &path) const { return c.failedSources.contains(path); }
    int failedTiles() const { return int(c.failedTiles.size()); }
    int failures(const QString &path) const { return c.failureCounts.value(path); }

private:
    FilmstripTileCache &c;
};

namespace {

class FilmstripTileCacheTest : public TempDirTest {
protected:
    QString clip(const QString &name, double seconds = 30.0)
    {
        VideoFixture fixture;
        fixture.seconds = seconds;
        fixture.width = 160;
        fixture.height = 90;
        const QString path = tempPath(name);
        EXPECT_TRUE(QFile::copy(mediatest::video(fixture), path));
        return path;
    }
};

TEST_F(FilmstripTileCacheTest, QueuedThenReadyThenAnswered)
{
    FilmstripTileCache cache;
    FilmstripTileCacheTestAccess access(cache);
    QSignalSpy ready(&cache, &FilmstripTileCache::tileReady);
    const QString path = clip(QStringLiteral("clip.mp4"));
    EXPECT_TRUE(cache.tilePath(QString(), 0, 1).isEmpty());
    EXPECT_TRUE(cache.tilePath(path, 0, 4).isEmpty());
    EXPECT_TRUE(cache.tilePath(path, 0, 4).isEmpty()); // queued once
    EXPECT_EQ(access.pendingIndices(), (QList<qint64>{4}));
    ASSERT_TRUE(ready.wait(30000));
    EXPECT_EQ(ready.first().first().toString(), path);
    const QString tile = cache.tilePath(path, 0, 4);
    EXPECT_EQ(tile, filmstripTilePath(path, 0, 4));
    EXPECT_EQ(readFrameCounter(QImage(tile)), 100);
    EXPECT_TRUE(access.pendingIndices().isEmpty());

    // A file already on disk is answered at once, even when it is empty.
    QFile empty(filmstripTilePath(path, 2, 1));
    ASSERT_TRUE(empty.open(QIODevice::WriteOnly));
    empty.close();
    EXPECT_EQ(cache.tilePath(path, 2, 1), empty.fileName());
    EXPECT_TRUE(access.pendingIndices().isEmpty());
}

// Tiles were known by the file's name alone: a file written over showed its old frames in the
// timeline, one deleted kept them. Asked to forget the sources that changed, the cache drops what it
// knows of such a file and its tile files, announces it once they are gone, and makes its tiles
// anew from the file as it is (none for a file that is gone); a file that is as it was keeps its
// tiles.
TEST_F(FilmstripTileCacheTest, TilesOfAFileThatChangedAreMadeAgain)
{
    FilmstripTileCache cache;
    FilmstripTileCacheTestAccess access(cache);
    QSignalSpy ready(&cache, &FilmstripTileCache::tileReady);
    QString error;
    const QString blue = makeSolidVideo(QStringLiteral("blue"), &error);
    ASSERT_FALSE(blue.isEmpty()) << error.toStdString();
    const QString path = clip(QStringLiteral("clip.mp4"), 2.0);
    const auto tileNow = [&] {
        ready.clear();
        const QString answered = cache.tilePath(path, 0, 0);
        if (!answered.isEmpty())
            return answered;
        EXPECT_TRUE(waitUntil([&] { return access.idle(); }));
        return cache.tilePath(path, 0, 0);
    };
    const auto announced = [&] { return waitUntil([&] { return !ready.isEmpty(); }); };

    const QString tile = tileNow();
    ASSERT_FALSE(tile.isEmpty());
    EXPECT_EQ(readFrameCounter(QImage(tile)), 0);
    cache.forgetChangedSources();
    EXPECT_EQ(cache.tilePath(path, 0, 0), tile) << "an unchanged file keeps its tiles";

    ASSERT_TRUE(QFile::remove(path));
    ASSERT_TRUE(QFile::copy(blue, path));
    ready.clear();
    cache.forgetChangedSources();
    EXPECT_TRUE(cache.tilePath(path, 0, 0).isEmpty());
    ASSERT_TRUE(announced());
    EXPECT_EQ(ready.first().first().toString(), path);
    const QString remade = tileNow();
    ASSERT_FALSE(remade.isEmpty());
    const QColor middle = QImage(remade).pixelColor(60, 34);
    EXPECT_GT(middle.blue(), 200);
    EXPECT_LT(middle.red(), 60);

    ASSERT_TRUE(QFile::remove(path));
    ready.clear();
    cache.forgetChangedSources();
    ASSERT_TRUE(announced());
    EXPECT_FALSE(QFile::exists(filmstripTilePath(path, 0, 0)));
    EXPECT_TRUE(tileNow().isEmpty());
}

TEST_F(FilmstripTileCacheTest, QueueBatchesAndLevels)
{
    const QString path = clip(QStringLiteral("queue.mp4"));
    {
        FilmstripTileCache cache;
        FilmstripTileCacheTestAccess access(cache);
        for (qint64 i = 0; i < 300; ++i)
            cache.tilePath(path, 5, i);
        const QList<qint64> pending = access.pendingIndices();
        ASSERT_EQ(pending.size(), 256);
        EXPECT_EQ(pending.first(), 44);
        EXPECT_TRUE(cache.tilePath(path, 5, 3).isEmpty()); // a dropped request can be made again
        EXPECT_EQ(access.pendingIndices().last(), 3);
        EXPECT_EQ(access.pendingIndices().size(), 256);
        ASSERT_TRUE(waitUntil([&] { return access.idle(); }, 120000));
    }
    {
        FilmstripTileCache cache;
        FilmstripTileCacheTestAccess access(cache);
        for (qint64 i = 0; i < 30; ++i)
            cache.tilePath(path, 0, i);
        QCoreApplication::processEvents(); // the dispatch
        EXPECT_TRUE(access.busy());
        EXPECT_EQ(access.pendingIndices(), (QList<qint64>{0, 1, 2, 3, 4, 5})); // the 24 newest went first
        ASSERT_TRUE(waitUntil([&] { return access.idle(); }));
    }
    {
        FilmstripTileCache cache;
        FilmstripTileCacheTestAccess access(cache);
        cache.tilePath(path, 6, 2);
        cache.tilePath(path, 7, 0);
        cache.tilePath(path, 6, 3);
        cache.tilePath(path, 8, 1); // newest: level 8 first, alone
        QCoreApplication::processEvents();
        EXPECT_EQ(access.pendingLevels(), (QList<int>{6, 7, 6}));
        // Then level 6 (the newest left), both of its tiles in one batch.
        ASSERT_TRUE(waitUntil([&] { return access.pendingLevels() == QList<int>{7}; }));
        ASSERT_TRUE(waitUntil([&] { return access.idle(); }));
        for (const auto &[level, index] : {std::pair{6, 2}, std::pair{7, 0}, std::pair{6, 3}, std::pair{8, 1}})
            EXPECT_TRUE(isUsableCacheFile(filmstripTilePath(path, level, index)));
    }
}

TEST_F(FilmstripTileCacheTest, UndecodableSourceIsGivenUpAfterThreeBatches)
{
    FilmstripTileCache cache;
    FilmstripTileCacheTestAccess access(cache);
    QSignalSpy ready(&cache, &FilmstripTileCache::tileReady);
    const QString broken = tempPath(QStringLiteral("broken.mp4"));
    QFile file(broken);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("not a video");
    file.close();
    for (int batch = 1; batch <= 3; ++batch) {
        SCOPED_TRACE(batch);
        EXPECT_TRUE(cache.tilePath(broken, 0, batch).isEmpty());
        EXPECT_EQ(access.pendingIndices(), (QList<qint64>{batch})); // still queued
        ASSERT_TRUE(waitUntil([&] { return access.idle(); }));
        EXPECT_EQ(access.failures(broken), batch);
        EXPECT_EQ(access.givenUp(broken), batch == 3);
    }
    EXPECT_TRUE(cache.tilePath(broken, 0, 9).isEmpty());
    EXPECT_TRUE(access.pendingIndices().isEmpty()); // given up: nothing queued
    EXPECT_EQ(ready.count(), 0);

    // A batch whose tiles were all on disk already is a success.
    const QString other = tempPath(QStringLiteral("other.mp4"));
    ASSERT_TRUE(QFile::copy(broken, other));
    EXPECT_TRUE(cache.tilePath(other, 0, 1).isEmpty());
    ASSERT_TRUE(waitUntil([&] { return access.idle(); }));
    EXPECT_EQ(access.failures(other), 1);
    EXPECT_TRUE(cache.tilePath(other, 0, 2).isEmpty());
    QFile tile(filmstripTilePath(other, 0, 2));
    ASSERT_TRUE(tile.open(QIODevice::WriteOnly));
    tile.write(QByteArray(200, 'j')); // appears while the request waits
    tile.close();
    ASSERT_TRUE(ready.wait(30000));
    EXPECT_EQ(access.failures(other), 0);
    EXPECT_EQ(cache.tilePath(other, 0, 2), tile.fileName());
}

TEST_F(FilmstripTileCacheTest, PurgeAfterManyTilesForgetsWhatItKnew)
{
    FilmstripTileCache cache;
    FilmstripTileCacheTestAccess access(cache);
    QSignalSpy ready(&cache, &FilmstripTileCache::tileReady);
    const QString path = clip(QStringLiteral("many.mp4"), 4.0);
    const QString picture = filmstripTilePath(path, 0, 0);
    ASSERT_EQ(renderFilmstripTiles(path, 0, {0}), (QList<qint64>{0}));
    QFile source(picture);
    ASSERT_TRUE(source.open(QIODevice::ReadOnly));
    const QByteArray jpeg = source.readAll();
    source.close();

    // A tile that cannot be made is remembered until the purge.
    const QString broken = tempPath(QStringLiteral("broken.mp4"));
    QFile junk(broken);
    ASSERT_TRUE(junk.open(QIODevice::WriteOnly));
    junk.write("not a video");
    junk.close();
    EXPECT_TRUE(cache.tilePath(broken, 0, 1).isEmpty());
    ASSERT_TRUE(waitUntil([&] { return access.idle(); }));
    EXPECT_TRUE(cache.tilePath(broken, 0, 1).isEmpty());
    EXPECT_TRUE(access.pendingIndices().isEmpty());

    // 22 batches of 24 tiles that appear on disk while they wait: 528 reported tiles.
    for (int batch = 0; batch < 22; ++batch) {
        const int level = 10 + batch;
        for (qint64 i = 0; i < 24; ++i)
            ASSERT_TRUE(cache.tilePath(path, level, i).isEmpty());
        for (qint64 i = 0; i < 24; ++i) {
            QFile tile(filmstripTilePath(path, level, i));
            ASSERT_TRUE(tile.open(QIODevice::WriteOnly));
            tile.write(jpeg);
        }
        const int before = int(ready.count());
        ASSERT_TRUE(waitUntil([&] { return ready.count() > before && access.idle(); }));
        if (batch < 21) {
            EXPECT_EQ(access.known(), 24 * (batch + 1));
        }
    }
    // The purge ran after the 512th tile (removing nothing within its budget) and emptied the
    // known tiles; those on disk are found again without rendering.
    ASSERT_TRUE(waitUntil([&] { return access.known() == 0; }));
    EXPECT_EQ(access.failedTiles(), 0);
    EXPECT_EQ(cache.tilePath(path, 10, 0), filmstripTilePath(path, 10, 0));
    EXPECT_TRUE(access.pendingIndices().isEmpty());
    EXPECT_TRUE(cache.tilePath(broken, 0, 1).isEmpty()); // asked for anew
    EXPECT_EQ(access.pendingIndices(), (QList<qint64>{1}));
    ASSERT_TRUE(waitUntil([&] { return access.idle(); }));
}

// A tile that could not be made is not queued again on every repaint (nor its file opened again):
// it stays failed until the next purge, and the other tiles of the source are still made.
TEST_F(FilmstripTileCacheTest, FailedTilesAreNotAskedForAgain)
{
    FilmstripTileCache cache;
    FilmstripTileCacheTestAccess access(cache);
    const QString broken = tempPath(QStringLiteral("broken.mp4"));
    QFile file(broken);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("not a video");
    file.close();
    EXPECT_TRUE(cache.tilePath(broken, 0, 1).isEmpty());
    ASSERT_TRUE(waitUntil([&] { return access.idle(); }));
    EXPECT_EQ(access.failures(broken), 1);
    for (int repaint = 0; repaint < 5; ++repaint) {
        EXPECT_TRUE(cache.tilePath(broken, 0, 1).isEmpty());
        EXPECT_TRUE(access.pendingIndices().isEmpty());
        ASSERT_TRUE(waitUntil([&] { return access.idle(); }));
    }
    EXPECT_EQ(access.failures(broken), 1);
    EXPECT_FALSE(access.givenUp(broken));
    EXPECT_TRUE(cache.tilePath(broken, 0, 2).isEmpty()); // another tile is still asked for
    EXPECT_EQ(access.pendingIndices(), (QList<qint64>{2}));
    ASSERT_TRUE(waitUntil([&] { return access.idle(); }));
    EXPECT_EQ(access.failures(broken), 2);
}

// A cache destroyed while its batches render gets no call, and the batches end normally.
TEST_F(FilmstripTileCacheTest, CachesDestroyedWithBatchesRunning)
{
    const QString path = clip(QStringLiteral("gone.mp4"), 4.0);
    for (int round = 0; round < 20; ++round) {
        auto *cache = new FilmstripTileCache;
        cache->tilePath(path, round, 0);
        QCoreApplication::processEvents(); // the dispatch
        if (round % 2)
            QThread::msleep(round); // now and then, the batch ends first
        delete cache;
    }
    QThreadPool::globalInstance()->waitForDone();
    QCoreApplication::processEvents(); // the results of batches whose cache is gone
    FilmstripTileCache cache;
    QSignalSpy ready(&cache, &FilmstripTileCache::tileReady);
    EXPECT_TRUE(cache.tilePath(path, 30, 0).isEmpty());
    ASSERT_TRUE(ready.wait(30000));
    EXPECT_FALSE(cache.tilePath(path, 30, 0).isEmpty());
}

} // namespace
