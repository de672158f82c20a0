/*
 * Supplies waveform heights to the interface from two sources: peaks of the whole file, extracted
 * once on a pool thread and cached by path, and peaks of a time range from the block store. A
 * whole-file request that misses the cache starts the extraction and returns nothing;
 * waveformReady tells the caller to ask again.
 */
#include "controller/appcontroller.h"

#include "controller/joblink.h"
#include "controller/waveformheights.h"

#include <QThreadPool>

#include <algorithm>

namespace {

constexpr int kDensePeaksPerSecond = 100;
constexpr int kMaxDensePeaks = 1048576;
constexpr int kMaxWholeFileHeights = 2000;
constexpr int kMaxRangeBuckets = 4096;

} // namespace

// Gives a pointer into the cache, to be used at once and not kept across later insertions.
const MediaWaveform::Dense *AppController::densePeaksFor(const QString &path)
{
    if (path.isEmpty())
        return nullptr;
    const auto cached = m_waveforms.dense.constFind(path);
    if (cached != m_waveforms.dense.constEnd())
        return &cached.value();
    if (m_waveforms.denseRunning.contains(path))
        return nullptr;
    // Marks the path before the job starts, so that repeated requests while it runs start no
    // second one.
    m_waveforms.denseRunning.insert(path);
    // Taken before decoding, so a change during the extraction shows up in the comparison
    // afterwards.
    const MediaFileVersion version = MediaFileVersion::of(path);
    QThreadPool::globalInstance()->start([this, link = m_jobLink, path, version] {
        const MediaWaveform::Dense peaks = extractWaveformPeaks(path, kDensePeaksPerSecond, kMaxDensePeaks);
        link->post([this, path, peaks, version] {
            m_waveforms.denseRunning.remove(path);
            // Made of a file that changed meanwhile: asked for again, of the file as it is.
            if (MediaFileVersion::of(path) == version) {
                // Also an empty result is kept, so a file without sound is not tried again.
                m_waveforms.dense.insert(path, peaks);
                m_waveforms.denseVersions.insert(path, version);
            }
            emit waveformReady(path);
        });
    });
    return nullptr;
}

QVariantList AppController::waveformPeaks(const QString &path)
{
    const MediaWaveform::Dense *dense = densePeaksFor(path);
    if (!dense)
        return {};
    const int n = int(dense->peaks.size());
    // Never more heights than peaks: 300 peaks give 300 heights, 5000 give 2000.
    return resampleWaveformPeaks(dense->peaks, 0, n, std::min(n, kMaxWholeFileHeights));
}

QVariantList AppController::waveformPeaksRange(const QString &path, double startSeconds, double durSeconds, int buckets)
{
    // Written as a negation so that a NaN duration is refused too.
    if (path.isEmpty() || !(durSeconds > 0.0) || buckets <= 0)
        return {};
    const QList<float> values =
        m_waveformBlocks.peaks(path, startSeconds, durSeconds, std::min(buckets, kMaxRangeBuckets));
    if (values.isEmpty())
        return {};
    const int n = int(values.size());
    // As many buckets as values, so this only converts each peak to its height.
    return resampleWaveformPeaks(values, 0, n, n);
}
