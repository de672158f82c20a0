#include "playback/audiofx/soundtouchpitchprocessor.h"

#include <soundtouch/SoundTouch.h>

#include <QtGlobal>

#include <cfloat>
#include <exception>

namespace tovel {

SoundTouchPitchProcessor::SoundTouchPitchProcessor()
    : m_soundTouch(std::make_unique<soundtouch::SoundTouch>())
{
}

SoundTouchPitchProcessor::~SoundTouchPitchProcessor() = default;

void SoundTouchPitchProcessor::setPitch(float ratio)
{
    const float clamped = std::clamp(ratio, 0.25f, 4.0f);
    const float difference = std::abs(clamped - m_pitch);
    if (difference <= std::max(FLT_MIN, FLT_EPSILON * std::max(std::abs(clamped), std::abs(m_pitch))))
        return;
    m_pitch = clamped;
    applyPitch();
}

void SoundTouchPitchProcessor::applyPitch()
{
    if (m_sampleRate <= 0.0 || m_passThrough)
        return;
    m_soundTouch->setPitch(static_cast<double>(m_pitch));
    const int initial = m_soundTouch->getSetting(SETTING_INITIAL_LATENCY);
    const int nominal = m_soundTouch->getSetting(SETTING_NOMINAL_OUTPUT_SEQUENCE);
    m_primeFrames = std::max(nominal, 64);
    m_latency = std::max(initial, 0) + m_primeFrames;
    // The queue holds up to the consumed front that is compacted away (kCompactFloats), the frames
    // held back, one produced sequence and the drain's scratch room: reserved here, so that steady
    // processing never reallocates.
    const std::size_t needed = kCompactFloats
        + static_cast<std::size_t>(std::max(nominal, 0) + 2048 + m_latency + 2 * kBlockFrames) * 2;
    m_output.reserve(needed);
}

void SoundTouchPitchProcessor::prepare(const juce::dsp::ProcessSpec &spec)
{
    m_sampleRate = spec.sampleRate;
    m_passThrough = false;
    // SoundTouch refuses some rates a project may have (above 192 kHz) by throwing; the audio then
    // passes unchanged rather than taking the program down.
    try {
        m_soundTouch->setSampleRate(static_cast<unsigned>(m_sampleRate));
    } catch (const std::exception &e) {
        qWarning("Pitch shifting is not available at %.0f Hz (%s): the audio passes unchanged", m_sampleRate,
                 e.what());
        m_passThrough = true;
        m_input.clear();
        m_soundTouch->clear();
        clearQueue();
        m_latency = 0;
        m_primeFrames = 0;
        m_priming = false;
        return;
    }
    m_soundTouch->setChannels(2);
    m_soundTouch->setTempo(1.0);
    m_soundTouch->setRate(1.0);
    m_soundTouch->setSetting(SETTING_USE_QUICKSEEK, 0);
    m_soundTouch->setSetting(SETTING_USE_AA_FILTER, 1);
    m_input.assign(2 * kBlockFrames, 0.0f);

    // SoundTouch grows its internal buffers on demand, by amounts that depend on the ratio. Run
    // silence through at both ends of the range, in pieces four times the largest block, so that
    // they grow here and not on the audio path whatever ratio and block lengths come later;
    // clear() keeps their capacity.
    const std::vector<float> silence(8 * kBlockFrames, 0.0f);
    for (const double ratio : {0.25, 4.0}) {
        m_soundTouch->setPitch(ratio);
        for (int i = 0; i < 4; ++i) {
            m_soundTouch->putSamples(silence.data(), 4 * kBlockFrames);
            drain();
            clearQueue();
        }
    }
    applyPitch();
    m_soundTouch->clear();
    clearQueue();
    m_priming = true;
}

void SoundTouchPitchProcessor::reset()
{
    m_soundTouch->clear();
    clearQueue();
    m_priming = !m_passThrough;
}

void SoundTouchPitchProcessor::clearQueue()
{
    m_output.clear();
    m_readPos = 0;
}

void SoundTouchPitchProcessor::drain()
{
    for (;;) {
        const std::size_t oldSize = m_output.size();
        m_output.resize(oldSize + 2 * kBlockFrames, 0.0f);
        const unsigned received = m_soundTouch->receiveSamples(m_output.data() + oldSize, kBlockFrames);
        m_output.resize(oldSize + 2 * static_cast<std::size_t>(received));
        if (received == 0)
            break;
    }
}

void SoundTouchPitchProcessor::process(juce::dsp::AudioBlock<float> &block)
{
    // Only the first two channels are used; a one-channel block is fed to both sides. Unprepared, or
    // at a rate SoundTouch refused, the block stays as it is.
    const std::size_t channels = channelCount(block);
    if (channels < 1 || block.getNumSamples() < 1 || m_input.empty())
        return;
    // Blocks are at most the prepared 1024 frames; anything longer goes in slices.
    for (std::size_t start = 0; start < block.getNumSamples(); start += kBlockFrames) {
        const std::size_t n = std::min<std::size_t>(kBlockFrames, block.getNumSamples() - start);
        const float *left = block.getChannelPointer(0) + start;
        const float *right = (channels > 1 ? block.getChannelPointer(1) : block.getChannelPointer(0)) + start;
        for (std::size_t i = 0; i < n; ++i) {
            m_input[2 * i] = left[i];
            m_input[2 * i + 1] = right[i];
        }
        m_soundTouch->putSamples(m_input.data(), static_cast<unsigned>(n));
        drain();

        const std::size_t available = (m_output.size() - m_readPos) / 2;
        if (m_priming) {
            if (available < static_cast<std::size_t>(m_primeFrames) + n) {
                for (std::size_t c = 0; c < channels; ++c)
                    std::fill_n(block.getChannelPointer(c) + start, n, 0.0f);
                continue;
            }
            m_priming = false;
        }

        const std::size_t m = std::min(n, available);
        const float *queued = m_output.data() + m_readPos;
        float *outLeft = block.getChannelPointer(0) + start;
        float *outRight = channels > 1 ? block.getChannelPointer(1) + start : nullptr;
        for (std::size_t i = 0; i < m; ++i) {
            outLeft[i] = queued[2 * i];
            if (outRight)
                outRight[i] = queued[2 * i + 1];
        }
        for (std::size_t c = 0; c < channels; ++c)
            std::fill(block.getChannelPointer(c) + start + m, block.getChannelPointer(c) + start + n, 0.0f);

        m_readPos += 2 * m;
        if (m_readPos != 0) {
            if (m_readPos >= m_output.size()) {
                clearQueue();
            } else if (m_readPos >= kCompactFloats) {
                m_output.erase(m_output.begin(), m_output.begin() + static_cast<std::ptrdiff_t>(m_readPos));
                m_readPos = 0;
            }
        }
    }
}

} // namespace tovel
