#pragma once

#include "playback/audiofx/audioeffectspec.h"

#include <QList>
#include <QtGlobal>

#include <memory>

namespace tovel {

// Runs the audio effects of one clip: one chain per effect, in series, over interleaved stereo. The
// chains are rebuilt only when the processor list or the rate changes; every configure pushes the
// parameter values. Not thread-safe: one thread at a time.
class AudioEffectRack {
public:
    AudioEffectRack();
    ~AudioEffectRack();
    AudioEffectRack(AudioEffectRack &&) noexcept;
    AudioEffectRack &operator=(AudioEffectRack &&) noexcept;
    AudioEffectRack(const AudioEffectRack &) = delete;
    AudioEffectRack &operator=(const AudioEffectRack &) = delete;

    // True when at least one chain exists afterwards.
    bool configure(const QList<AudioEffectSpec> &specs, int sampleRate);
    // How many frames to feed ahead of a jump: the chains' latency or the longest preroll.
    int tailSamples() const;
    // Runs frames through the chains and discards the result: only the chains' state changes.
    void preroll(const float *interleaved, int frames);
    // Runs stereo frames (left, right, left, ...) through the chains in place.
    void process(float *interleaved, int frames);
    // Clears the chains' signal state and the position; the chains and their signature stay.
    void reset();

    // Where the owner expects the next contiguous block to start; -1 for none. Never interpreted here.
    qint64 position() const;
    void setPosition(qint64 position);

    // For diagnostics and tests: the present chain count and configuration key.
    int chainCount() const;
    QString signature() const;

    struct Impl;

private:
    std::unique_ptr<Impl> d;
};

} // namespace tovel
