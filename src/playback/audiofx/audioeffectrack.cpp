#include "playback/audiofx/audioeffectrack.h"

#include "playback/audiofx/audioeffectregistry.h"
#include "playback/audiofx/chainprocessor.h"

#include <juce_audio_basics/juce_audio_basics.h>

#include <algorithm>
#include <limits>
#include <vector>

namespace tovel {

namespace {

constexpr int kMaxBlock = 1024;
constexpr int kChannels = 2;

} // namespace

struct AudioEffectRack::Impl {
    QString signature;
    int sampleRate = 0;
    int tailSamples = 0;
    qint64 position = -1;
    std::vector<std::unique_ptr<ChainProcessor>> chains;
    juce::AudioBuffer<float> scratch;
    // The list whose values were pushed last. Setters given the value they hold change nothing, so
    // the same list (shared, hence unchanged) again needs no push: the mixer hands a clip's list
    // again block after block.
    QList<AudioEffectSpec> pushed;

    void destroyChains()
    {
        for (auto &chain : chains)
            chain->reset();
        chains.clear();
        signature.clear();
        pushed.clear();
        tailSamples = 0;
        position = -1;
    }

    void processBlock(const float *in, float *out, int frames)
    {
        // The filters' states, the followers' envelopes and the feedback paths decay towards zero in
        // silence; as denormals they would cost many times the work of a normal sample.
        const juce::ScopedNoDenormals noDenormals;
        float *left = scratch.getWritePointer(0);
        float *right = scratch.getWritePointer(1);
        float *channels[kChannels] = {left, right};
        for (int start = 0; start < frames; start += kMaxBlock) {
            const int n = std::min(frames - start, kMaxBlock);
            const float *src = in + 2 * static_cast<std::ptrdiff_t>(start);
            for (int i = 0; i < n; ++i) {
                left[i] = src[2 * i];
                right[i] = src[2 * i + 1];
            }
            juce::dsp::AudioBlock<float> block(channels, kChannels, 0, static_cast<std::size_t>(n));
            for (auto &chain : chains)
                chain->process(block);
            if (out) {
                float *dst = out + 2 * static_cast<std::ptrdiff_t>(start);
                for (int i = 0; i < n; ++i) {
                    dst[2 * i] = left[i];
                    dst[2 * i + 1] = right[i];
                }
            }
        }
    }
};

AudioEffectRack::AudioEffectRack()
    : d(std::make_unique<Impl>())
{
}

AudioEffectRack::~AudioEffectRack() = default;
AudioEffectRack::AudioEffectRack(AudioEffectRack &&) noexcept = default;
AudioEffectRack &AudioEffectRack::operator=(AudioEffectRack &&) noexcept = default;

bool AudioEffectRack::configure(const QList<AudioEffectSpec> &specs, int sampleRate)
{
    if (specs.isEmpty() || sampleRate < 1) {
        d->destroyChains();
        return false;
    }
    if (!d->signature.isEmpty() && sampleRate == d->sampleRate && specs.isSharedWith(d->pushed))
        return !d->chains.empty();

    QString candidate = QString::number(sampleRate);
    for (const AudioEffectSpec &spec : specs)
        candidate += QLatin1Char('|') + spec.processorId;

    const bool rebuild = candidate != d->signature;
    if (rebuild) {
        d->chains.clear();
        d->signature = candidate;
        d->sampleRate = sampleRate;
        const juce::dsp::ProcessSpec processSpec{static_cast<double>(sampleRate), kMaxBlock, kChannels};
        if (d->scratch.getNumChannels() != kChannels || d->scratch.getNumSamples() != kMaxBlock)
            d->scratch.setSize(kChannels, kMaxBlock);

        qint64 latency = 0;
        qint64 longestPreroll = 0;
        for (const AudioEffectSpec &spec : specs) {
            auto chain = createEffectChain(spec.processorId);
            if (!chain)
                continue;
            chain->prepare(processSpec);
            latency += chain->getLatencySamples();
            // Bounded to 0 .. 10 s (kMaxPrerollMs), as the package reader bounds it: the preroll is
            // read and run through the chains at every seek, so a longer one would stall playback
            // there, and a negative one means none.
            const qint64 prerollMs = std::clamp(spec.prerollMs, 0, kMaxPrerollMs);
            const qint64 preroll = prerollMs * sampleRate / 1000;
            longestPreroll = std::max(longestPreroll, preroll);
            d->chains.push_back(std::move(chain));
        }
        // Counted in 64 bits and kept within int, so that no rate and preroll wrap around.
        d->tailSamples = static_cast<int>(
            std::clamp<qint64>(std::max(latency, longestPreroll), 0, std::numeric_limits<int>::max()));
    }

    d->pushed = specs;
    if (d->chains.empty())
        return false;

    std::size_t index = 0;
    for (const AudioEffectSpec &spec : specs) {
        if (!hasEffectProcessor(spec.processorId))
            continue;
        if (index >= d->chains.size())
            break;
        ChainProcessor &chain = *d->chains[index++];
        for (auto it = spec.parameters.constBegin(); it != spec.parameters.constEnd(); ++it)
            chain.setParameter(it.key(), it.value());
    }

    if (rebuild) {
        for (auto &chain : d->chains)
            chain->reset();
    }
    return true;
}

int AudioEffectRack::tailSamples() const
{
    return d->chains.empty() ? 0 : d->tailSamples;
}

void AudioEffectRack::preroll(const float *interleaved, int frames)
{
    if (!interleaved || frames < 1 || d->chains.empty())
        return;
    d->processBlock(interleaved, nullptr, frames);
}

void AudioEffectRack::process(float *interleaved, int frames)
{
    if (!interleaved || frames < 1 || d->chains.empty())
        return;
    d->processBlock(interleaved, interleaved, frames);
}

void AudioEffectRack::reset()
{
    for (auto &chain : d->chains)
        chain->reset();
    d->position = -1;
}

qint64 AudioEffectRack::position() const
{
    return d->position;
}

void AudioEffectRack::setPosition(qint64 position)
{
    d->position = position;
}

int AudioEffectRack::chainCount() const
{
    return static_cast<int>(d->chains.size());
}

QString AudioEffectRack::signature() const
{
    return d->signature;
}

} // namespace tovel
