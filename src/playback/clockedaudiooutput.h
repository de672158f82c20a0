#pragma once

#include "model/timeus.h"
#include "playback/audioreadahead.h"
#include "playback/playbackclock.h"
#include "playback/pullaudiooutput.h"

#include <QString>

#include <atomic>
#include <cstdint>
#include <functional>
#include <mutex>

// The sound side of a player: a source read ahead on a thread of its own, pulled by the audio
// output on another, each block taken at the player's clock's frame position and counted into it
// together with the output's own report of what it has played.
class ClockedAudioOutput {
public:
    ClockedAudioOutput(PlaybackClock &clock, AudioReadAhead::Source source, const QString &sourceThreadName,
                       const QString &outputThreadName);
    ~ClockedAudioOutput();

    // With the clock reset at startUs: primes the source there, starts the clock and then the
    // output (made again when its rate differs). A source slower to start than the priming waits
    // for is still heard from startUs on: the output gets silence until it is ready, and the clock
    // holds at startUs.
    void start(tovel::TimeUs startUs, int sampleRate);
    // A seek while playing: the output's stream ends, dropping what it and the sound server still
    // hold of the old place, and a fresh one starts at startUs as start() does, so that the new
    // place is heard at once and from its first frame. Only while started.
    void seek(tovel::TimeUs startUs);
    // The output falls silent, then stops; the source stops being read ahead.
    void stop();

    std::uint64_t underruns() const;
    // The output's rate; 0 before the first start.
    int sampleRate() const;

    // Sees every block handed to the output, interleaved stereo at the output's rate, on the
    // output's thread; an empty function removes it. For checks of what was played, which a
    // recording of the sound server would blur with its own scheduling.
    using Tap = std::function<void(const float *interleaved, int frames, int sampleRate)>;
    void setTap(Tap tap);

private:
    int fill(float *out, int frames);

    PlaybackClock &m_clock;
    std::atomic<bool> m_running{false};
    std::atomic<bool> m_hasTap{false};
    // A block of the present run has come from the source (set on the output's thread; cleared
    // while the output is stopped, before it starts).
    std::atomic<bool> m_runBegun{false};
    std::mutex m_tapMutex;
    Tap m_tap;
    AudioReadAhead m_readAhead;
    PullAudioOutput m_output; // last: its thread ends before the rest goes
};
