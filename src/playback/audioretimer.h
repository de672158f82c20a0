#pragma once

#include <memory>

namespace soundtouch {
class SoundTouch;
}

namespace tovel {

// Changes the tempo of a continuous stereo stream without changing its pitch (SoundTouch's
// time stretch): one stretcher kept for the whole run, fed contiguous input, its output taken as it
// is needed. It holds output back until it has enough input, so it must see the stream whole; a new
// stream (a jump) starts it again. The input it consumes is always exactly the speed times the
// output, also while the speed changes, so a retimed clip never drifts from its picture. One thread
// at a time.
class AudioRetimer {
public:
    AudioRetimer();
    ~AudioRetimer();
    AudioRetimer(const AudioRetimer &) = delete;
    AudioRetimer &operator=(const AudioRetimer &) = delete;

    // Starts afresh at this speed (0 or less counts as 1) and rate; whatever was buffered is dropped.
    // False for a rate below 1.
    bool start(int sampleRate, double speed);
    void stop();
    bool isRunning() const;

    // Retunes the running stretcher to this speed (limited to 0.01 .. 100).
    void setSpeed(double speed);
    double speed() const;

    // Feeds interleaved stereo frames (left, right, ...).
    bool push(const float *interleaved, int frames);
    // Takes up to frames retimed frames; returns how many were written.
    int pull(float *interleaved, int frames);
    // Retimed frames ready to be pulled: they were made at the speeds set before, and what is made
    // at a new speed comes out after them.
    int ready() const;

    // How far ahead of the input fed for it the retimed sound runs at this speed, in input frames
    // (negative: behind). The stretcher plays stretches of input at their own pace, each one
    // starting where its nominal place is, so within a stretch the sound runs ahead of its place at
    // speeds below 1 (and a moment is first heard in the earlier of the stretches that repeat it)
    // and falls behind above 1. This is the middle of that, from the stretch lengths the stretcher
    // reports for the speed: a caller that feeds the input this much behind its moments hears them
    // on time, within half a stretch's drift. 0 while not started.
    double leadFrames(double speed);

private:
    std::unique_ptr<soundtouch::SoundTouch> m_stretch;
    // Set to the speeds asked about, so that the running stretcher is left alone.
    std::unique_ptr<soundtouch::SoundTouch> m_probe;
    int m_sampleRate = 0;
    double m_speed = 1.0;
    bool m_running = false;
};

} // namespace tovel
