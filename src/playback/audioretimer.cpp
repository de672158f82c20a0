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

void setUp(soundtouch::SoundTouch &stretch, int sampleRate)
{
    stretch.setSampleRate(unsigned(sampleRate));
    stretch.setChannels(2);
    stretch.setRate(1.0);
    stretch.setPitch(1.0);
    // The thorough search: clips are few, and quality matters more than the last per cent.
    stretch.setSetting(SETTING_USE_QUICKSEEK, 0);
    // Only the tempo changes; the rate stays 1, so there is nothing to filter for.
    stretch.setSetting(SETTING_USE_AA_FILTER, 0);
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
        setUp(*m_stretch, sampleRate);
        m_probe = std::make_unique<soundtouch::SoundTouch>();
        setUp(*m_probe, sampleRate);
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

double AudioRetimer::leadFrames(double speed)
{
    if (!m_running)
        return 0.0;
    const double s = usableSpeed(speed);
    if (s == 1.0)
        return 0.0;
    m_probe->setTempo(s);
    // A stretch plays `played` frames of input and then moves on by `step` = speed x played.
    const double step = m_probe->getSetting(SETTING_NOMINAL_INPUT_SEQUENCE);
    const double played = m_probe->getSetting(SETTING_NOMINAL_OUTPUT_SEQUENCE);
    // Over a stretch the sound runs (1 - speed) x its offset into it ahead of its place. Above 1
    // every moment is played once, at an offset evenly spread over the stretch; below 1 a moment
    // is first played at an offset between played - step and played. Each stretch fades in over
    // the overlap before it, where its sound is first heard: half an overlap earlier on average.
    const double overlap = m_probe->getSetting(SETTING_OVERLAP_MS) * m_sampleRate / 1000.0;
    const double offset = (s < 1.0 ? played - step / 2.0 : played / 2.0) + overlap / 2.0;
    return (1.0 - s) * offset;
}

} // namespace tovel

