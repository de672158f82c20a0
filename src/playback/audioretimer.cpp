#include "playback/audioretimer.h"

#include <soundtouch/SoundTouch.h>

#include <algorithm>

namespace tovel {

namespace {

// Far beyond what sounds like anything, but a clip's speed is not limited otherwise, and its sound
// must keep to its picture.
constexpr double kMinSpeed = 0.01;
constexpr double kMaxSpeed = 100.0;

double usableSpeed(double speed)
{
    return speed > 0.0 ? std::clamp(speed, kMinSpeed, kMaxSpeed) : 1.0;
}

} // namespace

AudioRetimer::AudioRetimer() = default;
AudioRetimer::~AudioRetimer() = default;

bool AudioRetimer::start(int sampleRate, double speed)
{
    if (sampleRate < 1) {
        stop();
        return false;
    }
    if (!m_stretch || sampleRate != m_sampleRate) {
        m_stretch = std::make_unique<soundtouch::SoundTouch>();
        m_stretch->setSampleRate(unsigned(sampleRate));
        m_stretch->setChannels(2);
        m_stretch->setRate(1.0);
        m_stretch->setPitch(1.0);
        // The thorough search: clips are few, and quality matters more than the last per cent.
        m_stretch->setSetting(SETTING_USE_QUICKSEEK, 0);
        // Only the tempo changes; the rate stays 1, so there is nothing to filter for.
        m_stretch->setSetting(SETTING_USE_AA_FILTER, 0);
        m_sampleRate = sampleRate;
    } else {
        m_stretch->clear();
    }
    m_speed = usableSpeed(speed);
    m_stretch->setTempo(m_speed);
    m_running = true;
    return true;
}

void AudioRetimer::stop()
{
    if (m_stretch)
        m_stretch->clear();
    m_running = false;
}

bool AudioRetimer::isRunning() const
{
    return m_running;
}

void AudioRetimer::setSpeed(double speed)
{
    const double s = usableSpeed(speed);
    if (!m_running || s == m_speed)
        return;
    m_speed = s;
    m_stretch->setTempo(s);
}

double AudioRetimer::speed() const
{
    return m_speed;
}

bool AudioRetimer::push(const float *interleaved, int frames)
{
    if (!m_running || !interleaved || frames < 1)
        return false;
    m_stretch->putSamples(interleaved, unsigned(frames));
    return true;
}

int AudioRetimer::pull(float *interleaved, int frames)
{
    if (!m_running || !interleaved || frames < 1)
        return 0;
    return int(m_stretch->receiveSamples(interleaved, unsigned(frames)));
}

int AudioRetimer::ready() const
{
    return m_running ? int(m_stretch->numSamples()) : 0;
}

} // namespace tovel

