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
    m_runBegun.store(false);
    m_running.store(true);
    m_output.start(sampleRate);
}

void ClockedAudioOutput::seek(tovel::TimeUs startUs)
{
    if (!m_running.load())
        return;
    // A stream that plays on would still sound what it and the server hold of the old place, which
    // it cannot drop. A stopped output fills no more blocks, so the source starts again with no
    // read in between, and the new run goes through the clock's start as a fresh play does.
    const int rate = m_clock.sampleRate();
    m_output.stop();
    m_readAhead.start(startUs, rate);
    m_clock.reset(startUs, rate);
    m_clock.start();
    m_runBegun.store(false);
    m_output.start(rate);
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
    const tovel::TimeUs at = m_clock.framePosition();
    if (m_readAhead.read(at, frames, out) == 0 && !m_runBegun.load()) {
        // The source is slower to start than start() waits for. This silence belongs to no place:
        // the run begins with its first frame once that is ready, and the position holds at the
        // start until it is heard, where counting the silence as the run's would skip the first
        // sound. Sought again at every such block, so that the clock's wait for a first report
        // counts from the last of them.
        m_clock.seek(at);
        m_clock.addSilence(frames);
    } else {
        m_runBegun.store(true);
        m_clock.addFrames(frames);
    }
    m_clock.updateFromDevice(m_output.processedUSecs());
    if (m_hasTap.load()) {
        const std::lock_guard<std::mutex> lock(m_tapMutex);
        if (m_tap)
            m_tap(out, frames, m_output.sampleRate());
    }
    return frames;
}
