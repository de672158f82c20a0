#pragma once

#include "playback/audiofx/audioeffectprocessor.h"

#include <memory>
#include <vector>

namespace soundtouch {
class SoundTouch;
}

namespace tovel {

// Shifts the pitch without changing the duration ("pitch", "darklord"). The output is held back by
// a priming delay so that, once streaming, every block gets a full set of processed samples; the
// delay is reported as latency so that the rack can feed that much audio ahead of a jump. At rates
// SoundTouch refuses (above 192 kHz) the processor passes its input through unchanged.
class SoundTouchPitchProcessor final : public AudioEffectProcessor {
public:
    SoundTouchPitchProcessor();
    ~SoundTouchPitchProcessor() override;

    void setPitch(float ratio); // 0.25..4

    float pitch() const { return m_pitch; }
    int primeFrames() const { return m_primeFrames; }
    bool isPriming() const { return m_priming; }
    // Prepared at a rate SoundTouch cannot take: blocks pass unchanged, with no latency.
    bool passesThrough() const { return m_passThrough; }

    void prepare(const juce::dsp::ProcessSpec &spec) override;
    void process(juce::dsp::AudioBlock<float> &block) override;
    void reset() override;
    int getLatencySamples() const override { return m_latency; }

private:
    static constexpr int kBlockFrames = 1024;
    static constexpr std::size_t kCompactFloats = 8192;

    void applyPitch();
    void drain();
    void clearQueue();

    std::unique_ptr<soundtouch::SoundTouch> m_soundTouch;
    std::vector<float> m_input;
    std::vector<float> m_output;
    std::size_t m_readPos = 0;
    double m_sampleRate = kDefaultSampleRate;
    float m_pitch = 1.0f;
    int m_latency = 0;
    int m_primeFrames = 0;
    bool m_priming = true;
    bool m_passThrough = false;
};

} // namespace tovel
