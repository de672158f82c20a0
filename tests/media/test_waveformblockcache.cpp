#include "media/waveformblockcache.h"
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

#include <algorithm>

using namespace tovel::test;

class WaveformBlockCacheTestAccess {
public:
    explicit WaveformBlockCacheTestAccess(WaveformBlockCache &cache) : c(cache) {}
    bool hasBlock(const QString &path, int block) const { return c.blocks.contains(key(path, block)); }
    QList<float> block(const QString &path, int block) const { return c.blocks.value(key(path, block)); }
    QList<int> pendingBlocks() const
    {
        QList<int> blocks;
        for (const WaveformBlockRequest &r : c.pending)
            blocks.append(r.blockIndex);
        return blocks;
    }
    int inFlight() const { return int(c.inFlightKeys.size()); }
    bool busy() const { return c.busy; }
    bool idle() const { return !c.busy && !c.dispatchScheduled && c.pending.isEmpty(); }

private:
    static QString key(const QString &path, int block) { return path + QLatin1Char('|') + QString::number(block); }
    WaveformBlockCache &c;
};

namespace {

// Runs the event loop until the cache has nothing queued or running.
bool waitIdle(const WaveformBlockCacheTestAccess &access, int milliseconds = 30000)
{
    QElapsedTimer timer;
    timer.start();
    do {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        if (access.idle())
            return true;
        QThread::msleep(2);
    } while (timer.elapsed() < milliseconds);
    return false;
}

class WaveformBlockCacheTest : public TempDirTest {
protected:
    static QString longTone(double seconds)
    {
        AudioFixture fixture;
        fixture.seconds = seconds;
        fixture.sampleRate = 8000;
        fixture.channels = 1;
        fixture.frequency = 1.0; // slow, so that every stored value differs from its neighbours
        fixture.amplitude = 0.9;
        return mediatest::audio(fixture);
    }
};

TEST_F(WaveformBlockCacheTest, InvalidRequestsQueueNothing)
{
    WaveformBlockCache cache;
    WaveformBlockCacheTestAccess access(cache);
    const QString path = longTone(70.0);
    EXPECT_TRUE(cache.peaks(QString(), 0, 10, 100).isEmpty());
    EXPECT_TRUE(cache.peaks(path, 0, 0, 100).isEmpty());
    EXPECT_TRUE(cache.peaks(path, 0, -1, 100).isEmpty());
    EXPECT_TRUE(cache.peaks(path, 0, 10, 0).isEmpty());
    EXPECT_TRUE(access.pendingBlocks().isEmpty());
    EXPECT_EQ(cache.peaks(path, 0, 10, 10'000).size(), 8192);
}

TEST_F(WaveformBlockCacheTest, AnswersAtOnceThenDecodesAndSignals)
{
    WaveformBlockCache cache;
    WaveformBlockCacheTestAccess access(cache);
    QSignalSpy ready(&cache, &WaveformBlockCache::rangeReady);
    const QString path = longTone(100.0);

    const QList<float> first = cache.peaks(path, 0, 90, 900);
    ASSERT_EQ(first.size(), 900);
    EXPECT_TRUE(std::all_of(first.begin(), first.end(), [](float v) { return v == -1.0f; }));
    EXPECT_EQ(access.pendingBlocks(), (QList<int>{0, 1, 2}));
    EXPECT_EQ(cache.peaks(path, 0, 90, 900).size(), 900); // asked again: nothing queued twice
    EXPECT_EQ(access.pendingBlocks().size(), 3);

    ASSERT_TRUE(ready.wait(30000));
    ASSERT_TRUE(waitIdle(access));
    EXPECT_EQ(ready.count(), 1); // one job for all three blocks
    EXPECT_EQ(ready.first().first().toString(), path);
    for (int b = 0; b < 3; ++b)
        ASSERT_EQ(access.block(path, b).size(), 3000);

    const QList<float> values = cache.peaks(path, 0, 90, 900);
    ASSERT_EQ(values.size(), 900);
    for (int i = 0; i < 900; ++i) {
        float expected = -1.0f;
        for (int k = i * 10; k < i * 10 + 10; ++k)
            expected = std::max(expected, access.block(path, k / 3000)[k % 3000]);
        ASSERT_EQ(values[i], expected) << i;
    }
    EXPECT_TRUE(access.pendingBlocks().isEmpty());

    // More points than values: neighbours repeat one value.
    const QList<float> fine = cache.peaks(path, 0, 10, 4096);
    ASSERT_EQ(fine.size(), 4096);
    for (int i = 0; i < 4096; ++i)
        ASSERT_EQ(fine[i], access.block(path, 0)[int(qint64(i) * 1000 / 4096)]) << i;
    EXPECT_EQ(cache.peaks(path, -3, 10, 100), cache.peaks(path, 0, 10, 100)); // a negative start is 0
}

// Blocks were known by the file's name alone: a file written over or deleted kept its old waveform.
// Asked to forget the sources that changed, the cache drops the blocks of such a file, announces
// it, and decodes it anew from the file as it is; a file that is as it was keeps its blocks.
TEST_F(WaveformBlockCacheTest, BlocksOfAFileThatChangedAreDecodedAgain)
{
    WaveformBlockCache cache;
    WaveformBlockCacheTestAccess access(cache);
    QSignalSpy ready(&cache, &WaveformBlockCache::rangeReady);
    AudioFixture silence;
    silence.seconds = 10.0;
    silence.signal = QStringLiteral("silence");
    const QString quiet = mediatest::audio(silence);
    const QString path = tempPath("tone.wav");
    ASSERT_TRUE(QFile::copy(longTone(10.0), path));
    // The loudest value of the first five seconds, once decoded; -1 where nothing is.
    const auto loudest = [&] {
        if (cache.peaks(path, 0, 5, 50).contains(-1.0f))
            EXPECT_TRUE(waitUntil([&] { return access.idle(); }));
        const QList<float> values = cache.peaks(path, 0, 5, 50);
        return values.isEmpty() ? -2.0f : *std::max_element(values.begin(), values.end());
    };

    EXPECT_GT(loudest(), 0.5f);
    cache.forgetChangedSources();
    EXPECT_TRUE(access.hasBlock(path, 0)) << "an unchanged file keeps its blocks";

    ASSERT_TRUE(QFile::remove(path));
    ASSERT_TRUE(QFile::copy(quiet, path));
    ready.clear();
    cache.forgetChangedSources();
    ASSERT_EQ(ready.size(), 1);
    EXPECT_EQ(ready.first().first().toString(), path);
    EXPECT_FALSE(access.hasBlock(path, 0));
    EXPECT_EQ(loudest(), 0.0f);

    ASSERT_TRUE(QFile::remove(path));
    cache.forgetChangedSources();
    EXPECT_EQ(loudest(), -1.0f);
}

TEST_F(WaveformBlockCacheTest, NewestRequestFirstAndOnlyConsecutiveBlocksTogether)
{
    const QString path = longTone(200.0);
    {
        WaveformBlockCache cache;
        WaveformBlockCacheTestAccess access(cache);
        QSignalSpy ready(&cache, &WaveformBlockCache::rangeReady);
        cache.peaks(path, 0, 10, 10);   // block 0
        cache.peaks(path, 150, 10, 10); // block 5, newest
        ASSERT_TRUE(ready.wait(30000));
        EXPECT_TRUE(access.hasBlock(path, 5));
        EXPECT_FALSE(access.hasBlock(path, 0));
        ASSERT_TRUE(ready.wait(30000));
        EXPECT_TRUE(access.hasBlock(path, 0));
    }
    {
        WaveformBlockCache cache;
        WaveformBlockCacheTestAccess access(cache);
        cache.peaks(path, 300, 1, 1);  // block 10: more than 16 blocks from the newest
        cache.peaks(path, 900, 1, 1);  // block 30: a candidate, but not next to block 40
        cache.peaks(path, 1200, 1, 1); // block 40
        QCoreApplication::processEvents(); // the dispatch
        EXPECT_TRUE(access.busy());
        EXPECT_EQ(access.pendingBlocks(), (QList<int>{10, 30}));
        EXPECT_EQ(access.inFlight(), 3); // the two waiting and the one being decoded
        ASSERT_TRUE(waitIdle(access));
    }
}

TEST_F(WaveformBlockCacheTest, EndOfTheMediaAndUndecodableFiles)
{
    const QString path = longTone(70.0);
    {
        WaveformBlockCache cache;
        WaveformBlockCacheTestAccess access(cache);
        QSignalSpy ready(&cache, &WaveformBlockCache::rangeReady);
        cache.peaks(path, 0, 120, 120); // blocks 0 to 3; the audio ends in block 2
        ASSERT_TRUE(ready.wait(30000));
        const QList<float> last = access.block(path, 2);
        ASSERT_EQ(last.size(), 3000);
        EXPECT_GT(last[999], 0.0f);
        EXPECT_TRUE(std::all_of(last.begin() + 1001, last.end(), [](float v) { return v == 0.0f; }));
        const QList<float> after = access.block(path, 3);
        ASSERT_EQ(after.size(), 3000);
        EXPECT_TRUE(std::all_of(after.begin(), after.end(), [](float v) { return v == 0.0f; }));
        const QList<float> values = cache.peaks(path, 100, 10, 10);
        EXPECT_TRUE(std::all_of(values.begin(), values.end(), [](float v) { return v == 0.0f; }));
    }

    QFile text(tempPath(QStringLiteral("notes.wav")));
    ASSERT_TRUE(text.open(QIODevice::WriteOnly));
    text.write("not audio at all");
    text.close();
    for (const auto &[file, start] : {std::pair{path, 150.0}, std::pair{text.fileName(), 0.0}}) {
        SCOPED_TRACE(file.toStdString());
        WaveformBlockCache cache;
        WaveformBlockCacheTestAccess access(cache);
        QSignalSpy ready(&cache, &WaveformBlockCache::rangeReady);
        cache.peaks(file, start, 30, 30);
        ASSERT_TRUE(waitIdle(access));
        EXPECT_EQ(ready.count(), 0);
        EXPECT_TRUE(access.hasBlock(file, int(start / 30)));
        EXPECT_TRUE(access.block(file, int(start / 30)).isEmpty());
        const QList<float> values = cache.peaks(file, start, 30, 30);
        EXPECT_TRUE(std::all_of(values.begin(), values.end(), [](float v) { return v == -1.0f; }));
        EXPECT_TRUE(access.pendingBlocks().isEmpty()); // not asked for again
    }
}

TEST_F(WaveformBlockCacheTest, QueueKeepsTheNewest512)
{
    WaveformBlockCache cache;
    WaveformBlockCacheTestAccess access(cache);
    const QString path = tempPath(QStringLiteral("long.wav"));
    cache.peaks(path, 0, 600 * 30.0, 600);
    const QList<int> pending = access.pendingBlocks();
    ASSERT_EQ(pending.size(), 512);
    EXPECT_EQ(pending.first(), 88);
    EXPECT_EQ(pending.last(), 599);
    EXPECT_EQ(access.inFlight(), 512);
    ASSERT_TRUE(waitIdle(access, 60000));
}

// Blocks stay in flight until their result arrives: asked for while they are being decoded, they are
// not queued again, and so not decoded twice.
TEST_F(WaveformBlockCacheTest, BlocksBeingDecodedAreNotQueuedAgain)
{
    const QString path = longTone(100.0);
    WaveformBlockCache cache;
    WaveformBlockCacheTestAccess access(cache);
    QSignalSpy ready(&cache, &WaveformBlockCache::rangeReady);
    cache.peaks(path, 0, 60, 60); // blocks 0 and 1
    QCoreApplication::processEvents(); // the dispatch: the job runs, its result waits for the event loop
    ASSERT_TRUE(access.busy());
    EXPECT_TRUE(access.pendingBlocks().isEmpty());
    EXPECT_EQ(access.inFlight(), 2);
    cache.peaks(path, 0, 60, 60);
    cache.peaks(path, 30, 60, 60); // blocks 1 and 2
    EXPECT_EQ(access.pendingBlocks(), (QList<int>{2}));
    ASSERT_TRUE(waitIdle(access));
    EXPECT_EQ(ready.count(), 2);
    EXPECT_EQ(access.inFlight(), 0);
    for (int b = 0; b < 3; ++b)
        EXPECT_EQ(access.block(path, b).size(), 3000) << b;
}

// A cache destroyed while its jobs run gets no call, and the jobs end normally.
TEST_F(WaveformBlockCacheTest, CachesDestroyedWithJobsRunning)
{
    const QString path = longTone(100.0);
    for (int round = 0; round < 20; ++round) {
        auto *cache = new WaveformBlockCache;
        cache->peaks(path, 30.0 * (round % 3), 30, 30);
        QCoreApplication::processEvents(); // the dispatch
        if (round % 2)
            QThread::msleep(round); // now and then, the job ends first
        delete cache;
    }
    QThreadPool::globalInstance()->waitForDone();
    QCoreApplication::processEvents(); // the results of jobs whose cache is gone
    WaveformBlockCache cache;
    WaveformBlockCacheTestAccess access(cache);
    cache.peaks(path, 0, 30, 30);
    ASSERT_TRUE(waitIdle(access));
    EXPECT_EQ(access.block(path, 0).size(), 3000);
}

} // namespace
