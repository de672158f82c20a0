#include "playback/clockedaudiooutput.h"

#include <algorithm>
#include <cstring>

ClockedAudioOutput::ClockedAudioOutput(PlaybackClock &clock, AudioReadAhead::Source source,
                                       const QString &sourceThreadName, const QString &outputThreadName)
    : m_clock(clock)
    , m_readAhead(std::move(source), sourceThreadName)
    , m_output(outputThreadName, [this](float *out, int frames) { return fill(out, frames); })
{
}

ClockedAudioOutput::~ClockedAudioOutput()
{
    stop();
}

void ClockedAudioOutput::start(tovel::TimeUs startUs, int sampleRate)
{
    m_readAhead.start(startUs, sampleRate);
    m_clock.start();
    m_running.store(true);
    m_output.start(sampleRate);
}

void ClockedAudioOutput::seek(tovel::TimeUs startUs)
{
    {
        // Once this is set no block is being filled from the source (a fill that cannot take the
        // lock writes silence), so the source may start again without a read in between.
        const std::lock_guard<std::mutex> lock(m_fillMutex);
        m_seeking = true;
    }
    m_readAhead.start(startUs, m_clock.sampleRate());
    m_clock.seek(startUs);
    const std::lock_guard<std::mutex> lock(m_fillMutex);
    m_seeking = false;
}

void ClockedAudioOutput::stop()
{
    m_running.store(false);
    m_output.stop();
    m_readAhead.stop();
}

std::uint64_t ClockedAudioOutput::underruns() const
{
    return m_readAhead.underruns();
}

int ClockedAudioOutput::sampleRate() const
{
    return m_output.sampleRate();
}

void ClockedAudioOutput::setTap(Tap tap)
{
    const std::lock_guard<std::mutex> lock(m_tapMutex);
    m_hasTap.store(bool(tap));
    m_tap = std::move(tap);
}

int ClockedAudioOutput::fill(float *out, int frames)
{
    if (!m_running.load()) {
        std::memset(out, 0, sizeof(float) * 2 * std::size_t(frames));
        return frames;
    }
    std::unique_lock<std::mutex> lock(m_fillMutex, std::try_to_lock);
    if (!lock.owns_lock() || m_seeking) {
        // While a seek makes the sound of the new place ready the output gets silence that
        // belongs to no place: the new place starts after it, from its first frame.
        std::memset(out, 0, sizeof(float) * 2 * std::size_t(frames));
        m_clock.addSilence(frames);
    } else {
        m_readAhead.read(m_clock.framePosition(), frames, out);
        m_clock.addFrames(frames);
    }
    lock.unlock();
    m_clock.updateFromDevice(m_output.processedUSecs());
    if (m_hasTap.load()) {
        const std::lock_guard<std::mutex> lock(m_tapMutex);
        if (m_tap)
            m_tap(out, frames, m_output.sampleRate());
    }
    return frames;
}
