/*
 * Finds beats and onsets in a range of the timeline's sound and turns them into snap marks. A
 * request copies the project, mixes and analyses it on a pool thread, then posts the result back
 * through the job link. The generation counter rejects results of superseded jobs, and the audio
 * fingerprint rejects results for sound that has since changed. The stored analysis, its marks and
 * its fingerprint are set together and cleared together.
 */
#include "controller/appcontroller.h"

#include "controller/audiofingerprint.h"
#include "controller/interfacetime.h"
#include "controller/jobbounds.h"
#include "controller/joblink.h"
#include "playback/timelineaudiomixer.h"

#include <QThread>
#include <QThreadPool>

#include <algorithm>
#include <cmath>
#include <iterator>
#include <new>
#include <set>
#include <vector>

namespace {

// An hour at this rate is 79,380,000 frames, about 635 MB as stereo floats, hence the handling of
// failed allocations.
constexpr int kAnalysisRate = 22050;
constexpr tovel::TimeUs kSnapMergeUs = 150000;

bool fuzzySame(double a, double b)
{
    return std::abs(a - b) * 1000000000000.0 <= std::min(std::abs(a), std::abs(b));
}

// analyzeBeats reads "rangeStart" and "rangeDuration" back to recognise a repeated request, so
// these keys must stay in step with it.
QVariantMap beatAnalysisMap(const OnsetAnalysis &result, double rangeStart, double rangeDuration)
{
    QVariantList beats;
    beats.reserve(result.beats.size());
    for (double t : result.beats)
        beats.append(t);
    QVariantList onsets;
    onsets.reserve(result.onsets.size());
    for (const OnsetEvent &o : result.onsets)
        onsets.append(QVariantMap{{QStringLiteral("seconds"), o.seconds}, {QStringLiteral("strength"), o.strength}});
    return QVariantMap{{QStringLiteral("rangeStart"), rangeStart},
                       {QStringLiteral("rangeDuration"), rangeDuration},
                       {QStringLiteral("bpm"), result.bpm},
                       {QStringLiteral("confidence"), result.confidence},
                       {QStringLiteral("beatsPerBar"), result.beatsPerBar},
                       {QStringLiteral("firstDownbeat"), result.firstDownbeat},
                       {QStringLiteral("beats"), beats},
                       {QStringLiteral("onsets"), onsets}};
}

// The mix of the range at the analysis rate, through the detector. Throws std::bad_alloc when the
// buffers cannot be had.
OnsetAnalysis analyseMix(const std::shared_ptr<const tovel::Project> &project, tovel::TimeUs startUs,
                         tovel::TimeUs durUs, double startSeconds)
{
    // Truncates, so a range shorter than one frame yields an empty result: 45 us gives 0 frames,
    // 46 us gives 1.
    const int frames = int(double(durUs) / 1000000.0 * kAnalysisRate);
    if (frames <= 0)
        return {};
    std::vector<float> stereo(2 * std::size_t(frames), 0.0f);
    TimelineAudioMixer mixer;
    mixer.setProject(project);
    mixer.setMixThreads(QThread::idealThreadCount());
    mixer.mixTimeline(startUs, frames, kAnalysisRate, stereo.data());
    // The mono mix goes into the front of the same buffer: frame i is read before slot i is written.
    for (std::size_t i = 0; i < std::size_t(frames); ++i)
        stereo[i] = (stereo[2 * i] + stereo[2 * i + 1]) * 0.5f;
    return OnsetDetector::analyze(stereo.data(), frames, kAnalysisRate, startSeconds);
}

} // namespace

QByteArray AppController::audioFingerprint() const
{
    return ::audioFingerprint(m_project);
}

void AppController::analyzeBeats(double startSeconds, double durSeconds)
{
    // Written as a negation so that NaN is turned away too. A request made during a run is
    // dropped, not queued.
    if (!(durSeconds > 0.0) || m_beat.running)
        return;
    // The same range is already analysed. This holds only because beatAnalysisUpkeep drops the
    // analysis once the audio differs.
    if (!m_beat.analysis.isEmpty()
        && fuzzySame(m_beat.analysis.value(QStringLiteral("rangeStart")).toDouble() + 1.0, startSeconds + 1.0)
        && fuzzySame(m_beat.analysis.value(QStringLiteral("rangeDuration")).toDouble() + 1.0, durSeconds + 1.0))
        return;
    if (secondsToUs(durSeconds) > kMaxBeatAnalysisUs) {
        setLastMessage(QStringLiteral("Beat analysis covers at most an hour at a time"), true);
        return;
    }
    startBeatAnalysis(startSeconds, durSeconds);
}

void AppController::startBeatAnalysis(double startSeconds, double durSeconds)
{
    // Any job still in flight now carries an older number, and onBeatAnalysisDone ignores it.
    const qint64 generation = ++m_beat.generation;
    m_beat.running = true;
    emit beatAnalysisChanged();

    // The worker reads this copy, so edits to m_project can't race with the mix. The fingerprint
    // is taken from the same state and later tells whether the copy is still current.
    const auto project = std::make_shared<const tovel::Project>(m_project);
    const QByteArray fingerprint = audioFingerprint();
    const tovel::TimeUs startUs = secondsToUs(startSeconds);
    const tovel::TimeUs durUs = secondsToUs(durSeconds);
    QThreadPool::globalInstance()->start([this, link = m_jobLink, project, startUs, durUs, startSeconds,
                                                      durSeconds, generation, fingerprint] {
        OnsetAnalysis result;
        bool outOfMemory = false;
        // The exception must not escape into the pool's thread; it travels back as a flag instead.
        try {
            result = analyseMix(project, startUs, durUs, startSeconds);
        } catch (const std::bad_alloc &) {
            outOfMemory = true;
        }
        // The worker uses "this" only inside the posted call; the analysis itself touches no
        // controller state.
        link->post([this, result, startSeconds, durSeconds, generation, fingerprint, outOfMemory] {
            onBeatAnalysisDone(result, startSeconds, durSeconds, generation, fingerprint, outOfMemory);
        });
    });
}

void AppController::onBeatAnalysisDone(const OnsetAnalysis &result, double startSeconds, double durSeconds,
                                       qint64 generation, const QByteArray &fingerprint, bool outOfMemory)
{
    // Leaves "running" alone, as it now belongs to whoever raised the generation: a newer job that
    // set it, or a clear that reset it.
    if (generation != m_beat.generation)
        return;
    // An earlier analysis of another range stays in place; only the running state ends, so a new
    // request can be made.
    if (outOfMemory) {
        m_beat.running = false;
        emit beatAnalysisChanged();
        setLastMessage(QStringLiteral("Not enough memory to analyse the beats of this range"), true);
        return;
    }
    // Restarts through startBeatAnalysis because analyzeBeats would return at once while "running"
    // is still set.
    if (fingerprint != audioFingerprint()) {
        // The audio moved while the mix was analysed (no stored analysis, so no edit dropped it):
        // the result describes sound that is no longer there. Analyse the range again as it is now.
        startBeatAnalysis(startSeconds, durSeconds);
        return;
    }
    setBeatAnalysisResult(result, startSeconds, durSeconds, fingerprint);
}

void AppController::setBeatAnalysisResult(const OnsetAnalysis &result, double rangeStart, double rangeDuration,
                                          const QByteArray &fingerprint)
{
    m_beat.analysis = beatAnalysisMap(result, rangeStart, rangeDuration);
    m_beat.result = result;
    // Reads m_beat.result, so it must come after that assignment.
    rebuildSnapMarks();
    m_beat.fingerprint = fingerprint;
    m_beat.running = false;
    emit beatAnalysisChanged();
    // Comes last, when the new analysis is stored and "running" is already false.
    resumePendingEffectTemplate();
}

void AppController::beatAnalysisUpkeep()
{
    // With no stored analysis the digest isn't computed; a first run still under way is checked in
    // onBeatAnalysisDone instead.
    if (m_beat.analysis.isEmpty() || audioFingerprint() == m_beat.fingerprint)
        return;
    // Also disowns a job running for another range, since clearBeatState resets "running".
    ++m_beat.generation;
    clearBeatState();
}

void AppController::clearBeatAnalysis()
{
    ++m_beat.generation;
    clearBeatState();
}

void AppController::clearBeatState()
{
    // Nothing would change, so no signal is sent. Both callers raise the generation beforehand,
    // whichever way this goes.
    if (m_beat.analysis.isEmpty() && !m_beat.running && !m_beat.gridVisible && !m_beat.onsetsVisible)
        return;
    m_beat.analysis.clear();
    m_beat.result = OnsetAnalysis();
    m_beat.snapMarks.clear();
    m_beat.fingerprint.clear();
    m_beat.running = false;
    m_beat.gridVisible = false;
    m_beat.onsetsVisible = false;
    emit beatAnalysisChanged();
}

// Beats go in first and are all kept; an onset is dropped when it lies under 150000 us from a mark
// already taken, including earlier onsets. The list is therefore not sorted by time. No signal is
// sent here.
void AppController::rebuildSnapMarks()
{
    m_beat.snapMarks.clear();
    std::multiset<tovel::TimeUs> taken;
    if (m_beat.gridVisible) {
        for (double beat : std::as_const(m_beat.result.beats)) {
            const tovel::TimeUs t = secondsToUs(beat);
            m_beat.snapMarks.append(t);
            taken.insert(t);
        }
    }
    if (m_beat.onsetsVisible) {
        for (const OnsetEvent &onset : std::as_const(m_beat.result.onsets)) {
            const tovel::TimeUs t = secondsToUs(onset.seconds);
            // Only the nearest taken times on either side can be closer than the window.
            const auto after = taken.lower_bound(t);
            // With beats at 1000000 and 1500000, an onset at 1100000 is dropped for the beat
            // 100000 before it, while one at 1250000 is 250000 from both and stays. A distance of
            // exactly 150000 is kept.
            bool near = after != taken.end() && *after - t < kSnapMergeUs;
            if (!near && after != taken.begin())
                near = t - *std::prev(after) < kSnapMergeUs;
            if (near)
                continue;
            m_beat.snapMarks.append(t);
            taken.insert(t);
        }
    }
}
