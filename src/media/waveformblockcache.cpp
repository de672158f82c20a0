/*
 * Answers waveform requests from a hash of decoded blocks and fills the gaps on a pool thread.
 * peaks() queues blocks that are neither stored nor in flight, and a zero timer leads to
 * dispatch(), which joins neighbouring requests into one job. The job posts its values through the
 * application's event loop to onBlocksDecoded(), which stores them, emits rangeReady and schedules
 * the next job. The hashes, the queue and the flags belong to the GUI thread, so they need no
 * lock; the job works on copies.
 */
#include "media/waveformblockcache.h"

#include "media/waveformpeaks.h"

#include <QCoreApplication>
#include <QMetaObject>
#include <QStringList>
#include <QPointer>
#include <QThreadPool>
#include <QTimer>

#include <algorithm>
#include <cmath>
#include <set>

namespace {

constexpr int kValuesPerSecond = 100;
// Must stay kValuesPerSecond × kBlockSeconds (100 × 30): peaks() finds blocks by value index,
// while dispatch() turns them into seconds.
constexpr int kValuesPerBlock = 3000;
constexpr double kBlockSeconds = 30.0;
constexpr int kMaxPoints = 8192;
constexpr float kMissing = -1.0f;
constexpr int kMaxPending = 512;
constexpr int kMaxCandidates = 16;
constexpr int kCandidateReach = 16;

} // namespace

WaveformBlockCache::WaveformBlockCache(QObject *parent)
    : QObject(parent)
{
}

QString WaveformBlockCache::blockKey(const QString &sourcePath, int block)
{
    return sourcePath + QLatin1Char('|') + QString::number(block);
}

QList<float> WaveformBlockCache::peaks(const QString &sourcePath, double startSeconds, double durationSeconds,
                                       int points)
{
    if (sourcePath.isEmpty() || !(durationSeconds > 0.0) || points < 1)
        return {};
    const int n = std::min(points, kMaxPoints);
    const double s = std::max(startSeconds, 0.0);
    // Value indices, both ends included. A start of 29.5 s and a duration of 1 s give 2950 to
    // 3049, which touch blocks 0 and 1.
    const qint64 first = qint64(std::floor(s * kValuesPerSecond));
    const qint64 last = qint64(std::ceil((s + durationSeconds) * kValuesPerSecond)) - 1;
    if (last < first)
        return {};
    if (!sourceVersions.contains(sourcePath))
        sourceVersions.insert(sourcePath, MediaFileVersion::of(sourcePath));

    bool queued = false;
    for (qint64 b = first / kValuesPerBlock; b <= last / kValuesPerBlock; ++b) {
        // A block that decoded to nothing is stored as an empty list and counts as present here,
        // so it is not decoded over and over.
        const QString key = blockKey(sourcePath, int(b));
        if (blocks.contains(key) || inFlightKeys.contains(key))
            continue;
        inFlightKeys.insert(key);
        pending.append(WaveformBlockRequest{sourcePath, int(b)});
        queued = true;
    }

    QList<float> result(n, kMissing);
    const double span = double(last - first + 1);
    qint64 cachedBlock = -1;
    const QList<float> *cachedValues = nullptr;
    for (int i = 0; i < n; ++i) {
        // Spreads the values over the n points. With 100 values, 50 points take two values each;
        // with 200 points the ranges would often be empty, so each is widened to one value and
        // neighbouring points share it.
        const qint64 a = first + qint64(i * span / n);
        qint64 e = first + qint64((i + 1) * span / n);
        if (e <= a)
            e = a + 1;
        float value = kMissing;
        for (qint64 k = a; k < e; ++k) {
            const qint64 block = k / kValuesPerBlock;
            // Builds a key and searches the hash only when the block changes, not for each value.
            // The pointer into the hash stays valid because nothing is inserted during this loop.
            if (block != cachedBlock) {
                cachedBlock = block;
                const auto found = blocks.constFind(blockKey(sourcePath, int(block)));
                cachedValues = found == blocks.constEnd() ? nullptr : &found.value();
            }
            const qint64 offset = k - block * kValuesPerBlock;
            if (cachedValues && offset < cachedValues->size())
                value = std::max(value, cachedValues->at(offset));
        }
        result[i] = value;
    }

    if (queued) {
        while (pending.size() > kMaxPending)
            inFlightKeys.remove(blockKey(pending.first().sourcePath, pending.takeFirst().blockIndex));
        scheduleDispatch();
    }
    return result;
}

void WaveformBlockCache::forgetChangedSources()
{
    const QStringList changed = takeChangedFiles(sourceVersions);
    for (const QString &source : std::as_const(changed)) {
        // The separator belongs to the prefix: without it, forgetting "a.mp4" would also drop the
        // blocks of "a.mp42".
        const QString prefix = source + QLatin1Char('|');
        blocks.removeIf([&](const QHash<QString, QList<float>>::iterator &it) { return it.key().startsWith(prefix); });
        inFlightKeys.removeIf([&](const QString &key) { return key.startsWith(prefix); });
        pending.removeIf([&](const WaveformBlockRequest &r) { return r.sourcePath == source; });
        // A running job cannot be stopped, but it carries the old count, so onBlocksDecoded() will
        // discard its result. This and the removals come before the signal, because a directly
        // connected slot may call peaks() at once.
        ++sourceGenerations[source];
        emit rangeReady(source);
    }
}

void WaveformBlockCache::scheduleDispatch()
{
    // While a job runs nothing is scheduled; onBlocksDecoded() calls here again when it ends. The
    // zero timer lets several peaks() calls of one event loop turn queue their blocks first, so
    // that dispatch() can join them.
    if (busy || dispatchScheduled || pending.isEmpty())
        return;
    dispatchScheduled = true;
    QTimer::singleShot(0, this, &WaveformBlockCache::dispatch);
}

void WaveformBlockCache::dispatch()
{
    dispatchScheduled = false;
    // Requests for blocks that came in meanwhile are done.
    pending.removeIf([&](const WaveformBlockRequest &r) {
        const QString key = blockKey(r.sourcePath, r.blockIndex);
        if (!blocks.contains(key))
            return false;
        inFlightKeys.remove(key);
        return true;
    });
    if (busy || pending.isEmpty())
        return;
    const QString path = pending.last().sourcePath;
    const int newest = pending.last().blockIndex;

    // Collects up to 16 distinct blocks of the same source near the newest request, then keeps the
    // unbroken run around it. With 3, 4, 7 and 5 queued in that order, the newest is 5, the run is
    // 3 to 5, and 7 waits for a later job.
    std::set<int> candidates{newest};
    for (qsizetype i = pending.size() - 1; i >= 0 && int(candidates.size()) < kMaxCandidates; --i) {
        const WaveformBlockRequest &request = pending[i];
        if (request.sourcePath == path && std::abs(request.blockIndex - newest) <= kCandidateReach)
            candidates.insert(request.blockIndex);
    }
    int lo = newest;
    while (candidates.count(lo - 1))
        --lo;
    int hi = newest;
    while (candidates.count(hi + 1))
        ++hi;

    // The blocks stay in flight until their result arrives, so that asking for them meanwhile does
    // not queue them again.
    QList<int> blockList;
    for (int b = lo; b <= hi; ++b)
        blockList.append(b);
    pending.removeIf([&](const WaveformBlockRequest &r) {
        return r.sourcePath == path && r.blockIndex >= lo && r.blockIndex <= hi;
    });

    busy = true;
    const double start = lo * kBlockSeconds;
    const double end = (hi + 1) * kBlockSeconds;
    QPointer<WaveformBlockCache> self(this);
    // 0 for a source that was never forgotten, the same default that onBlocksDecoded() compares
    // with.
    const int generation = sourceGenerations.value(path);
    QThreadPool::globalInstance()->start([self, path, lo, start, end, blockList, generation] {
        const QList<float> values = decodeWaveformBlock(path, start, end, kValuesPerSecond);
        QList<QList<float>> chunks;
        // Cuts the values into one list per block, chunk i belonging to block lo + i. When
        // decoding gave nothing, there are no chunks.
        for (qsizetype i = 0; i < blockList.size(); ++i) {
            if (kValuesPerBlock * i >= values.size())
                break;
            chunks.append(values.mid(kValuesPerBlock * i, kValuesPerBlock));
        }
        // The cache may be destroyed on the GUI thread at any time: the pointer is looked at there
        // only, in a call queued to the application object, and a cache gone by then gets no call.
        if (QCoreApplication *app = QCoreApplication::instance()) {
            QMetaObject::invokeMethod(
                app,
                [self, path, lo, chunks, blockList, generation] {
                    if (self)
                        self->onBlocksDecoded(path, lo, chunks, blockList, generation);
                },
                Qt::QueuedConnection);
        }
    });
}

void WaveformBlockCache::onBlocksDecoded(const QString &sourcePath, int lo, const QList<QList<float>> &chunks,
                                         const QList<int> &blockList, int generation)
{
    busy = false;
    // The keys in flight are left alone here: the forget already removed those of this job, and
    // any present now belong to newer requests that are still queued.
    if (generation != sourceGenerations.value(sourcePath)) {
        // Decoded from the file as it was before it changed.
        scheduleDispatch();
        return;
    }
    for (int block : blockList)
        inFlightKeys.remove(blockKey(sourcePath, block));
    for (qsizetype i = 0; i < chunks.size(); ++i)
        blocks.insert(blockKey(sourcePath, lo + int(i)), chunks[i]);
    // Marks blocks without a result as known but empty. They read as -1 and are not asked for
    // again until the source is forgotten.
    for (int block : blockList) {
        const QString key = blockKey(sourcePath, block);
        if (!blocks.contains(key))
            blocks.insert(key, QList<float>());
    }
    // No signal when nothing was decoded, since peaks() would still answer -1 for these blocks.
    if (!chunks.isEmpty())
        emit rangeReady(sourcePath);
    scheduleDispatch();
}
