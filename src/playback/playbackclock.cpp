#include "playback/playbackclock.h"

#include <QMutexLocker>

#include <algorithm>
#include <chrono>

using tovel::TimeUs;

namespace {

// Without any report from the output, the position stands still this long after a start (the
// output is still opening), then runs on the steady clock that much behind.
constexpr std::int64_t kStartGraceNs = 500000000;
// A report this far behind the picture means an output that took no sound for a while (a sound
// server that holds a new stream back for seconds, a stall): the sound is brought to the picture.
// Less than that is waited for.
constexpr tovel::TimeUs kCatchUpUs = 120000;

} // namespace

PlaybackClock::PlaybackClock(TimeSource now)
    : m_now(std::move(now))
{
}

std::int64_t PlaybackClock::nowNs()
{
    return std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

std::int64_t PlaybackClock::now() const
{
    return m_now ? m_now() : nowNs();
}

void PlaybackClock::reset(TimeUs positionUs, int sampleRate)
{
    const TimeUs position = std::max<TimeUs>(0, positionUs);
    m_running.store(false);
    m_startUs.store(position);
    m_heldUs.store(position);
    m_sampleRate.store(std::max(1, sampleRate));
    m_framesWritten.store(0);
    m_outputFrames.store(0);
    m_basePending.store(false);
    QMutexLocker lock(&m_mutex);
    m_lastReportedUs = position;
    m_deviceProcessedUs = 0;
    m_deviceStampNs = 0;
    m_baseUs = 0;
    clearRunStart();
}

void PlaybackClock::start()
{
    const TimeUs held = m_heldUs.load();
    m_startUs.store(held);
    m_framesWritten.store(0);
    m_outputFrames.store(0);
    m_basePending.store(false);
    {
        QMutexLocker lock(&m_mutex);
        m_deviceProcessedUs = 0;
        m_deviceStampNs = 0;
        m_baseUs = 0;
        clearRunStart();
        m_startStampNs = now();
        m_lastReportedUs = held;
    }
    m_running.store(true);
}

void PlaybackClock::seek(TimeUs positionUs)
{
    if (!m_running.load()) {
        reset(positionUs, m_sampleRate.load());
        return;
    }
    const TimeUs position = std::max<TimeUs>(0, positionUs);
    QMutexLocker lock(&m_mutex);
    m_startUs.store(position);
    m_heldUs.store(position);
    m_framesWritten.store(0);
    // The next block handed to the output is the run's first: its count is taken there, and until
    // then reports belong to the sound before the seek.
    m_basePending.store(true);
    m_deviceStampNs = 0;
    clearRunStart();
    m_startStampNs = now();
    m_lastReportedUs = position;
}

void PlaybackClock::stop()
{
    if (!m_running.load())
        return;
    m_heldUs.store(position());
    m_running.store(false);
}

void PlaybackClock::stopAndClear()
{
    if (m_running.load())
        m_heldUs.store(position());
    m_framesWritten.store(0);
    m_running.store(false);
}

void PlaybackClock::clearRunStart()
{
    m_firstBlockNs = 0;
    m_firstBlockLengthNs = 0;
    m_startSettled = false;
    m_paceStampNs = 0;
}

TimeUs PlaybackClock::candidate(std::int64_t nowNs) const
{
    const TimeUs startUs = m_startUs.load();
    TimeUs result = reported(startUs, nowNs);
    // While the output starts, its first frame is heard a block after it was handed over.
    if (m_firstBlockNs != 0 && !m_startSettled)
        result = std::min<TimeUs>(
            result, startUs + std::max<std::int64_t>(0, nowNs - m_firstBlockNs - m_firstBlockLengthNs) / 1000);
    return result;
}

TimeUs PlaybackClock::reported(TimeUs startUs, std::int64_t nowNs) const
{
    // Before the output has played the run's first frame this lies before the start, where the
    // floor of position() holds it.
    if (m_deviceStampNs != 0) {
        TimeUs playedUs = m_deviceProcessedUs - m_baseUs;
        // No more can have been played than time has passed since the run's first frame was
        // handed over: the first reports of an output that is starting claim more.
        if (m_firstBlockNs != 0)
            playedUs = std::min<TimeUs>(playedUs, std::max<std::int64_t>(0, m_deviceStampNs - m_firstBlockNs) / 1000);
        return startUs + playedUs + std::max<std::int64_t>(0, (nowNs - m_deviceStampNs) / 1000);
    }
    const std::int64_t elapsed = nowNs - m_startStampNs;
    return elapsed > kStartGraceNs ? startUs + (elapsed - kStartGraceNs) / 1000 : startUs;
}

TimeUs PlaybackClock::position()
{
    if (!m_running.load())
        return m_heldUs.load();
    QMutexLocker lock(&m_mutex);
    m_lastReportedUs = std::max(m_lastReportedUs, candidate(now()));
    return m_lastReportedUs;
}

TimeUs PlaybackClock::audioTimeUs()
{
    if (!m_running.load())
        return m_heldUs.load();
    QMutexLocker lock(&m_mutex);
    return candidate(now());
}

TimeUs PlaybackClock::framePosition() const
{
    if (!m_running.load())
        return m_heldUs.load();
    const std::int64_t frames = std::int64_t(m_framesWritten.load());
    return m_startUs.load() + frames * 1000000 / m_sampleRate.load();
}

void PlaybackClock::addFrames(std::int64_t frames)
{
    if (frames <= 0)
        return;
    if (m_basePending.load() || m_framesWritten.load() == 0) {
        const std::int64_t stamp = now();
        QMutexLocker lock(&m_mutex);
        if (m_basePending.exchange(false))
            m_baseUs = TimeUs(m_outputFrames.load()) * 1000000 / m_sampleRate.load();
        if (m_firstBlockNs == 0) {
            m_firstBlockNs = stamp;
            m_firstBlockLengthNs = frames * 1000000000 / m_sampleRate.load();
        }
    }
    m_framesWritten.fetch_add(std::uint64_t(frames));
    m_outputFrames.fetch_add(std::uint64_t(frames));
}

void PlaybackClock::addSilence(std::int64_t frames)
{
    if (frames > 0)
        m_outputFrames.fetch_add(std::uint64_t(frames));
}

void PlaybackClock::updateFromDevice(std::int64_t processedUs)
{
    const std::int64_t stamp = now();
    QMutexLocker lock(&m_mutex);
    // A report between a seek and the run's first block is about the sound before the seek.
    if (m_basePending.load())
        return;
    const bool running = m_running.load();
    // Where the picture is, before this report.
    const TimeUs pictureUs = running ? std::max(m_lastReportedUs, candidate(stamp)) : 0;
    m_deviceProcessedUs = std::max<std::int64_t>(0, processedUs);
    m_deviceStampNs = stamp;
    const TimeUs startUs = m_startUs.load();
    if (running && pictureUs - std::max(startUs, reported(startUs, stamp)) > kCatchUpUs) {
        catchUp(pictureUs);
        return;
    }
    // The start is over once the reports keep the output's own pace: over at least half a block,
    // three quarters of the time passed or more counted as played. The first reports of a
    // starting output claim a block at once and then stand still.
    if (!m_startSettled && m_firstBlockNs != 0) {
        if (m_paceStampNs == 0) {
            m_paceStampNs = stamp;
            m_paceProcessedUs = m_deviceProcessedUs;
        } else if (stamp - m_paceStampNs >= m_firstBlockLengthNs / 2) {
            m_startSettled = (m_deviceProcessedUs - m_paceProcessedUs) * 4000 >= (stamp - m_paceStampNs) * 3;
            m_paceStampNs = stamp;
            m_paceProcessedUs = m_deviceProcessedUs;
        }
    }
}

void PlaybackClock::catchUp(TimeUs pictureUs)
{
    // The picture goes on from where it is, as the output's count goes on from this report; the
    // next block is the sound of the place the picture will be at when the output has played
    // what it holds now.
    const int rate = m_sampleRate.load();
    const TimeUs handedUs = TimeUs(m_outputFrames.load()) * 1000000 / rate;
    const TimeUs holdsUs = std::max<TimeUs>(0, handedUs - m_deviceProcessedUs);
    m_startUs.store(pictureUs);
    m_baseUs = m_deviceProcessedUs;
    m_framesWritten.store(std::uint64_t(holdsUs * rate / 1000000));
    m_lastReportedUs = pictureUs;
    m_startSettled = true;
}

bool PlaybackClock::isRunning() const
{
    return m_running.load();
}

int PlaybackClock::sampleRate() const
{
    return m_sampleRate.load();
}
